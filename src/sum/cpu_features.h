// What the processor running this call can do, asked in the call itself: the
// library keeps no state, so nothing is detected at load time or remembered
// between calls.
#ifndef CALVORN_CPU_FEATURES_H
#define CALVORN_CPU_FEATURES_H

#include "visibility.h"

// glibc (2.33 on) tells which x86 features are usable, from what it found
// when it started the process for its own string and math routines: asking
// it is a function call and a bit test. Elsewhere the answer costs CPUIDs.
#if defined(__x86_64__) && defined(__linux__) && defined(__has_include)
#if __has_include(<features.h>)
#include <features.h>
#endif
// (The header spells its results _Bool, which clang takes in C++ only with
// GNU extensions on.)
#if defined(__GLIBC__) && __has_include(<sys/platform/x86.h>) && \
    !(defined(__clang__) && defined(__STRICT_ANSI__))
#define CALVORN_CPU_FEATURES_FROM_LIBC 1
#endif
#endif

namespace calvorn {

// Whether this x86-64 processor has AVX2, and AVX-512F, with the operating
// system saving those registers across context switches; both false on
// every other platform. One question for both.
struct CpuFeatures {
  bool avx2;
  bool avx512f;
};
CALVORN_INTERNAL CpuFeatures cpu_features();

// Whether cpu_features() is all but free (glibc's answer) rather than two
// CPUIDs, which a hypervisor may trap (on a virtual machine more than a
// mid-size sum costs: DESIGN.md), so that callers ask only before work that dwarfs the cost.
#if defined(CALVORN_CPU_FEATURES_FROM_LIBC)
constexpr bool cpu_answer_is_cheap = true;
#else
constexpr bool cpu_answer_is_cheap = false;
#endif

}  // namespace calvorn

#endif
