// Two builds of the symmetric-sum kernel timed in one process: the kernel
// of BASE, compiled with its namespace renamed calvorn_base, and the working
// tree's, renamed calvorn_work (`make bench-kernel-ab`). Each repetition
// times both, in turn and in alternating order, so that the machine's drift
// over seconds (on a shared machine, 10 % and more) falls on both alike;
// runs of two binaries, one after the other, cannot tell a change of a few
// percent from it. BASE's kernel sources are those its own Makefile lists.
// Each row prints the least time of each build and their ratio, work over
// base, for the widest vectors and for pairs forced. Run it with BASE = HEAD
// and an unchanged tree to see the noise left.
//
// The rows are timed in rounds, every row once a round, and each figure is
// the least over all of them: a burst of the machine's noise lasts seconds,
// and then falls on a row's every repetition of one round, but not on every
// round (with one round, pairs had read up to 10 % apart between runs of the
// same two builds; with 60 rounds of short rows, within 1 %).
//
//   kernel_ab [k ...]   the rows at n = $KERNEL_AB_N (4000), by default
//                       those of `make bench-kernel`, in $KERNEL_AB_ROUNDS
//                       rounds (30)
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "pin_processor.h"

// BASE's own header where its interface differs (CALVORN_AB_BASE_ROW_VECTORS)
#define calvorn calvorn_base
#if defined(CALVORN_AB_BASE_ROW_VECTORS)
#include "../build/ab/base/src/sum/symmetric_sum_kernel.h"
#else
#include "sum/symmetric_sum_kernel.h"
#endif
#undef calvorn
#undef CALVORN_SYMMETRIC_SUM_KERNEL_H
#define calvorn calvorn_work
#include "sum/symmetric_sum_kernel.h"
#undef calvorn

namespace {

// One call of either build; the order of its elements is the same for both.
bool sum_by(int build, const std::vector<double>& x, int k, bool pairs, double* sum) {
  const int n = static_cast<int>(x.size());
  // a base from before the lanes' enum was LaneType called it RowVectors
#if defined(CALVORN_AB_BASE_ROW_VECTORS)
  if (build == 0)
    return calvorn_base::symmetric_sum(x.data(), k, n, sum,
                                       pairs ? calvorn_base::RowVectors::pairs
                                             : calvorn_base::RowVectors::widest);
#else
  if (build == 0)
    return calvorn_base::symmetric_sum(x.data(), k, n, sum,
                                       pairs ? calvorn_base::LaneType::pairs
                                             : calvorn_base::LaneType::octets);
#endif
  return calvorn_work::symmetric_sum(x.data(), k, n, sum,
                                     pairs ? calvorn_work::LaneType::pairs
                                           : calvorn_work::LaneType::octets);
}

}  // namespace

int main(int argc, char** argv) {
  const char* n_given = std::getenv("KERNEL_AB_N");
  const int n = n_given ? std::atoi(n_given) : 4000;
  std::vector<int> ks = {8,  10, 12,  13,  20,   24,   25,   30,   40,   50,  64,
                         100, 255, 256, 500, 1000, 2000, 3000, 3950, 3975, 3987, 3990};
  if (argc > 1) {
    ks.clear();
    for (int i = 1; i < argc; ++i) ks.push_back(std::atoi(argv[i]));
  }
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> uniform(0.5, 1.5);
  std::vector<double> x(n);
  for (double& v : x) v = uniform(random);
  pin_to_this_processor();
  std::printf("n = %d: least ns per entry of BASE and of the working tree, and work / base\n",
              n);
  std::printf("%6s   %-28s   %-28s\n", "", "widest vectors", "pairs forced");
  std::printf("%6s %10s %10s %7s   %10s %10s %7s\n", "k", "base", "work", "ratio", "base", "work",
              "ratio");
  const char* rounds_given = std::getenv("KERNEL_AB_ROUNDS");
  const int rounds = std::max(1, rounds_given ? std::atoi(rounds_given) : 30);
  ks.erase(std::remove_if(ks.begin(), ks.end(), [n](int k) { return k < 0 || k > n; }),
           ks.end());
  // [row][build][pairs]
  std::vector<std::array<std::array<double, 2>, 2>> best(ks.size(), {{{1e30, 1e30}, {1e30, 1e30}}});
  std::vector<bool> same_bits(ks.size(), true);
  for (int round = 0; round < rounds; ++round)
    for (std::size_t row = 0; row < ks.size(); ++row) {
      const int k = ks[row];
      const double entries = static_cast<double>(k) * (n - k + 1);
      // calls enough for a timing of at least 0.1 ms
      const int calls =
          entries < 400000 ? static_cast<int>(400000 / std::max(entries, 1.0)) + 1 : 1;
      for (int rep = 0; rep < 40; ++rep)
        for (int pairs = 0; pairs < 2; ++pairs)
          for (int turn = 0; turn < 2; ++turn) {
            const int build = (rep % 2 == 0) ? turn : 1 - turn;
            double sum = 0;
            const auto start = std::chrono::steady_clock::now();
            for (int c = 0; c < calls; ++c) sum_by(build, x, k, pairs, &sum);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best[row][build][pairs] = std::min(best[row][build][pairs], took.count() / calls);
            double other = 0;
            if (round == 0 && rep == 0 && turn == 0) {
              sum_by(1 - build, x, k, pairs, &other);
              same_bits[row] = same_bits[row] && std::memcmp(&sum, &other, sizeof sum) == 0;
            }
          }
    }
  for (std::size_t row = 0; row < ks.size(); ++row) {
    const double per = 1e9 / (static_cast<double>(ks[row]) * (n - ks[row] + 1));
    const auto& b = best[row];
    std::printf("%6d %10.4f %10.4f %7.3f   %10.4f %10.4f %7.3f%s\n", ks[row], b[0][0] * per,
                b[1][0] * per, b[1][0] / b[0][0], b[0][1] * per, b[1][1] * per,
                b[1][1] / b[0][1], same_bits[row] ? "" : "   BITS DIFFER");
  }
  return 0;
}
