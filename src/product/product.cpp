#include "product.h"

#include <cmath>
#include <limits>

namespace calvorn {
namespace {

// Hardware does not agree on which NaN a product of two NaNs carries (x86
// keeps the left one, RISC-V makes a new default NaN, a compiler may swap the
// operands of a commutative multiply), nor on the NaN a product of numbers
// makes (x86's default NaN has the sign bit set, arm64's, POWER's and Z's
// not), so the result's NaN is never left to the multiply. The fast loop
// below just multiplies; only when it ends in NaN does this second pass find
// the NaN that came first: an element's, returned as it is, or one that a
// product made, returned as R's NaN (the quiet NaN with no sign or payload,
// whose bits R's own constant has on every platform).
template <typename Convert, typename Element>
double first_nan(const Element* x, std::ptrdiff_t n, double running, Convert convert) {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double element = convert(x[i]);
    if (std::isnan(element)) return element;
    running = running * element;
    if (std::isnan(running)) return std::numeric_limits<double>::quiet_NaN();  // 0 * Inf
  }
  return running;  // not reached when the fast loop found a NaN
}

template <typename Convert, typename Element>
double left_product(const Element* x, std::ptrdiff_t n, double start, Convert convert) {
  // One multiply latency per element: the order is fixed, so there is no
  // reassociation to win, and the loop carries no test that would lengthen
  // the dependency chain.
  double running = start;
  for (std::ptrdiff_t i = 0; i < n; ++i) running = running * convert(x[i]);
  if (std::isnan(running)) return first_nan(x, n, start, convert);
  return running;
}

}  // namespace

double product_of_doubles(const double* x, std::ptrdiff_t n, double running) {
  return left_product(x, n, running, [](double v) { return v; });
}

double product_of_integers(const int* x, std::ptrdiff_t n, int missing,
                           double missing_value, double running) {
  return left_product(x, n, running, [=](int v) {
    return v == missing ? missing_value : static_cast<double>(v);
  });
}

}  // namespace calvorn
