// The symmetric-sum kernel timed in C++ alone, beside the limit of its row:
// a sweep that only stores (aligned 32-byte stores over the same slots, step
// by step), measured in the same run. First it compares every path with a
// plain evaluation of the recursion's table on random inputs, to the bit;
// then at every (k, n) where the plan (sum_plan.h) changes, on both sides;
// with --compare-only it stops there (`make kernel-check`, as CI runs it;
// --compare-only --short compares sums of up to 700 elements, as the
// emulated platforms run it).
// Built and run by `make bench-kernel`.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif
// The floors in AVX2 and AVX-512 registers.
#if defined(__x86_64__)
#define CALVORN_BENCH_X86_FLOORS 1
#endif

#include "sum/cpu_features.h"
#include "pin_processor.h"
#include "rounded.h"
#include "sum/sum_plan.h"
#include "sum/symmetric_sum_kernel.h"

using calvorn::LaneType;

namespace {

// The table row by row, one scalar at a time, as the recursion defines it.
// volatile keeps the compiler from fusing the multiply and the add.
double plain_table(const std::vector<double>& x, int k, int n) {
  std::vector<double> e(k + 1, 0.0);
  e[0] = 1.0;
  for (int j = 1; j <= n; ++j)
    for (int i = std::min(j, k); i >= 1; --i) {
      volatile double product = e[i - 1] * x[j - 1];
      e[i] = product + e[i];
    }
  return e[k];
}

double seconds_of_best(int repeats, double (*run)(void*), void* state) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    volatile double sink = run(state);
    (void)sink;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

struct Case {
  const std::vector<double>* x;
  int k, n;
  LaneType widest;
};

double run_kernel(void* state) {
  const Case& c = *static_cast<Case*>(state);
  double sum = 0;
  calvorn::symmetric_sum(c.x->data(), c.k, c.n, &sum, c.widest);
  return sum;
}

// What the row's stores alone cost: the same steps over the same slots
// (k (n - k + 1) entries), every slot written, with aligned 32-byte stores
// where the processor has AVX2.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void store_steps(double* row, const double* x, int n,
                                                 int width) {
  for (int j = 1; j <= n; ++j) {
    const __m256d v = _mm256_set1_pd(x[j - 1]);
    for (int p = 0; p + 3 < width + 1; p += 4) _mm256_store_pd(row + p, v);
    __asm__ volatile("" ::"r"(row) : "memory");
  }
}
#endif

double run_store_only(void* state) {
  const Case& c = *static_cast<Case*>(state);
  const int m = c.n - c.k, width = std::min(c.k, m) + 1;
  std::vector<double> storage(width + 8);
  double* row = storage.data();
  while (reinterpret_cast<std::uintptr_t>(row) % 32 != 0) ++row;
    // n steps of width slots is the table's (min + 1) (max + 1) entries, within
    // a few percent of k (n - k + 1) for the rows timed here.
#if defined(__x86_64__)
  store_steps(row, c.x->data(), std::max(c.k, m) + 1, width);
#else
  for (int j = 1; j <= std::max(c.k, m) + 1; ++j) {
    for (int p = 0; p < width; ++p) row[p] = (*c.x)[j - 1];
    __asm__ volatile("" ::"r"(row) : "memory");
  }
#endif
  return row[width - 1];
}

// This CPU's own floors, measured in the same run, so the kernel's figures
// read as ratios that hold on any machine.
//
// The compute bound: one rounded multiply and one rounded add per table
// entry, with every vector pipe busy: 12 independent chains of the kernel's
// own step, v = fl(fl(v * c) + d), in the widest registers it uses, timed per
// lane. The add latency: one chain of dependent adds, the least a step of a
// row held in registers can take (it adds each slot to the product of the
// slot below).
#if defined(CALVORN_BENCH_X86_FLOORS)
__attribute__((target("avx2"))) double compute_bound_run(long long rounds) {
  typedef double quad __attribute__((vector_size(32)));
  quad v[12];
  for (int i = 0; i < 12; ++i) v[i] = quad{1.0 + i, 2.0 + i, 3.0 + i, 4.0 + i};
  const quad c = {0.999999, 0.999999, 0.999999, 0.999999}, d = {1e-9, 1e-9, 1e-9, 1e-9};
  for (long long r = 0; r < rounds; ++r)
#pragma GCC unroll 12
    for (int i = 0; i < 12; ++i) v[i] = calvorn::product_then_sum(v[i], c, d);
  double sum = 0;
  for (int i = 0; i < 12; ++i) sum += v[i][0] + v[i][3];
  return sum;
}
constexpr int compute_bound_lanes = 48;

