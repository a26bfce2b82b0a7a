// What every lane type of the band engine (band_engine.h) shares: a GNU
// vector of L doubles, its comparison mask, the step and the operations whose
// code is the same at every width; and the choice of the lanes wider than
// SSE2's and NEON's (the pairs have their own). A lane file includes this
// header inside its instruction set's region, so that these functions are built for
// it; everything here has internal linkage, as the engine has, so that one
// file's build can never stand in for another's.
#ifndef CALVORN_VECTOR_LANES_H
#define CALVORN_VECTOR_LANES_H

#include <cstddef>
#include <cstring>
#include <utility>

#include "rounded.h"
#include "sum/lane_type.h"

namespace calvorn {
namespace {

template <typename V, typename M, LaneType T, int L = lanes_of(T)>
struct VectorLanes {
  static constexpr LaneType type = T;
  static constexpr int lanes = L;
  typedef V Vector;
  typedef M Mask;

  static Vector splat(double x) { return splat_each(x, std::make_index_sequence<L>()); }
  static Vector lane_index() { return index_each(std::make_index_sequence<L>()); }
  static Vector load(const double* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void store(double* p, Vector v) { std::memcpy(p, &v, sizeof v); }
  // One step of a vector of slots: `same` holds their entries of the step
  // before, `shifted` their neighbours' (the slots below by order, above by
  // gap); product_then_sum() of the lanes' width rounds it.
  template <bool by_order>
  static Vector step(Vector same, Vector shifted, Vector xx) {
    return by_order ? product_then_sum(shifted, xx, same)
                    : product_then_sum(same, xx, shifted);
  }
  // {below, top[0], .., top[L - 2]}: one shuffle in registers (built from
  // its elements, gcc goes through the stack and stalls on the reload).
  static Vector shift_in(double below, Vector top) {
    return shift_each(splat(below), top, std::make_index_sequence<L - 1>());
  }
  static double top_lane(Vector v) { return v[L - 1]; }
  static Mask up_to(Vector v, double bound) { return v <= splat(bound); }

 private:
  template <std::size_t... I>
  static Vector splat_each(double x, std::index_sequence<I...>) {
    return Vector{((void)I, x)...};
  }
  template <std::size_t... I>
  static Vector index_each(std::index_sequence<I...>) {
    return Vector{static_cast<double>(I)...};
  }
  template <std::size_t... I>
  static Vector shift_each(Vector below, Vector top, std::index_sequence<I...>) {
#if defined(__clang__)
    return __builtin_shufflevector(below, top, 0, (L + static_cast<int>(I))...);
#else
    return __builtin_shuffle(below, top, Mask{0, static_cast<long long>(L + I)...});
#endif
  }
};

#if defined(__GNUC__) && defined(__x86_64__)
// The lanes of AVX2 and AVX-512 (quads, octets): a choice on a comparison's
// mask is `m ? a : b`, which gcc and clang make one blend of (on an opmask
// register for octets). In GNU vector extensions rather than intrinsics: the
// AVX intrinsics' header took half a second of the quads' four seconds to
// compile, and gcc shifts a band's top vector with an insert and a shuffle
// where the intrinsics asked for a permute and a blend (faster: DESIGN.md),
// and takes the blend's mask from the
// comparison as it is.
template <typename V, typename M, LaneType T>
struct WideLanes : VectorLanes<V, M, T> {
  static V select(M m, V a, V b) { return m ? a : b; }
};
#endif

}  // namespace
}  // namespace calvorn

#endif
