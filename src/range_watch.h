// Whether a stretch of double arithmetic left the normal range: the
// processor's own overflow and underflow flags, read around it.
//
// The symmetric sum's recursion is exact to its definition only while every
// product stays within the normal doubles. A product past the largest double
// overflows (and the sum turns Inf or NaN); one below the smallest normal
// double underflows, and IEEE 754 raises the underflow flag exactly when
// such a result is also inexact, that is when bits were lost to the
// subnormal range, or all of them to 0. (A sum of two doubles whose result is
// subnormal is always exact and raises nothing.) Operations on infinities
// and NaNs raise neither flag, so an infinite element's own infinite sums
// are told apart from an overflow.
//
// The flags are the calling thread's; the caller's own are kept: those set
// before the watch stay set after it. On x86-64 the doubles' arithmetic is
// SSE's alone, so MXCSR is read and written directly, which costs a few
// nanoseconds where <cfenv>'s calls, which save and restore the x87 state
// too, cost well over a hundred; elsewhere <cfenv>.
#ifndef CALVORN_RANGE_WATCH_H
#define CALVORN_RANGE_WATCH_H

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define CALVORN_RANGE_WATCH_MXCSR 1
#else
#include <cfenv>
#endif

#include "visibility.h"

namespace calvorn {

// What a watched stretch did, as bits. range_unwatched: the flags are not
// kept here (valgrind's emulated processor, for one, never raises them), so
// nothing is known of the stretch.
// range_element_not_finite is no flag's: the caller adds it where the
// elements summed hold an infinity or a missing value, whose sums are not
// finite by themselves.
enum RangeEvent : int {
  range_overflowed = 1,
  range_underflowed = 2,
  range_unwatched = 4,
  range_element_not_finite = 8
};

struct RangeWatch {
#ifdef CALVORN_RANGE_WATCH_MXCSR
  unsigned int saved;  // MXCSR as the caller left it
#else
  int saved;  // which of the two flags the caller left raised
#endif
};

#ifdef CALVORN_RANGE_WATCH_MXCSR
// MXCSR's overflow (OE), underflow (UE) and inexact (PE) flags.
constexpr unsigned int mxcsr_overflow = 0x08u, mxcsr_underflow = 0x10u, mxcsr_inexact = 0x20u;
#endif

// Starts a watch: the two flags cleared, the caller's kept in the watch.
CALVORN_INTERNAL inline RangeWatch start_range_watch() {
  RangeWatch watch;
#ifdef CALVORN_RANGE_WATCH_MXCSR
  watch.saved = _mm_getcsr();
  // (a write of MXCSR costs several nanoseconds: made only where needed)
  if ((watch.saved & (mxcsr_overflow | mxcsr_underflow)) != 0) {
    _mm_setcsr(watch.saved & ~(mxcsr_overflow | mxcsr_underflow));
  }
#else
  watch.saved = std::fetestexcept(FE_OVERFLOW | FE_UNDERFLOW);
  std::feclearexcept(FE_OVERFLOW | FE_UNDERFLOW);
#endif
  return watch;
}

// A product that underflows inexactly, which must raise the underflow flag:
// volatile, so that the compiler neither folds it nor moves it.
CALVORN_INTERNAL inline void underflow_on_purpose() {
  volatile double smallest_normal = 2.2250738585072014e-308, third = 1.0 / 3.0;
  volatile double product = smallest_normal * third;
  (void)product;
}

// Ends a watch: the RangeEvent bits raised since it started, 0 for none; the
// caller's flags are set again where they were. Where none was raised, a
// flag raised before (on x86-64) or an underflow on purpose shows whether
// the flags are kept at all.
CALVORN_INTERNAL inline int stop_range_watch(const RangeWatch& watch) {
#ifdef CALVORN_RANGE_WATCH_MXCSR
  const unsigned int now = _mm_getcsr();
  int events = ((now & mxcsr_overflow) ? range_overflowed : 0) |
               ((now & mxcsr_underflow) ? range_underflowed : 0);
  // Any flag raised shows that they are kept: the inexact one (PE), which
  // nearly every rounded operation raises and nothing here clears, is
  // raised in all but the first calls of a session. Where none is, an
  // underflow on purpose shows it (and is cleared below).
  const bool probed = events == 0 && (now & mxcsr_inexact) == 0;
  if (probed) {
    underflow_on_purpose();
    if ((_mm_getcsr() & mxcsr_underflow) == 0) events = range_unwatched;
  }
  const unsigned int restored = now | (watch.saved & (mxcsr_overflow | mxcsr_underflow));
  if (probed || restored != now) _mm_setcsr(restored);
#else
  const int raised = std::fetestexcept(FE_OVERFLOW | FE_UNDERFLOW);
  int events = ((raised & FE_OVERFLOW) ? range_overflowed : 0) |
               ((raised & FE_UNDERFLOW) ? range_underflowed : 0);
  if (events == 0) {
    underflow_on_purpose();
    if (std::fetestexcept(FE_UNDERFLOW) == 0) events = range_unwatched;
    std::feclearexcept(FE_UNDERFLOW);
  }
  // raising a flag traps nowhere: R runs with every trap masked
  if ((watch.saved & ~raised) != 0) std::feraiseexcept(watch.saved & ~raised);
#endif
  return events;
}

}  // namespace calvorn

#endif
