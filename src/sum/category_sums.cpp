#include "sum/category_sums.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "rounded.h"

namespace calvorn {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// How many slots the row holds after an item of c terms, from width.
int grown_width(int width, int c, int reach) {
  const long long grown = static_cast<long long>(width) + c;
  return grown > reach + 1 ? reach + 1 : static_cast<int>(grown);
}

// Whether the poll asks to stop, after `work` more products.
bool poll_says_stop(const CategoryPoll& poll, long long work, long long* since) {
  *since += work;
  if (*since < poll.work_between) return false;
  *since = 0;
  return poll.stop(poll.context);
}

// m * 2^p for a double (frexp's split, with the exponents of 0 and of values
// that are not finite as the slots keep them).
void split(double v, double* m, double* p) {
  if (v == 0) {
    *m = v;
    *p = -infinity;
  } else if (!std::isfinite(v)) {
    *m = v;
    *p = infinity;
  } else {
    int e = 0;
    *m = std::frexp(v, &e);
    *p = e;
  }
}

// 2^d for a whole d <= 0 or -inf, as the exact double (0 below the subnormals).
double power_of_two(double d) {
  if (d < -1100) return 0.0;
  return std::ldexp(1.0, static_cast<int>(d));
}

// a + b for slots a = ma * 2^pa, b = mb * 2^pb: the term at the smaller
// exponent is scaled down by an exact power of two (a term scaled past the
// subnormals is under 2^-1000 of the other, which the sum rounds to however
// the term is rounded on the way), so the sum rounds as the unbounded sum.
void add_slots(double ma, double pa, double mb, double pb, double* m, double* p) {
  const double top = pa > pb ? pa : pb;
  const double sa = pa == top ? 1.0 : power_of_two(pa - top);
  const double sb = pb == top ? 1.0 : power_of_two(pb - top);
  const double sum = rounded(ma * sa) + rounded(mb * sb);
  split(sum, m, p);
  if (std::isfinite(top) && std::isfinite(*p)) *p += top;
}

}  // namespace

bool category_table(const CategoryItems& items, int reach, double* e, int* first_lost,
                    const CategoryPoll& poll) {
  int lost = -1;
  long long since = 0;
  e[0] = 1.0;
  int width = 1;  // orders 0 .. width - 1 reached
  for (int i = 0; i < items.count; ++i) {
    const double* x = items.terms[i];
    const int c = items.lengths[i];
    if (c == 0) continue;
    const int grown = grown_width(width, c, reach);
    // Downwards, in place: e[r - j] for j >= 1 still holds the old row.
    for (int r = grown - 1; r >= 1; --r) {
      double sum = r < width ? e[r] : 0.0;
      const int first_j = r - (width - 1) > 1 ? r - (width - 1) : 1;
      const int last_j = c < r ? c : r;
      for (int j = first_j; j <= last_j; ++j) {
        const double product = rounded(x[j - 1] * e[r - j]);
        // below the normal range from nonzero factors, 0 itself included
        if (std::fabs(product) < DBL_MIN && x[j - 1] != 0 && e[r - j] != 0 &&
            (lost < 0 || r < lost)) {
          lost = r;
        }
        sum = rounded(sum + product);
      }
      e[r] = sum;
    }
    width = grown;
    if (poll_says_stop(poll, static_cast<long long>(width) * c, &since)) return false;
  }
  for (int r = width; r <= reach; ++r) e[r] = 0.0;
  *first_lost = lost;
  return true;
}

bool category_scaled(const CategoryItems& items, int reach, double* m, double* p,
                     const CategoryPoll& poll) {
  long long since = 0;
  m[0] = 0.5;  // 1 = 0.5 * 2^1
  p[0] = 1.0;
  int width = 1;
  for (int i = 0; i < items.count; ++i) {
    const double* x = items.terms[i];
    const int c = items.lengths[i];
    if (c == 0) continue;
    const int grown = grown_width(width, c, reach);
    for (int r = grown - 1; r >= 1; --r) {
      double sm = 0.0, sp = -infinity;
      if (r < width) {
        sm = m[r];
        sp = p[r];
      }
      const int first_j = r - (width - 1) > 1 ? r - (width - 1) : 1;
      const int last_j = c < r ? c : r;
      for (int j = first_j; j <= last_j; ++j) {
        double xm = 0, xp = 0;
        split(x[j - 1], &xm, &xp);
        const double pm = rounded(m[r - j] * xm);
        double pp = p[r - j] + xp;
        if (!std::isfinite(pm) || std::isnan(pp)) pp = infinity;
        if (pm == 0) pp = -infinity;
        add_slots(sm, sp, pm, pp, &sm, &sp);
      }
      m[r] = sm;
      p[r] = sp;
    }
    width = grown;
    if (poll_says_stop(poll, static_cast<long long>(width) * c, &since)) return false;
  }
  for (int r = width; r <= reach; ++r) {
    m[r] = 0.0;
    p[r] = -infinity;
  }
  return true;
}

}  // namespace calvorn
