#include "sum/sums_without_each.h"

#include <cmath>
#include <limits>

#include "rounded.h"

namespace calvorn {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A double-double: the unevaluated sum high + low, |low| at most half an
// ulp of high. The error-free steps below hold only with every product
// rounded on its own, so each is passed through rounded(): a fused
// multiply-add would break them.
struct Twin {
  double high;
  double low;
};

Twin quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

Twin two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's split of a into two halves of 26 bits each.
void split_half(double a, double* high, double* low) {
  const double t = rounded(134217729.0 * a);  // 2^27 + 1
  *high = rounded(t - rounded(t - a));
  *low = a - *high;
}

Twin two_product(double a, double b) {
  const double p = rounded(a * b);
  double ah, al, bh, bl;
  split_half(a, &ah, &al);
  split_half(b, &bh, &bl);
  const double err = rounded(rounded(rounded(rounded(ah * bh) - p) + rounded(ah * bl)) +
                             rounded(al * bh)) + rounded(al * bl);
  return {p, err};
}

Twin times(Twin x, double a) {
  Twin p = two_product(x.high, a);
  return quick_two_sum(p.high, p.low + rounded(x.low * a));
}

Twin plus(Twin x, Twin y) {
  Twin s = two_sum(x.high, y.high);
  return quick_two_sum(s.high, s.low + (x.low + y.low));
}

Twin minus(Twin x, Twin y) { return plus(x, {-y.high, -y.low}); }

Twin divided(Twin x, double d) {
  const double q1 = x.high / d;
  const Twin p = two_product(q1, d);
  const double rest = ((x.high - p.high) - p.low) + x.low;
  return quick_two_sum(q1, rest / d);
}

// log 2 in two parts, the first with 32 significant bits (as R/log_sums.R).
constexpr double ln2_high = 0.693147180369123816490;
constexpr double ln2_low = 1.90821492927058770002e-10;

double handed_back(Twin v, double exponent, WithoutForm form) {
  const double value = v.high + v.low;
  if (form == WithoutForm::logs) {
    return exponent * ln2_high + (std::log(value) + exponent * ln2_low);
  }
  return std::ldexp(value, static_cast<int>(exponent));
}

bool stop_now(const CategoryPoll& poll, long long work, long long* since) {
  *since += work;
  if (*since < poll.work_between) return false;
  *since = 0;
  return poll.stop(poll.context);
}

}  // namespace

