/*
 * Advances a row by one step in place, from the top slot down: four slots per iteration, then two,
 * then one. A single index p runs through all three loops, so each resumes where the last stopped.
 */
#include "row_update.h"

#include <cstring>

#include "rounded.h"

namespace calvorn {
namespace {

// row[p] = fl(fl(multiplied * x) + added) for the slot's two operands.
inline double next_slot(const double* row, int p, double x, bool by_order) {
  return by_order ? product_then_sum(row[p - 1], x, row[p])
                  : product_then_sum(row[p], x, row[p - 1]);
}

}  // namespace

// Two pairs per iteration keep both of the CPU's floating-point pipes busy.
template <bool by_order>
CALVORN_HOT_LOOP void update_row_pairs(double* row, double x, int lo, int hi) {
  int p = hi;
#if defined(__GNUC__)
  // Shifting one base pointer by a slot lets the same loop bodies serve both orientations.
  const double* const multiplied = by_order ? row - 1 : row;
  const double* const added = by_order ? row : row - 1;
  const double_pair xx = {x, x};
  for (; p - 3 >= lo; p -= 4) {
    double_pair b_high, a_high, b_low, a_low;
    std::memcpy(&b_high, multiplied + p - 1, sizeof b_high);
    std::memcpy(&a_high, added + p - 1, sizeof a_high);
    std::memcpy(&b_low, multiplied + p - 3, sizeof b_low);
    std::memcpy(&a_low, added + p - 3, sizeof a_low);
    const double_pair sum_high = product_then_sum(b_high, xx, a_high);
    const double_pair sum_low = product_then_sum(b_low, xx, a_low);
    std::memcpy(row + p - 1, &sum_high, sizeof sum_high);
    // Overwrites row[p - 2], which the high pair read as an operand, so it must follow those
    // loads.
    std::memcpy(row + p - 3, &sum_low, sizeof sum_low);
  }
  for (; p - 1 >= lo; p -= 2) {
    double_pair b, a;
    std::memcpy(&b, multiplied + p - 1, sizeof b);
    std::memcpy(&a, added + p - 1, sizeof a);
    const double_pair sum = product_then_sum(b, xx, a);
    std::memcpy(row + p - 1, &sum, sizeof sum);
  }
#endif
  // With hi = 7, lo = 1, slots 7..4 and 3..2 went above; slot 1 is left, reading row[0].
  for (; p >= lo; --p) row[p] = next_slot(row, p, x, by_order);
}

// The header only declares the template, so callers elsewhere link to these.
template void update_row_pairs<true>(double*, double, int, int);
template void update_row_pairs<false>(double*, double, int, int);

}  // namespace calvorn
