#include "cpu_features.h"

#if defined(CALVORN_CPU_FEATURES_FROM_LIBC)
#include <sys/platform/x86.h>
#elif defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#endif

namespace calvorn {

bool cpu_has_avx2() {
#if defined(CALVORN_CPU_FEATURES_FROM_LIBC)
  // "Active": the processor has it and the system enabled its registers.
  // glibc 2.33 named the test CPU_FEATURE_USABLE.
#if defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return CPU_FEATURE_USABLE(AVX2);
#endif
#elif defined(__GNUC__) && defined(__x86_64__)
  // Two CPUIDs and no more, since each may trap to a hypervisor. Leaf 1
  // exists on every x86-64; a processor with AVX and OSXSAVE supports XSAVE,
  // whose leaf 0xD lies above leaf 7, so leaf 7 needs no check of the
  // highest leaf first.
  unsigned eax, ebx, ecx, edx;
  __cpuid(1, eax, ebx, ecx, edx);
  const bool osxsave = (ecx >> 27) & 1u, avx = (ecx >> 28) & 1u;
  if (!osxsave || !avx) return false;
  // XGETBV 0: the OS must have enabled both the SSE (bit 1) and AVX (bit 2)
  // register state, or using ymm registers faults.
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  (void)xcr0_high;
  if ((xcr0_low & 6u) != 6u) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx >> 5) & 1u;
#else
  return false;
#endif
}

}  // namespace calvorn