bool sums_without_each(const CategoryItems& items, int reach, int widest, int rows,
                       WithoutForm form, const WithoutScratch& scratch, double* out,
                       int* column, const CategoryPoll& poll) {
  const int slots = reach + 1;
  // Every order's scale: the exponent of its sum by the scaled route, so
  // that every sum below is about 1 in its order's units, and the sums
  // without an item (which are smaller) at most that.
  if (!category_scaled(items, reach, scratch.m, scratch.p, poll)) return false;
  const double* p = scratch.p;
  for (int j = 1; j <= widest; ++j) {
    double* ratio = scratch.ratios + static_cast<long long>(j - 1) * slots;
    for (int r = j; r <= reach; ++r) {
      const double apart = p[r - j] - p[r];
      if (!(std::fabs(apart) <= 960)) return false;
      ratio[r] = std::ldexp(1.0, static_cast<int>(apart));
    }
  }
  auto ratio = [&](int j, int r) { return scratch.ratios[static_cast<long long>(j - 1) * slots + r]; };

  // The sums over all items, in double-double, each order in its units.
  double* high = scratch.high;
  double* low = scratch.low;
  high[0] = std::ldexp(1.0, -static_cast<int>(p[0]));
  low[0] = 0;
  long long since = 0;
  int width = 1;
  for (int i = 0; i < items.count; ++i) {
    const double* x = items.terms[i];
    const int c = items.lengths[i];
    if (c == 0) continue;
    const int grown = width + c;
    for (int r = grown - 1; r >= 1; --r) {
      Twin sum = r < width ? Twin{high[r], low[r]} : Twin{0, 0};
      const int first_j = r - (width - 1) > 1 ? r - (width - 1) : 1;
      const int last_j = c < r ? c : r;
      for (int j = first_j; j <= last_j; ++j) {
        sum = plus(sum, times({high[r - j], low[r - j]}, x[j - 1] * ratio(j, r)));
      }
      high[r] = sum.high;
      low[r] = sum.low;
    }
    width = grown;
    if (stop_now(poll, static_cast<long long>(width) * c, &since)) return false;
  }

  // Bounds on the relative error of each sum over all items (every product
  // and sum of positive double-doubles within 2^-104 of its exact value,
  // and at most 2 * widest of them per item on any path), and of each step
  // of a division beside the values it meets.
  const double unit = std::ldexp(1.0, -103);
  const double of_table = (2.0 * items.count * widest + 4) * unit;
  const double of_step = (2.0 * widest + 6) * unit;
  const double trusted = std::ldexp(1.0, -50);

  double* up_high = scratch.work;
  double* up_low = up_high + slots;
  double* up_bound = up_low + slots;
  double* down_high = up_bound + slots;
  double* down_low = down_high + slots;
  double* down_bound = down_low + slots;
  for (int i = 0; i < items.count; ++i) {
    const double* q = items.terms[i];
    const int c = items.lengths[i];
    double* column_out = out + static_cast<long long>(rows) * i;
    const int last = reach - c;  // the top order without item i
    if (c == 0) {
      // an item of no categories changes no sum
      for (int r = 0; r < rows; ++r) column_out[r] = handed_back({high[r], low[r]}, p[r], form);
      column[i] = static_cast<int>(WithoutColumn::done);
      continue;
    }
    // Upwards: y[r] = e[r] - sum_j q_j y[r - j], each term in order r's units.
    for (int r = 0; r <= last; ++r) {
      Twin y{high[r], low[r]};
      double met = high[r];
      double carried = 0;
      const int last_j = c < r ? c : r;
      for (int j = 1; j <= last_j; ++j) {
        const double factor = q[j - 1] * ratio(j, r);
        const Twin term = times({up_high[r - j], up_low[r - j]}, factor);
        y = minus(y, term);
        met += std::fabs(term.high);
        carried += factor * up_bound[r - j];
      }
      up_high[r] = y.high;
      up_low[r] = y.low;
      up_bound[r] = of_table * high[r] + of_step * met + carried;
    }
    // Downwards: from the equation of order s = r + c,
    // y[r] = (e[s] - sum_{j < c} q_j y[s - j]) / q_c (q_0 = 1).
    for (int r = last; r >= 0; --r) {
      const int s = r + c;
      Twin y{high[s], low[s]};
      double met = high[s];
      double carried = 0;
      for (int j = 0; j < c; ++j) {
        if (s - j > last) continue;  // an order above the top: 0
        const double factor = j == 0 ? 1.0 : q[j - 1] * ratio(j, s);
        const Twin term = times({down_high[s - j], down_low[s - j]}, factor);
        y = minus(y, term);
        met += std::fabs(term.high);
        carried += factor * down_bound[s - j];
      }
      const double divisor = q[c - 1] * ratio(c, s);
      y = divided(y, divisor);
      down_high[r] = y.high;
      down_low[r] = y.low;
      down_bound[r] = (of_table * high[s] + of_step * met + carried) / divisor +
                      of_step * std::fabs(y.high);
    }
    // Each order from the direction whose bound is the smaller, relative
    // to its value; a column any of whose orders is bound to no better than
    // 2^-50 is left to the caller.
    bool sure = true;
    const int filled = last + 1 < rows ? last + 1 : rows;
    for (int r = 0; r < filled; ++r) {
      const double up = up_high[r] > 0 ? up_bound[r] / up_high[r] : infinity;
      const double down = down_high[r] > 0 ? down_bound[r] / down_high[r] : infinity;
      const bool upwards = up <= down;
      if (!((upwards ? up : down) <= trusted)) sure = false;
      const Twin y = upwards ? Twin{up_high[r], up_low[r]} : Twin{down_high[r], down_low[r]};
      column_out[r] = handed_back(y, p[r], form);
    }
    for (int r = filled; r < rows; ++r) column_out[r] = form == WithoutForm::logs ? -infinity : 0.0;
    column[i] = static_cast<int>(sure ? WithoutColumn::done : WithoutColumn::unsure);
    if (stop_now(poll, 4LL * slots * c, &since)) return false;
  }
  return true;
}

}  // namespace calvorn