// The same in zmm registers, 24 chains of eight lanes: the bound of the
// octets, where the processor has AVX-512F.
__attribute__((target("avx512f"))) double compute_bound_512_run(long long rounds) {
  typedef double octet __attribute__((vector_size(64)));
  octet v[24];
  for (int i = 0; i < 24; ++i)
    for (int l = 0; l < 8; ++l) v[i][l] = 1.0 + i + l;
  octet c, d;
  for (int l = 0; l < 8; ++l) c[l] = 0.999999, d[l] = 1e-9;
  for (long long r = 0; r < rounds; ++r)
#pragma GCC unroll 24
    for (int i = 0; i < 24; ++i) v[i] = calvorn::product_then_sum(v[i], c, d);
  double sum = 0;
  for (int i = 0; i < 24; ++i) sum += v[i][0] + v[i][7];
  return sum;
}
constexpr int compute_bound_512_lanes = 192;
#else
double compute_bound_run(long long rounds) {
  typedef double pair __attribute__((vector_size(16)));
  pair v[12];
  for (int i = 0; i < 12; ++i) v[i] = pair{1.0 + i, 2.0 + i};
  const pair c = {0.999999, 0.999999}, d = {1e-9, 1e-9};
  for (long long r = 0; r < rounds; ++r)
#pragma GCC unroll 12
    for (int i = 0; i < 12; ++i) v[i] = calvorn::product_then_sum(v[i], c, d);
  double sum = 0;
  for (int i = 0; i < 12; ++i) sum += v[i][0] + v[i][1];
  return sum;
}
constexpr int compute_bound_lanes = 24;
#endif
// How many times the compute bound a sweep in pairs has: the bound above is
// measured in the widest registers, and pairs issue as many instructions for
// half the lanes.
constexpr double pair_bound_factor = compute_bound_lanes / 24.0;

double add_latency_run(long long rounds) {
  double v = 1.0;
  const double d = 1e-9;
  for (long long r = 0; r < rounds; ++r)
    v = calvorn::rounded(v + d);  // one add at a time
  return v;
}

// One rounded multiply and then one rounded add, each waiting for the last.
double multiply_add_latency_run(long long rounds) {
  double v = 1.0;
  const double c = 0.999999, d = 1e-9;
  for (long long r = 0; r < rounds; ++r)
    v = calvorn::rounded(calvorn::product_then_sum(v, c, d));
  return v;
}

struct Floors {
  double compute_ns_per_entry;     // one multiply and one add, every lane busy
  double compute_512_ns_per_entry; // the same in zmm registers (0: no AVX-512F here)
  double add_latency_ns;           // one dependent add
  double multiply_add_latency_ns;  // a dependent multiply, then its add
};

Floors measure_floors() {
  const long long rounds = 2000000;
  volatile double sink = 0;
  double best_compute = 1e30, best_512 = 1e30, best_latency = 1e30, best_chain = 1e30;
#if defined(CALVORN_BENCH_X86_FLOORS)
  const bool has_512 = calvorn::cpu_features().avx512f;
#endif
  for (int r = 0; r < 7; ++r) {
    auto start = std::chrono::steady_clock::now();
    sink = compute_bound_run(rounds);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best_compute = std::min(best_compute, took.count());
#if defined(CALVORN_BENCH_X86_FLOORS)
    if (has_512) {
      start = std::chrono::steady_clock::now();
      sink = compute_bound_512_run(rounds / 2);
      took = std::chrono::steady_clock::now() - start;
      best_512 = std::min(best_512, took.count());
    }
#endif
    start = std::chrono::steady_clock::now();
    sink = add_latency_run(rounds * 4);
    took = std::chrono::steady_clock::now() - start;
    best_latency = std::min(best_latency, took.count());
    start = std::chrono::steady_clock::now();
    sink = multiply_add_latency_run(rounds * 2);
    took = std::chrono::steady_clock::now() - start;
    best_chain = std::min(best_chain, took.count());
  }
  (void)sink;
#if defined(CALVORN_BENCH_X86_FLOORS)
  const double compute_512 =
      has_512 ? best_512 / (double(rounds / 2) * compute_bound_512_lanes) * 1e9 : 0.0;
#else
  const double compute_512 = 0.0;
#endif
  return Floors{best_compute / (double(rounds) * compute_bound_lanes) * 1e9, compute_512,
                best_latency / (double(rounds) * 4) * 1e9,
                best_chain / (double(rounds) * 2) * 1e9};
}

