// What the processor running this call can do, asked in the call itself: the
// library keeps no state, so nothing is detected at load time or remembered
// between calls.
#ifndef CALVORN_CPU_FEATURES_H
#define CALVORN_CPU_FEATURES_H

#include "visibility.h"

namespace calvorn {

// True when this x86-64 processor has AVX2 and the operating system saves
// the AVX registers across context switches; false on every other platform.
// Costs two CPUIDs, which a hypervisor may trap (about 2 us on a VM), so ask
// only before work that dwarfs it.
CALVORN_INTERNAL bool cpu_has_avx2();

}  // namespace calvorn

#endif
