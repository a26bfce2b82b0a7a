// Keeps a benchmark on the processor it started on: moved between cores
// mid-run (on a shared machine some are busier than others), its figures,
// and the floors or the other build they are read against, would come from
// different cores.
#ifndef CALVORN_BENCH_PIN_PROCESSOR_H
#define CALVORN_BENCH_PIN_PROCESSOR_H

#if defined(__linux__)
#include <sched.h>
#endif

inline void pin_to_this_processor() {
#if defined(__linux__)
  cpu_set_t here;
  CPU_ZERO(&here);
  const int cpu = sched_getcpu();
  if (cpu >= 0) {
    CPU_SET(cpu, &here);
    sched_setaffinity(0, sizeof here, &here);
  }
#endif
}

#endif