// The bound of a sum at k over n: the compute bound, or one add latency per
// element spread over the row's slots, whichever is larger.
double own_bound(const Floors& f, int k, int n) {
  const double slots = std::min(k, n - k) + 1;
  return std::max(f.compute_ns_per_entry, f.add_latency_ns / slots);
}

// What no order of evaluation can beat, per entry: the sum's longest chain
// of dependent operations. e(k, n) is reached from e(0, .) through k entries
// each formed from the one below it by a multiply and then an add, and m
// more each formed from its neighbour by an add alone. By order (k <= m)
// that is about one add per element, the own bound's latency; by gap it is
// about a multiply and an add per element, up to twice that bound.
double chain_floor(const Floors& f, int k, int n) {
  const double entries = double(k) * (n - k + 1);
  return (k * f.multiply_add_latency_ns + (n - k) * f.add_latency_ns) / entries;
}

// The NaN a sum that is not a number carries: the first NaN element, or a
// quiet NaN the arithmetic made.
double expected(const std::vector<double>& x, int k, int n) {
  const double sum = plain_table(x, k, n);
  if (!std::isnan(sum)) return sum;
  for (int i = 0; i < n; ++i)
    if (std::isnan(x[i])) return x[i];
  return std::numeric_limits<double>::quiet_NaN();
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The kernel fed as a vector R holds by region is: through a reader, a block
// at a time, and polled after every `poll_entries` entries, so blocks end at
// arbitrary steps. The poll counts its calls and says stop at call `stop_at`
// (never when 0).
struct Feed {
  const std::vector<double>* x;
  long long polls;
  long long stop_at;
};

bool read_feed(void* context, std::ptrdiff_t first, int count, double* out) {
  const Feed& feed = *static_cast<Feed*>(context);
  std::copy(feed.x->begin() + first, feed.x->begin() + first + count, out);
  return true;
}

bool poll_feed(void* context) {
  Feed& feed = *static_cast<Feed*>(context);
  return ++feed.polls == feed.stop_at;
}

calvorn::SumStatus fed_sum(const std::vector<double>& y, int k, int n,
                           long long poll_entries, long long stop_at, LaneType v,
                           double* got) {
  Feed feed{&y, 0, stop_at};
  const calvorn::SumInput input{
      nullptr, {read_feed, &feed}, {poll_feed, &feed, poll_entries}, {nullptr, nullptr}};
  return calvorn::symmetric_sum(input, k, n, got, v);
}

// Every answer the processor may give the plan's question (no AVX2, AVX2
// alone, both), cheap to have or not: each a fixed answer.
calvorn::CpuFeatures fixed_answer(const void* context) {
  return *static_cast<const calvorn::CpuFeatures*>(context);
}
std::vector<calvorn::CpuQuery> every_cpu_answer() {
  static const calvorn::CpuFeatures answers[] = {{true, true}, {true, false}, {false, false}};
  std::vector<calvorn::CpuQuery> queries;
  for (const calvorn::CpuFeatures& answer : answers)
    for (bool cheap : {true, false}) queries.push_back({cheap, fixed_answer, &answer});
  return queries;
}

// The sums each lane type ran in the comparisons, by the plan the kernel
// follows for them (asked as the library asks, of this processor), so that
// a type that is built and that this processor has, yet never planned, is
// a failure and not a silent gap.
struct LaneTally {
  std::map<LaneType, long long> sums;
  void count(int k, int n, bool in_place, LaneType widest) {
    const calvorn::CpuQuery cpu{calvorn::cpu_answer_is_cheap, ask_this_cpu, nullptr};
    const calvorn::SumPlan plan = calvorn::plan_sum(k, n, in_place, false, widest, cpu);
    if (plan.path == calvorn::SweepPath::bands) ++sums[plan.lane_type];
  }
  static calvorn::CpuFeatures ask_this_cpu(const void*) { return calvorn::cpu_features(); }
};

// Every (k, n) at which the plan changes, on both sides: where the plan for
// it differs from the plan for its neighbour in k, along a few n, or in n,
// along the k and the n - k of those edges, for every kind of input and every
// answer the processor may give. So the cases follow the plan's thresholds
// wherever they move.
std::set<std::pair<int, int>> plan_edges() {
  using calvorn::SumPlan;
  const auto same = [](const SumPlan& a, const SumPlan& b) {
    return a.path == b.path && a.lane_type == b.lane_type;
  };
  std::set<std::pair<int, int>> edges;
  for (const calvorn::CpuQuery& cpu : every_cpu_answer())
    for (bool in_place : {true, false})
      for (calvorn::LaneType widest : calvorn::lane_types_widest_first) {
        const auto plan = [&](int k, int n) {
          return calvorn::plan_sum(k, n, in_place, false, widest, cpu);
        };
        std::set<int> ks, gaps;
        for (int n : {40, 300, 700, 1500, 3000, 4400})
          for (int k = 1; k <= n; ++k)
            if (!same(plan(k - 1, n), plan(k, n))) {
              for (int side : {k - 1, k}) {
                edges.insert({side, n});
                ks.insert(side);
                gaps.insert(n - side);
              }
            }
        for (int k : ks)
          for (int n = k + 1; n <= k + 4400; ++n)
            if (!same(plan(k, n - 1), plan(k, n)))
              edges.insert({k, n - 1}), edges.insert({k, n});
        for (int m : gaps)
          for (int k = 1; k <= 4400; ++k)
            if (!same(plan(k - 1, k - 1 + m), plan(k, k + m)))
              edges.insert({k - 1, k - 1 + m}), edges.insert({k, k + m});
      }
  return edges;
}

// One sum at (k, n) of y, by both lane types, in place and fed through a
// reader polled at odd steps, against the table; true when every bit agrees.
bool agrees_with_table(const std::vector<double>& y, int k, int n, const char* what,
                       LaneTally& tally) {
  const double want = expected(y, k, n);
  bool agrees = true;
  for (LaneType v : calvorn::lane_types_widest_first) {
    double got = 0;
    calvorn::symmetric_sum(y.data(), k, n, &got, v);
    tally.count(k, n, true, v);
    tally.count(k, n, false, v);
    if (!same_bits(got, want)) {
      std::printf("MISMATCH (%s) n = %d k = %d: %a, not %a\n", what, n, k, got, want);
      agrees = false;
    }
    const long long poll_entries = 1 + (k * 7919LL + n) % 5000;
    got = 0;
    const bool done =
        fed_sum(y, k, n, poll_entries, 0, v, &got) == calvorn::SumStatus::done;
    if (!done || !same_bits(got, want)) {
      std::printf("MISMATCH (%s, fed, polled every %lld) n = %d k = %d: %a, not %a\n",
                  what, poll_entries, n, k, got, want);
      agrees = false;
    }
  }
  return agrees;
}

// Where a banded row's number of bands changes, on both sides, for every
// lane type and orientation, up to its fifth band: by order its bands hold
// the slots 1..k, by gap 0..m. Each lane type runs these where the call
// allows no wider one (agrees_with_table forces each).
std::set<std::pair<int, int>> band_count_edges(int longest) {
  std::set<std::pair<int, int>> edges;
  for (LaneType type : calvorn::lane_types_widest_first)
    for (bool by_order : {true, false}) {
      int bands = 1;
      for (int width = 2; bands < 5; ++width) {
        const int now = calvorn::plan_bands(type, by_order, width).bands;
        if (now == bands) continue;
        bands = now;
        for (int w : {width - 1, width}) {
          const int k = by_order ? w : w - 1 + 64, n = by_order ? 2 * w + 64 : k + w - 1;
          if (n <= longest) edges.insert({k, n});
        }
      }
    }
  return edges;
}

int compare_at_plan_edges(const std::vector<double>& x, const char* what, LaneTally& tally) {
  int mismatches = 0, compared = 0;
  std::set<std::pair<int, int>> edges = plan_edges();
  const std::set<std::pair<int, int>> band_edges = band_count_edges(static_cast<int>(x.size()));
  edges.insert(band_edges.begin(), band_edges.end());
  for (const auto& edge : edges) {
    const int k = edge.first, n = edge.second;
    if (n > static_cast<int>(x.size())) continue;
    ++compared;
    if (!agrees_with_table(x, k, n, what, tally) && ++mismatches >= 5) break;
  }
  std::printf("%s: %d sums where the plan or the number of bands changes, on both sides,"
              " %d differ\n", what,
              compared, mismatches);
  return mismatches;
}

// Every path against the plain table, to the bit, on values near 1 (so that
// wide sums stay finite) and on values of both signs and every magnitude with
// zeros, infinities and NaNs among them.
int compare_with_table(const std::vector<double>& x, const char* what, LaneTally& tally) {
  int mismatches = 0, compared = 0;
  // Where the question costs CPUIDs, AVX2 is asked only for tables of 2^15
  // entries, so the narrow orders are compared at n = 3000 too.
  for (int n : {40, 300, 700, 1500, 3000}) {
    if (n > static_cast<int>(x.size())) break;
    std::vector<double> y(x.begin(), x.begin() + n);
    for (int k = 0; k <= n; k += (n <= 700 || k < 60 || n - k < 60) ? 1 : 7) {
      const double want = expected(y, k, n);
      for (LaneType v : calvorn::lane_types_widest_first) {
        double got = 0;
        calvorn::symmetric_sum(y.data(), k, n, &got, v);
        tally.count(k, n, true, v);
        tally.count(k, n, false, v);
        ++compared;
        if (!same_bits(got, want) && ++mismatches <= 5)
          std::printf("MISMATCH (%s) n = %d k = %d: %a, not %a\n", what, n, k, got, want);
        // read and polled in blocks that end at odd steps, never stopped
        const long long poll_entries = 1 + (k * 7919LL + n) % 5000;
        got = 0;
        const bool done =
            fed_sum(y, k, n, poll_entries, 0, v, &got) == calvorn::SumStatus::done;
        ++compared;
        if ((!done || !same_bits(got, want)) && ++mismatches <= 5)
          std::printf("MISMATCH (%s, fed, polled every %lld) n = %d k = %d: %a, not %a\n",
                      what, poll_entries, n, k, got, want);
      }
    }
  }
  std::printf("%s: %d sums compared with the plain table, %d differ\n", what, compared,
              mismatches);
  return mismatches;
}

// By order, a band's first steps with an infinity or a NaN among their
// elements are stepped apart from its sweep (band_engine.h), and only there
// does a slot that is not yet reached meet them: stepped too early, it
// would form 0 * Inf, a NaN where the sum is +Inf. Elements near 1 (of
// mixed signs, the table itself meets Inf - Inf and the sum is a NaN either
// way) with one infinity, or one NaN, in the first steps of the lowest band
// or of a band above it (bands hold up to 52 slots of quads, 160 of octets:
// k up to 340 has three bands of octets), at each place of all_finite()'s
// four running sums, over every k by order at which rows are banded. And
// elements near -1 with one infinity: the orders alternate in sign, so no
// Inf - Inf arises, and the infinite sum's sign is that of e(k - 1) over the
// others, which a step that read a wrong neighbour in the ramp would flip.
// And elements near 1 that are all +Inf from such a place on: one infinity
// hides a slot the ramp left unstepped (the infinity reaches it a step
// later, and the sum is +Inf all the same), but a later one meets the slot
// still at +0 and forms 0 * Inf.
int compare_ramps_with_specials(const std::vector<double>& x, LaneTally& tally) {
  int mismatches = 0, compared = 0;
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double sign, special;
    bool onwards;  // every element from `at` on is the special
  } kinds[] = {{1, inf, false},
               {1, std::numeric_limits<double>::quiet_NaN(), false},
               {-1, inf, false},
               {1, inf, true}};
  for (const auto& kind : kinds)
    for (int at : {0, 1, 2, 3, 20, 61, 122, 170, 251}) {
      std::vector<double> y(x);
      for (double& v : y) v *= kind.sign;
      for (int i = at; i < (kind.onwards ? static_cast<int>(y.size()) : at + 1); ++i)
        y[i] = kind.special;
      for (int n : {300, 700})
        for (int k = 9; k <= (n == 300 ? 149 : 340); k += (k < 160 ? 1 : 3)) {
          ++compared;
          if (!agrees_with_table(y, k, n, "one infinity or NaN in a ramp", tally) &&
              ++mismatches >= 5)
            return mismatches;
        }
    }
  std::printf("one infinity or NaN in a ramp: %d sums compared with the plain table, %d differ\n",
              compared, mismatches);
  return mismatches;
}

