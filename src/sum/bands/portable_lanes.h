// Quads and octets in the compiler's portable vectors, for no instruction
// set of their own: the band engine's 4- and 8-lane logic built so that the
// kernel check runs it, and compares it bit for bit, on every processor
// (band_portable_quads.cpp, band_portable_octets.cpp). The compiler lowers
// each vector operation to whatever the target has; a choice is a bitwise
// blend, which every target lowers, and a product is rounded by a trip
// through memory, which no compiler fuses into the add after it. Built
// with -Wno-psabi: a wide vector passed by value without the registers to
// hold it has another calling convention, which no function here, each of
// internal linkage and inlined, minds.
#ifndef CALVORN_PORTABLE_LANES_H
#define CALVORN_PORTABLE_LANES_H

#include "vector_lanes.h"

namespace calvorn {
namespace {

// A vector of L doubles, and its mask.
template <int L>
struct PortableVectors {
  typedef double Vector __attribute__((vector_size(8 * L)));
  typedef long long Mask __attribute__((vector_size(8 * L)));
};

template <int L, LaneType T, typename V = typename PortableVectors<L>::Vector,
          typename M = typename PortableVectors<L>::Mask>
struct PortableLanes : VectorLanes<V, M, T, L> {
  template <bool by_order>
  static V step(V same, V shifted, V xx) {
    V product = (by_order ? shifted : same) * xx;
    __asm__("" : "+m"(product));
    return product + (by_order ? same : shifted);
  }
  static V select(M m, V a, V b) { return (V)((m & (M)a) | (~m & (M)b)); }
};

}  // namespace
}  // namespace calvorn

#endif
