#include "cpu_features.h"

#if defined(CALVORN_CPU_FEATURES_FROM_LIBC)
#include <sys/platform/x86.h>
#elif defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#endif

namespace calvorn {

CpuFeatures cpu_features() {
#if defined(CALVORN_CPU_FEATURES_FROM_LIBC)
  // "Active": the processor has it and the system enabled its registers.
  // glibc 2.33 named the test CPU_FEATURE_USABLE.
#if defined(CPU_FEATURE_ACTIVE)
  return {CPU_FEATURE_ACTIVE(AVX2), CPU_FEATURE_ACTIVE(AVX512F)};
#else
  return {CPU_FEATURE_USABLE(AVX2), CPU_FEATURE_USABLE(AVX512F)};
#endif
#elif defined(__GNUC__) && defined(__x86_64__)
  // Two CPUIDs and no more, since each may trap to a hypervisor. Leaf 1
  // exists on every x86-64; a processor with AVX and OSXSAVE supports XSAVE,
  // whose leaf 0xD lies above leaf 7, so leaf 7 needs no check of the
  // highest leaf first.
  unsigned eax, ebx, ecx, edx;
  __cpuid(1, eax, ebx, ecx, edx);
  const bool osxsave = (ecx >> 27) & 1u, avx = (ecx >> 28) & 1u;
  if (!osxsave || !avx) return {false, false};
  // XGETBV 0: the OS must have enabled the SSE (bit 1) and AVX (bit 2)
  // register state, or using ymm registers faults; for zmm registers also
  // the opmask (bit 5) and the upper halves and upper 16 zmm (bits 6, 7).
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  (void)xcr0_high;
  if ((xcr0_low & 6u) != 6u) return {false, false};
  const bool zmm_state = (xcr0_low & 0xE0u) == 0xE0u;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return {((ebx >> 5) & 1u) != 0, zmm_state && ((ebx >> 16) & 1u) != 0};
#else
  return {false, false};
#endif
}

}  // namespace calvorn