// Whether the processor's answer includes `feature`, as the check reads it,
// apart from the plan's own cpu_has(), which it tests.
bool answer_has(const calvorn::CpuFeatures& has, calvorn::CpuFeature feature) {
  switch (feature) {
    case calvorn::CpuFeature::none:
      return true;
    case calvorn::CpuFeature::avx2:
      return has.avx2;
    case calvorn::CpuFeature::avx512f:
      return has.avx512f;
  }
  return false;
}

// The plan never takes lanes whose feature the processor lacks (octets
// without AVX-512F, quads without AVX2), nor, where the call names none,
// wider lanes that need no feature (the portable ones, which the library
// does not build), whatever else is known: over every k at a few n, in
// place or read.
int check_plan_takes_only_what_the_cpu_has() {
  int wrong = 0, planned = 0;
  for (const calvorn::CpuQuery& cpu : every_cpu_answer())
    for (bool in_place : {true, false})
      for (int n : {40, 300, 700, 1500, 4400})
        for (int k = 0; k <= n; ++k) {
          const calvorn::SumPlan plan =
              calvorn::plan_sum(k, n, in_place, false, calvorn::LaneType::octets, cpu);
          const calvorn::LaneRow row = calvorn::lane_row(plan.lane_type);
          ++planned;
          // the library's own wider lanes each need a feature of the
          // processor; one that needs none is one it does not build
          if (!answer_has(cpu.ask(cpu.context), row.needs) ||
              (plan.lane_type != LaneType::pairs && row.needs == calvorn::CpuFeature::none)) {
            if (++wrong <= 5) std::printf("WRONG LANES: k = %d, n = %d\n", k, n);
          }
        }
  std::printf("plans without AVX-512F or AVX2: %d planned, %d take lanes the CPU lacks"
              " or the call did not ask for\n",
              planned, wrong);
  return wrong;
}

