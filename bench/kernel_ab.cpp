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
//   kernel_ab [k ...]   the rows at n = $KERNEL_AB_N (4000), by default
//                       those of `make bench-kernel`
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>


#include "pin_processor.h"

#define calvorn calvorn_base
#include "symmetric_sum_kernel.h"
#undef calvorn
#undef CALVORN_SYMMETRIC_SUM_KERNEL_H
#define calvorn calvorn_work
#include "symmetric_sum_kernel.h"
#undef calvorn

namespace {

// One call of either build; the order of its elements is the same for both.
bool sum_by(int build, const std::vector<double>& x, int k, bool pairs, double* sum) {
  const int n = static_cast<int>(x.size());
  if (build == 0)
    return calvorn_base::symmetric_sum(x.data(), k, n, sum,
                                       pairs ? calvorn_base::RowVectors::pairs
                                             : calvorn_base::RowVectors::widest);
  return calvorn_work::symmetric_sum(x.data(), k, n, sum,
                                     pairs ? calvorn_work::RowVectors::pairs
                                           : calvorn_work::RowVectors::widest);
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
  for (int k : ks) {
    if (k < 0 || k > n) continue;
    const double entries = static_cast<double>(k) * (n - k + 1);
    // calls enough for a timing of at least 0.1 ms
    const int calls = entries < 400000 ? static_cast<int>(400000 / std::max(entries, 1.0)) + 1 : 1;
    double best[2][2] = {{1e30, 1e30}, {1e30, 1e30}};  // [build][pairs]
    bool same_bits = true;
    for (int rep = 0; rep < 40; ++rep)
      for (int pairs = 0; pairs < 2; ++pairs)
        for (int turn = 0; turn < 2; ++turn) {
          const int build = (rep % 2 == 0) ? turn : 1 - turn;
          double sum = 0;
          const auto start = std::chrono::steady_clock::now();
          for (int c = 0; c < calls; ++c) sum_by(build, x, k, pairs, &sum);
          const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
          best[build][pairs] = std::min(best[build][pairs], took.count() / calls);
          double other = 0;
          if (rep == 0 && turn == 0) {
            sum_by(1 - build, x, k, pairs, &other);
            same_bits = same_bits && std::memcmp(&sum, &other, sizeof sum) == 0;
          }
        }
    const double per = 1e9 / entries;
    std::printf("%6d %10.4f %10.4f %7.3f   %10.4f %10.4f %7.3f%s\n", k, best[0][0] * per,
                best[1][0] * per, best[1][0] / best[0][0], best[0][1] * per, best[1][1] * per,
                best[1][1] / best[0][1], same_bits ? "" : "   BITS DIFFER");
  }
  return 0;
}
