// The one guard against fused multiply-add in this library.
//
// Several results are specified to the bit as "round the product to double,
// then add". Compilers may contract a*b + c into one fused multiply-add, which
// rounds once instead of twice and so changes the last bit: clang does so by
// default on arm64, gcc whenever -ffp-contract=fast meets an FMA unit. Compiler
// flags cannot be relied on (R CMD check rejects -f flags in Makevars, a
// user's CXXFLAGS come after the package's, and gcc ignores
// `#pragma STDC FP_CONTRACT` in C++), so the guard lives in the code.
//
// `rounded(v)` passes v through an empty asm statement that claims to modify
// it. The compiler must therefore materialise v as a finished double (or
// vector of doubles) and cannot see that it came from a multiply, so it can
// never fuse it with a later add. The asm emits no instruction: on x86-64 and
// arm64 the value simply stays in its SIMD register.
#ifndef CALVORN_ROUNDED_H
#define CALVORN_ROUNDED_H

#include "visibility.h"

namespace calvorn {

template <typename T>
CALVORN_INTERNAL inline T rounded(T v) {
#if defined(__GNUC__) && defined(__SSE2_MATH__)
  __asm__("" : "+x"(v));  // an SSE register holds exactly a rounded double
#elif defined(__GNUC__) && defined(__aarch64__)
  __asm__("" : "+w"(v));  // likewise a NEON/FP register
#elif defined(__GNUC__)
  __asm__("" : "+m"(v));  // elsewhere: a trip through memory, slower but sure
#else
  volatile T through_memory = v;
  v = through_memory;
#endif
  return v;
}

// fl(fl(a * b) + c): the product rounded to double, then the sum rounded.
// It is the step of the symmetric sum's table, e(i, j) from two entries of
// step j - 1 and the element x[j-1], and of the scanner's decimal reading;
// every path spells its arithmetic with this, in scalars, pairs, quads and
// octets alike (the wide ones below).
template <typename T, typename U>
CALVORN_INTERNAL inline T product_then_sum(T a, U b, T c) {
  return rounded(a * b) + c;
}

#if defined(__GNUC__)
// Two doubles, the width of an SSE2 or NEON register; rounded() guards them.
typedef double double_pair __attribute__((vector_size(16)));
#endif

#if defined(__GNUC__) && defined(__x86_64__)
// The same guard for four doubles in an AVX register, for kernels compiled
// with __attribute__((target("avx2"))). It has its own definition because a
// 32-byte vector passed to a function built without AVX would change that
// function's calling convention (gcc's -Wpsabi note); inlined into an AVX2
// kernel it is the same empty asm on a ymm register.
typedef double double_quad __attribute__((vector_size(32)));

__attribute__((target("avx2"))) CALVORN_INTERNAL inline double_quad rounded_wide(
    double_quad v) {
  __asm__("" : "+x"(v));
  return v;
}
__attribute__((target("avx2"))) CALVORN_INTERNAL inline double_quad product_then_sum(
    double_quad a, double_quad b, double_quad c) {
  return rounded_wide(a * b) + c;
}

// And, of the same name, for eight doubles in an AVX-512 register, for
// kernels compiled with __attribute__((target("avx512f"))): "v" is any of
// the 32 vector registers, which "x" (the first 16) would not let a zmm band
// use.
typedef double double_octet __attribute__((vector_size(64)));

__attribute__((target("avx512f"))) CALVORN_INTERNAL inline double_octet rounded_wide(
    double_octet v) {
  __asm__("" : "+v"(v));
  return v;
}
__attribute__((target("avx512f"))) CALVORN_INTERNAL inline double_octet product_then_sum(
    double_octet a, double_octet b, double_octet c) {
  return rounded_wide(a * b) + c;
}
#endif

}  // namespace calvorn

#endif