// Whether this build holds the band engine in lanes of `type`, from the
// build's own switches rather than the registry's rows, which the check
// tests: a row whose entry is lost would otherwise read as a type not built.
bool built_by_this_build(LaneType type) {
  switch (type) {
#if defined(CALVORN_HAVE_AVX2_ROWS)
    case LaneType::quads:
      return true;
#endif
#if defined(CALVORN_HAVE_AVX512_ROWS)
    case LaneType::octets:
      return true;
#endif
#if defined(CALVORN_HAVE_PORTABLE_ROWS)
    case LaneType::portable_quads:
    case LaneType::portable_octets:
      return true;
#endif
#if defined(CALVORN_HAVE_BAND_SWEEP)
    case LaneType::pairs:
      return true;
#endif
    default:
      return false;
  }
}

// Which lane types of the registry ran in the comparisons and in how many
// sums, which are built but need what this processor lacks, and which are
// not built here; the number of types that should have run and did not.
int say_which_lane_types_ran(const LaneTally& tally) {
  const calvorn::CpuFeatures cpu = calvorn::cpu_features();
  std::string ran, lacking, unbuilt;
  int missing = 0;
  for (LaneType type : calvorn::lane_types_widest_first) {
    const calvorn::LaneRow row = calvorn::lane_row(type);
    const auto counted = tally.sums.find(type);
    const long long sums = counted == tally.sums.end() ? 0 : counted->second;
    const bool runs_here = row.built() && answer_has(cpu, row.needs);
    std::string& list = !row.built() ? unbuilt : runs_here ? ran : lacking;
    list += (list.empty() ? "" : ", ") + std::string(row.name);
    if (runs_here) list += " (" + std::to_string(sums) + " sums)";
    if (row.built() != built_by_this_build(type)) {
      std::printf("LANE TYPE %s: its row says %s, this build %s\n", row.name,
                  row.built() ? "built" : "not built",
                  built_by_this_build(type) ? "holds it" : "does not");
      ++missing;
    }
    if (runs_here != (sums > 0)) {
      std::printf("LANE TYPE %s: %s, yet planned for %lld sums\n", row.name,
                  runs_here ? "built and runnable here" : "not runnable here", sums);
      ++missing;
    }
  }
  std::printf("lane types that ran in the comparisons above: %s\n", ran.c_str());
  if (!lacking.empty())
    std::printf("built, but this processor lacks what they need: %s\n", lacking.c_str());
  if (!unbuilt.empty()) std::printf("not built here: %s\n", unbuilt.c_str());
  return missing;
}

// What the processor and the system say of AVX2 and AVX-512F, as Linux
// lists them in /proc/cpuinfo (a flag the system does not save the state of
// is not listed), against the library's own question; 0 where they agree or
// where there is no such list.
int check_cpu_answer_against_the_system() {
#if defined(__linux__) && defined(__x86_64__)
  std::FILE* info = std::fopen("/proc/cpuinfo", "r");
  if (info == nullptr) return 0;
  char line[8192];
  bool avx2 = false, avx512f = false, found = false;
  while (!found && std::fgets(line, sizeof line, info) != nullptr) {
    if (std::strncmp(line, "flags", 5) != 0) continue;
    found = true;
    avx2 = std::strstr(line, " avx2 ") != nullptr || std::strstr(line, " avx2\n") != nullptr;
    avx512f = std::strstr(line, " avx512f ") != nullptr ||
              std::strstr(line, " avx512f\n") != nullptr;
  }
  std::fclose(info);
  if (!found) return 0;
  const calvorn::CpuFeatures cpu = calvorn::cpu_features();
  const bool agree = cpu.avx2 == avx2 && cpu.avx512f == avx512f;
  std::printf("AVX2 and AVX-512F: the library says %d %d, /proc/cpuinfo %d %d\n", cpu.avx2,
              cpu.avx512f, avx2, avx512f);
  return agree ? 0 : 1;
#else
  return 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const bool compare_only = argc > 1 && std::strcmp(argv[1], "--compare-only") == 0;
  // --compare-only --short: sums of at most 700 elements (every lane type's
  // first bands, its ramps, lags and handoffs), a fiftieth of the work, for
  // emulated processors
  const bool short_sums = compare_only && argc > 2 && std::strcmp(argv[2], "--short") == 0;
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> uniform(0.5, 1.5);
  std::vector<double> x(10000), awkward(10000);
  for (double& v : x) v = uniform(random);
  std::uniform_int_distribution<int> pick(0, 999), exponent(-30, 30);
  const double specials[] = {0.0,
                             -0.0,
                             -1.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  for (std::size_t i = 0; i < awkward.size(); ++i) {
    const int p = pick(random);
    // specials only among the first 40, so that longer sums are not all NaN
    awkward[i] = i < 40 && p < 60
                     ? specials[p % 6]
                     : (p < 500 ? -1 : 1) * std::ldexp(uniform(random), exponent(random));
  }
  awkward[2500] = specials[3];  // and an infinity in the widest rows
  // Values near 1 with, here and there along the whole vector, a zero, a
  // subnormal, an infinity or a NaN, so that every band and every ramp meets
  // them: 0 * Inf where a slot is touched too early, and subnormal products.
  std::vector<double> sparse(x);
  const double rare[] = {0.0,
                         -0.0,
                         4.9e-324,
                         1e-310,
                         -2.5e-320,
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()};
  std::uniform_int_distribution<int> every(0, 1999);
  for (double& v : sparse) {
    const int p = every(random);
    if (p < 7) v = rare[p];
  }
  if (short_sums) {
    for (std::vector<double>* v : {&x, &awkward, &sparse}) v->resize(700);
    awkward[600] = specials[3];
  }

  LaneTally tally;
  int mismatches = compare_with_table(x, "near 1", tally);
  mismatches += compare_with_table(awkward, "awkward", tally);
  mismatches += compare_with_table(sparse, "rare zeros, subnormals, Inf, NaN", tally);
  mismatches += compare_at_plan_edges(x, "near 1", tally);
  mismatches += compare_at_plan_edges(sparse, "rare zeros, subnormals, Inf, NaN", tally);
  mismatches += compare_ramps_with_specials(x, tally);
  mismatches += check_plan_takes_only_what_the_cpu_has();
  mismatches += check_cpu_answer_against_the_system();
  mismatches += say_which_lane_types_ran(tally);
  // A poll that says stop ends the sum at once, leaving the result alone.
  const int stopped_n = std::min(3000, static_cast<int>(x.size()));
  for (int k : {5, 30, stopped_n / 2}) {
    double got = 42.0;
    const calvorn::SumStatus status = fed_sum(x, k, stopped_n, 1000, 3, LaneType::octets, &got);
    if (status != calvorn::SumStatus::stopped || got != 42.0) {
      std::printf("NOT STOPPED: k = %d\n", k);
      ++mismatches;
    }
  }
  if (compare_only) return mismatches == 0 ? 0 : 1;

  pin_to_this_processor();
  const Floors floors = measure_floors();
  // for the R benchmarks, which judge end-to-end calls against the same floors
  if (std::FILE* out = std::fopen("build/bench/floors.txt", "w")) {
    std::fprintf(out, "%.6f %.6f %.6f %.6f\n", floors.compute_ns_per_entry,
                 floors.add_latency_ns, floors.multiply_add_latency_ns,
                 floors.compute_512_ns_per_entry);
    std::fclose(out);
  }
  std::printf(
      "\nThis CPU's floors: compute bound %.4f ns per entry (one rounded multiply and"
      " one rounded add, every lane busy, 256-bit registers), add latency %.3f ns, a"
      " multiply and its add %.3f ns\n",
      floors.compute_ns_per_entry, floors.add_latency_ns, floors.multiply_add_latency_ns);
  if (floors.compute_512_ns_per_entry > 0)
    std::printf("The compute bound in 512-bit registers: %.4f ns per entry (%.2f times"
                " below the 256-bit one)\n",
                floors.compute_512_ns_per_entry,
                floors.compute_ns_per_entry / floors.compute_512_ns_per_entry);
  std::printf(
      "(bound: the larger of the compute bound and one add latency per element over the"
      " row's slots; chain: the sum's longest chain of dependent operations, per entry;"
      " floor: the larger of the compute bound and the chain)\n");
  std::printf("\n%6s %6s %12s %12s %12s %12s %10s %10s %12s %10s %12s %13s\n", "n", "k",
              "entries", "widest ns/e", "quads ns/e", "pairs ns/e", "store ns/e", "bound",
              "widest/bound", "chain", "widest/floor", "widest/quads");
  const int n = 4000;
  double worst = 0;
  // the pairs' sweep by order at 14 to 52 slots, the path of processors
  // without AVX2 and of arm64's NEON, over its own bound
  std::vector<double> pairs_ratios;
  for (int k : {8,   10,  12,  13,  20,   24,   25,   30,   40,   50,   64,
                100, 255, 256, 500, 1000, 2000, 3000, 3950, 3975, 3987, 3990}) {
    const double entries = double(k) * (n - k + 1);
    const int repeats = entries < 1e6 ? 200 : 40;
    Case widest{&x, k, n, LaneType::octets}, quads{&x, k, n, LaneType::quads},
        pairs{&x, k, n, LaneType::pairs};
    const double t_widest = seconds_of_best(repeats, run_kernel, &widest);
    const double t_quads = seconds_of_best(repeats, run_kernel, &quads);
    const double t_pairs = seconds_of_best(repeats, run_kernel, &pairs);
    const double t_store = seconds_of_best(repeats, run_store_only, &widest);
    const double bound = own_bound(floors, k, n),
                 ratio = t_widest / entries * 1e9 / bound;
    if (k >= 13 && k <= 3987) worst = std::max(worst, ratio);
    if (k >= 13 && k <= 51) {
      const double slots = k + 1;
      const double pair_bound = std::max(floors.compute_ns_per_entry * pair_bound_factor,
                                         floors.add_latency_ns / slots);
      pairs_ratios.push_back(t_pairs / entries * 1e9 / pair_bound);
    }
    const double chain = chain_floor(floors, k, n);
    std::printf("%6d %6d %12.0f %12.4f %12.4f %12.4f %10.4f %10.4f %12.2f %10.4f %12.2f %13.2f\n",
                n, k, entries, t_widest / entries * 1e9, t_quads / entries * 1e9,
                t_pairs / entries * 1e9, t_store / entries * 1e9, bound, ratio, chain,
                t_widest / entries * 1e9 / std::max(chain, floors.compute_ns_per_entry),
                t_widest / t_quads);
  }
  std::printf("\nk = 13 .. 3987 at n = 4000: the slowest over its own bound: %.2f\n",
              worst);
  // Goal: the pairs' median over their bound at most 1.55, where their best
  // commit (cbcf691) read 1.43 and today's code 1.38 to 1.49 (AMD Zen 3, December
  // 2026); a loss of a tenth reads 1.6 or more.
  std::sort(pairs_ratios.begin(), pairs_ratios.end());
  const double pairs_median = pairs_ratios[pairs_ratios.size() / 2];
  std::printf(
      "pairs by order at 14 to 52 slots (k = 13 .. 51), over their own bound:"
      " median %.2f (goal <= 1.55: %s), slowest %.2f\n",
      pairs_median, pairs_median <= 1.55 ? "met" : "NOT MET", pairs_ratios.back());
  return mismatches == 0 ? 0 : 1;
}
