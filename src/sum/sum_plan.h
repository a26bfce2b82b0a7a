// How one symmetric sum is swept: every choice that shapes the sweep, made by
// one pure function from k, n, where the elements lie, whether the caller
// gives scratch and what is known of the processor; and the registry of lane
// types. The kernel (symmetric_sum_kernel.cpp) and the band engine
// (band_engine.h) carry the plan out. Every threshold is named here once;
// widths are in slots of the row, min(k, n - k) + 1 of them, unless a name
// says otherwise. The measurements that set them are in DESIGN.md.
#ifndef CALVORN_SUM_PLAN_H
#define CALVORN_SUM_PLAN_H

#include <algorithm>

#include "bands/band_sweep.h"
#include "cpu_features.h"
#include "lane_type.h"
#include "visibility.h"

// Bands need the compiler's vector extensions (every gcc and clang R builds
// with); elsewhere wide rows are swept in memory.
#if defined(__GNUC__)
#define CALVORN_HAVE_BAND_SWEEP 1
#endif

// Bands of AVX2 quads are built on x86-64, but not on Windows: gcc there
// cannot promise the 32-byte stack alignment that AVX spills assume (GCC bug
// 54412), so it keeps the pairs.
#if defined(CALVORN_HAVE_BAND_SWEEP) && defined(__x86_64__) && !defined(_WIN32)
#define CALVORN_HAVE_AVX2_ROWS 1
// And bands of AVX-512 octets, for the same reason not on Windows.
#define CALVORN_HAVE_AVX512_ROWS 1
#endif

// The portable quads and octets are built where a build asks for them
// (CALVORN_PORTABLE_LANES: the kernel check's, bench/select_sum_kernel.cpp),
// on every processor; the library has no use for them.
#if defined(CALVORN_HAVE_BAND_SWEEP) && defined(CALVORN_PORTABLE_LANES)
#define CALVORN_HAVE_PORTABLE_ROWS 1
#endif

namespace calvorn {

enum class SweepPath {
  small_table,       // one plain loop over a table of at most 16 orders
  scalar_registers,  // the ramp in memory, then the row in scalar registers
  bands,             // the row in bands of vector registers
  row_in_memory      // step by step in memory: no band sweep is built here
};

// The processor, as the plan asks it: whether the answer is all but free
// (cpu_features.h), and the question, which the plan asks at most once and
// only of a row that wider lanes would pay for. The library hands in
// cpu_features(); the kernel check hands in every answer a processor may
// give.
struct CpuQuery {
  bool answer_is_cheap;
  CpuFeatures (*ask)(const void* context);
  const void* context;
};

// How a row is cut into bands (plan_bands): the lowest `wider` bands have
// vectors_per_band + 1 vectors, the others vectors_per_band.
struct BandLayout {
  int bands;
  int vectors_per_band;
  int wider;
};

// Where the sweep's row lives: on the stack, in the caller's scratch
// (RowScratch, symmetric_sum_kernel.h), or on the C++ heap.
enum class RowPlace { stack, scratch, heap };

// Everything that shapes one sum's sweep, decided once per call: the kernel
// and the band engine carry it out and decide nothing of their own but, per
// tile, which bands lag (plan_band_lagged, from the steps each band takes
// in that tile).
struct SumPlan {
  SweepPath path;
  // The row's orientation: by order (k <= n - k), its slots are the orders
  // 0..k of a step; by gap, the gaps 0..n - k below the diagonal.
  bool by_order;
  LaneType lane_type;  // for bands
  // For bands, the row's layout, the doubles the banded row takes (its
  // padding included) and the most steps of one tile; for the other paths
  // the row is its slots.
  BandLayout layout;
  int row_doubles;
  int tile_steps;
  // Where e(k, n) lies in the row when the sweep ends.
  int sum_at;
  // For bands, the tile of the lane type's registry row in this orientation.
  BandTile tile = nullptr;
  // Set by plan_sum() once the row's doubles are known.
  RowPlace row_place = RowPlace::stack;
  // The sum's geometry, which the sweep runs by: e(k, n) with m = n - k, the
  // row's top slot (k by order, m by gap) and the first step that updates
  // every slot (step k by order, m + 1 by gap).
  int k = 0;
  int m = 0;
  int top = 0;
  int steady_from = 0;
};

// The most steps of one tile, and so of the handoff array the kernel
// provides. A row of one band hands nothing up, needs no handoff, and is
// best swept in as few tiles as the caller can give it (each tile starts
// and finishes its band's lagged lanes afresh): its tiles are of
// steps_without_limit, more than any block of a sum is cut to otherwise,
// and small enough that adding a tile to it cannot overflow an int.
constexpr int band_tile_steps = 2048;
constexpr int steps_without_limit = 1 << 30;

// --- Thresholds of the plan ------------------------------------------------

// A table of at most this many orders (k + 1) and entries, with the elements
// in memory, is done in one plain loop: the registers' set-up would cost a
// call of a few dozen elements more than its whole sum.
constexpr int small_table_most_slots = 16;
constexpr double small_table_most_entries = 256;

// Rows of up to this many slots, and their padding, live on the stack, which
// spares a mid-size call the allocator.
constexpr int stack_row_most_slots = 256;
constexpr int stack_row_most_doubles = stack_row_most_slots + 16;

// Rows of up to this many slots go in scalar registers once steady: a step
// then costs a multiply's and an add's latency, no store and reload.
constexpr int scalar_registers_most_slots = 13;

// AVX2 quads, where asking is cheap (glibc): a row of one band takes them
// lagged from this many slots with at least this many steps past its
// filling (n - k by order, k by gap): there they beat the scalar registers
// and the pairs. Other rows take them from the widths below, where lockstep
// quads beat the pairs.
constexpr int lagged_quads_fewest_slots = 9;
constexpr int lagged_quads_fewest_steps_by_order = 160;
constexpr int lagged_quads_fewest_steps_by_gap = 512;
constexpr int quads_fewest_slots_by_order = 26;
constexpr int quads_fewest_slots_by_gap = 18;

// Where asking costs two CPUIDs (which a hypervisor may trap), only work
// that saves that much asks: tables of at least this many entries in rows of
// at least this many slots, and lagged rows of this many steps or more.
constexpr double quads_asking_cpuid_fewest_entries = 32768.0;
constexpr int quads_asking_cpuid_fewest_slots = 29;
constexpr int lagged_quads_asking_cpuid_fewest_steps = 4096;

// --- The bands of a row --------------------------------------------------
// These count a band's vectors (registers), not slots: a band of v vectors
// of L lanes holds L v slots.

// The most vectors of one band of pairs or quads: 13, with the element and
// the wrapped neighbour, fill the 16 vector registers of x86-64 (AVX-512's
// 32 hold more: octet_tuning). A band of fewer is bound by the latency of a
// step, not by the pipes, so a row is cut into as few bands as hold it at
// its lanes' widest.
constexpr int band_vectors_most = 13;

// A row of b >= 2 bands of at most G vectors has at least G (b - 1) + 1
// vectors, shared out as evenly as they go, so each of its bands has at
// least floor((G (b - 1) + 1) / b) of them, fewest at b = 2: (G + 1) / 2, 7
// of pairs or quads, 10 of octets. A row of one band is as wide as the plan
// sends to bands: quads from lagged_quads_fewest_slots, pairs past the
// scalar registers. No band narrower than these is built (the static
// assertion after plan_bands() checks every layout against them).
CALVORN_INTERNAL constexpr int band_vectors_fewest_in_row(int most) {
  return (most + 1) / 2;
}

// Lagged lanes (band_engine.h), as against lanes in lockstep. A row of one
// band runs its lanes lagged over a tile of at least so many steps past its
// ramp (below, the masked first and last lags cost more than lagging
// saves): by order, a band of at most this many quads, or of at most
// lagged_pairs_most_vectors pairs, over this many, and from this many
// vectors on this many for each vector beyond 3 (a wider band gains less a
// step from lagging, and its masked lags are longer); the widest of those
// quads, nearly bound by its multiplies and adds whether lagged or not, only
// over this many; by gap, a band of at most this many quads (a wider one
// never gains) over as many as make a narrow row take quads at all
// (lagged_quads_fewest_steps_by_gap). By order, every band of a wider row
// lags when it has this range of vectors (quads), or at most this many
// (pairs), and this many steps.
constexpr int lagged_lone_quads_most_vectors_by_order = 12;
constexpr int lagged_lone_quads_most_vectors_by_gap = 10;
constexpr int lagged_lone_fewest_steps = 128;
constexpr int lagged_lone_steps_by_width_from_vectors = 7;
constexpr int lagged_lone_fewest_steps_per_vector = 64;
constexpr int lagged_lone_widest_quads_fewest_steps = 2048;
constexpr int lagged_band_quads_fewest_vectors = 7;
constexpr int lagged_band_quads_most_vectors = 10;
constexpr int lagged_pairs_most_vectors = 8;
constexpr int lagged_band_fewest_steps = 512;

CALVORN_INTERNAL constexpr int lagged_lone_quads_most_vectors(bool by_order) {
  return by_order ? lagged_lone_quads_most_vectors_by_order
                  : lagged_lone_quads_most_vectors_by_gap;
}

// AVX-512 octets, where the processor has them, take every banded row of at
// least this many slots by order, or by gap: from there they beat the
// quads, and wider rows by far; narrower, a band of octets has too few
// vectors to hide a step's latency, and the lagged quads are as fast or
// faster. Octets run in lockstep: lagging them would build another set of
// sweeps for rows the quads already serve (DESIGN.md has the figures).
constexpr int octets_fewest_slots_by_order = 50;
constexpr int octets_fewest_slots_by_gap = 40;
// Their widest band: 20 vectors of the 32 zmm registers, with the element
// and the wrapped neighbour.
constexpr int octets_band_vectors_most = 20;

// --- The registry of lane types -----------------------------------------
// One row per lane type, keyed by the type (lane_row()): its entry, what
// the processor must have for it, the thresholds that choose it, and every
// threshold of a band's sweep that depends on its lanes, each a named field.
// A new lane type is its enumerator (lane_type.h), its lane file and entry
// (bands/), and its row here (DESIGN.md lists the rest). Vectors are counted
// as above; "lags" means the band's lanes run lagged (band_engine.h).
enum class CpuFeature { none, avx2, avx512f };

struct LaneRow {
  const char* name = "";
  // Its band engine's tiles, by order and by gap; null where they are not
  // built here.
  BandTile tile_by_order = nullptr;
  BandTile tile_by_gap = nullptr;
  CpuFeature needs = CpuFeature::none;
  // Taken only where a call names it, or one of its kind, as the widest it
  // allows (the kernel check's portable lanes), never by the library.
  bool on_request_only = false;
  // Where a processor that has it takes it, unless the call allows no wider
  // than a narrower type: a row of at least so many slots by order or by gap,
  // or one of at least lagged_from_slots (0: no such rows) with at least so
  // many steps past its filling (n - k by order, k by gap).
  int from_slots_by_order = 0;
  int from_slots_by_gap = 0;
  int lagged_from_slots = 0;
  int lagged_from_steps_by_order = 0;
  int lagged_from_steps_by_gap = 0;
  // Its bands: the widest, in vectors, and the narrowest row sent to bands in
  // these lanes, by order and by gap.
  int most_band_vectors = 0;
  int fewest_band_slots_by_order = 0;
  int fewest_band_slots_by_gap = 0;
  // Which bands lag: a row's only band, by order, up to this many vectors
  // (0: never), by gap up to this many over this many steps; the widest of
  // those by order only over widest_lone_fewest_steps (0: no such band); a
  // band of a wider row, by order, from in_row_lags_fewest to
  // in_row_lags_most vectors (0: never).
  int lone_lags_most_by_order = 0;
  int lone_lags_most_by_gap = 0;
  int lone_lags_fewest_steps_by_gap = 0;
  int widest_lone_by_order = 0;
  int widest_lone_fewest_steps = 0;
  int in_row_lags_fewest = 1;
  int in_row_lags_most = 0;

  constexpr bool built() const { return tile_by_order != nullptr; }
};

namespace plan_detail {

CALVORN_INTERNAL constexpr LaneRow pair_row() {
  LaneRow row;  // the defaults: taken by no row of its own, no band lags
  row.name = "pairs";
#if defined(CALVORN_HAVE_BAND_SWEEP)
  row.tile_by_order = tile_in_pairs<true>;
  row.tile_by_gap = tile_in_pairs<false>;
#endif
  row.most_band_vectors = band_vectors_most;
  row.fewest_band_slots_by_order = scalar_registers_most_slots + 1;
  row.fewest_band_slots_by_gap = scalar_registers_most_slots + 1;
  row.lone_lags_most_by_order = lagged_pairs_most_vectors;
  row.in_row_lags_most = lagged_pairs_most_vectors;
  return row;
}

// The quads' thresholds and tuning, whichever vectors hold them.
CALVORN_INTERNAL constexpr LaneRow four_lane_row() {
  LaneRow row;
  row.from_slots_by_order = quads_fewest_slots_by_order;
  row.from_slots_by_gap = quads_fewest_slots_by_gap;
  row.lagged_from_slots = lagged_quads_fewest_slots;
  row.lagged_from_steps_by_order = lagged_quads_fewest_steps_by_order;
  row.lagged_from_steps_by_gap = lagged_quads_fewest_steps_by_gap;
  row.most_band_vectors = band_vectors_most;
  row.fewest_band_slots_by_order = lagged_quads_fewest_slots;
  row.fewest_band_slots_by_gap = lagged_quads_fewest_slots;
  row.lone_lags_most_by_order = lagged_lone_quads_most_vectors_by_order;
  row.lone_lags_most_by_gap = lagged_lone_quads_most_vectors_by_gap;
  row.lone_lags_fewest_steps_by_gap = lagged_quads_fewest_steps_by_gap;
  row.widest_lone_by_order = lagged_lone_quads_most_vectors_by_order;
  row.widest_lone_fewest_steps = lagged_lone_widest_quads_fewest_steps;
  row.in_row_lags_fewest = lagged_band_quads_fewest_vectors;
  row.in_row_lags_most = lagged_band_quads_most_vectors;
  return row;
}

// The octets' likewise.
CALVORN_INTERNAL constexpr LaneRow eight_lane_row() {
  LaneRow row;
  row.from_slots_by_order = octets_fewest_slots_by_order;
  row.from_slots_by_gap = octets_fewest_slots_by_gap;
  row.most_band_vectors = octets_band_vectors_most;
  row.fewest_band_slots_by_order = octets_fewest_slots_by_order;
  row.fewest_band_slots_by_gap = octets_fewest_slots_by_gap;
  return row;
}

CALVORN_INTERNAL constexpr LaneRow quad_row() {
  LaneRow row = four_lane_row();
  row.name = "quads";
#if defined(CALVORN_HAVE_AVX2_ROWS)
  row.tile_by_order = tile_in_quads<true>;
  row.tile_by_gap = tile_in_quads<false>;
#endif
  row.needs = CpuFeature::avx2;
  return row;
}

CALVORN_INTERNAL constexpr LaneRow octet_row() {
  LaneRow row = eight_lane_row();
  row.name = "octets";
#if defined(CALVORN_HAVE_AVX512_ROWS)
  row.tile_by_order = tile_in_octets<true>;
  row.tile_by_gap = tile_in_octets<false>;
#endif
  row.needs = CpuFeature::avx512f;
  return row;
}

// The portable lanes are tuned as the lanes of their width, so that they
// run the same layouts, ramps, lags and handoffs.
CALVORN_INTERNAL constexpr LaneRow portable_quad_row() {
  LaneRow row = four_lane_row();
  row.name = "portable quads";
#if defined(CALVORN_HAVE_PORTABLE_ROWS)
  row.tile_by_order = tile_in_portable_quads<true>;
  row.tile_by_gap = tile_in_portable_quads<false>;
#endif
  row.on_request_only = true;
  return row;
}

CALVORN_INTERNAL constexpr LaneRow portable_octet_row() {
  LaneRow row = eight_lane_row();
  row.name = "portable octets";
#if defined(CALVORN_HAVE_PORTABLE_ROWS)
  row.tile_by_order = tile_in_portable_octets<true>;
  row.tile_by_gap = tile_in_portable_octets<false>;
#endif
  row.on_request_only = true;
  return row;
}

}  // namespace plan_detail

CALVORN_INTERNAL constexpr LaneRow lane_row(LaneType type) {
  return type == LaneType::octets            ? plan_detail::octet_row()
         : type == LaneType::quads           ? plan_detail::quad_row()
         : type == LaneType::portable_octets ? plan_detail::portable_octet_row()
         : type == LaneType::portable_quads  ? plan_detail::portable_quad_row()
                                             : plan_detail::pair_row();
}

// Whether a call that allows no wider lanes than `widest` may take `type`:
// the pairs always, and the types of widest's kind (on request or not) no
// wider than it.
CALVORN_INTERNAL constexpr bool lane_type_allowed(LaneType type, LaneType widest) {
  return type == LaneType::pairs ||
         (lane_row(type).on_request_only == lane_row(widest).on_request_only &&
          lanes_of(type) <= lanes_of(widest));
}

// The steps that send a narrow row to quads (past the row's filling) and
// those that make its band lag (past the band's ramp) are two thresholds of
// one decision: a row of fewer slots than quads_fewest_slots_by_order takes
// quads by order only to lag, so its one band must lag over those steps, or
// it runs lockstep quads, slower than the pairs.
static_assert((quads_fewest_slots_by_order - 2 + 4 - 1) / 4 <
                      lagged_lone_steps_by_width_from_vectors &&
                  lagged_quads_fewest_steps_by_order >= lagged_lone_fewest_steps,
              "a row sent to quads to lag lags");

// The fewest vectors of a band built in lanes of `type`: those of the
// narrowest row of one band, or of a band of a wider row, if fewer.
CALVORN_INTERNAL constexpr int band_vectors_fewest(LaneType type, bool by_order) {
  // the slots a band sweeps: 1..k by order, 0..m by gap
  const LaneRow row = lane_row(type);
  const int lanes = lanes_of(type);
  const int slots =
      by_order ? row.fewest_band_slots_by_order - 1 : row.fewest_band_slots_by_gap;
  return std::min((slots + lanes - 1) / lanes,
                  band_vectors_fewest_in_row(row.most_band_vectors));
}

namespace plan_detail {

// plan_bands() below for a row of `vectors` vectors, in bands of at least
// `fewest` and at most `most`.
CALVORN_INTERNAL constexpr BandLayout bands_of_vectors(int vectors, int fewest, int most) {
  const int total = vectors > fewest ? vectors : fewest;
  const int bands = (total + most - 1) / most;
  return {bands, total / bands, total % bands};
}

}  // namespace plan_detail

// How a row of `width` slots is cut into bands of vectors of `type`: as
// few bands as hold it at their widest, its vectors shared out
// as evenly as they go, the one more at the bottom. The lowest `wider` bands
// have vectors + 1 vectors, the others `vectors`; the top band holds what
// is left of the slots, its last vectors perhaps in part (and a row of one
// band narrower than the plan sends to bands has the fewest vectors built).
CALVORN_INTERNAL constexpr BandLayout plan_bands(LaneType type, bool by_order, int width) {
  const int lanes = lanes_of(type);
  return plan_detail::bands_of_vectors((width + lanes - 1) / lanes,
                                       band_vectors_fewest(type, by_order),
                                       lane_row(type).most_band_vectors);
}

// Whether every layout plan_bands() can give in lanes of `type` uses only band
// widths the band engine builds: from band_vectors_fewest() to the lanes'
// widest, and in a row of several bands (whose bands hand up) at least
// band_vectors_fewest_in_row(). Rows of up to G^2 vectors are tried; past
// them a row has b >= G bands, each of more than G - G / b >= G - 1 vectors.
CALVORN_INTERNAL constexpr bool layouts_use_built_widths(LaneType type, bool by_order) {
  const int most = lane_row(type).most_band_vectors;
  const int fewest = band_vectors_fewest(type, by_order);
  for (int vectors = 1; vectors <= most * most; ++vectors) {
    const BandLayout layout = plan_detail::bands_of_vectors(vectors, fewest, most);
    const int widest = layout.vectors_per_band + (layout.wider > 0 ? 1 : 0);
    if (layout.vectors_per_band < fewest || widest > most) return false;
    if (layout.bands > 1 && layout.vectors_per_band < band_vectors_fewest_in_row(most)) return false;
  }
  return true;
}
CALVORN_INTERNAL constexpr bool every_layout_uses_built_widths() {
  for (LaneType type : lane_types_widest_first)
    for (bool by_order : {true, false})
      if (!layouts_use_built_widths(type, by_order)) return false;
  return true;
}
static_assert(every_layout_uses_built_widths(),
              "every band of every layout is of a width the band engine builds");

// Whether a band of `vectors` vectors of `type` may ever run lagged:
// only those bands are built with lagged lanes.
CALVORN_INTERNAL constexpr bool plan_band_may_lag(LaneType type, bool by_order, int vectors) {
  return vectors <= (by_order ? std::max(lane_row(type).lone_lags_most_by_order,
                                         lane_row(type).in_row_lags_most)
                              : lane_row(type).lone_lags_most_by_gap);
}

// The same for a band of a row of two or more bands.
CALVORN_INTERNAL constexpr bool plan_band_may_lag_in_row(LaneType type, bool by_order,
                                                       int vectors) {
  return by_order && vectors >= lane_row(type).in_row_lags_fewest &&
         vectors <= lane_row(type).in_row_lags_most;
}

// Whether a band of `vectors` vectors of `type` runs lagged over
// `steps` steps past its ramp; `alone`: it is its row's only band.
CALVORN_INTERNAL inline bool plan_band_lagged(LaneType type, bool by_order, bool alone,
                                              int vectors, int steps) {
  if (!alone)
    return plan_band_may_lag_in_row(type, by_order, vectors) &&
           steps >= lagged_band_fewest_steps;
  if (!plan_band_may_lag(type, by_order, vectors)) return false;
  if (!by_order) return steps >= lane_row(type).lone_lags_fewest_steps_by_gap;
  if (vectors == lane_row(type).widest_lone_by_order)
    return steps >= lane_row(type).widest_lone_fewest_steps;
  return steps >= (vectors < lagged_lone_steps_by_width_from_vectors
                       ? lagged_lone_fewest_steps
                       : lagged_lone_fewest_steps_per_vector * (vectors - 3));
}

// The choice of lanes, in steps that plan_sum() below takes.
namespace plan_detail {

// Whether a row of `slots` slots, `steady_steps` steps past its filling
// (m by order, k by gap), calls for the lanes of `row`, where the processor
// has them.
CALVORN_INTERNAL constexpr bool row_calls_for(const LaneRow& row, bool by_order, int slots,
                                              int steady_steps) {
  return slots >= (by_order ? row.from_slots_by_order : row.from_slots_by_gap) ||
         (row.lagged_from_slots > 0 && slots >= row.lagged_from_slots &&
          steady_steps >=
              (by_order ? row.lagged_from_steps_by_order : row.lagged_from_steps_by_gap));
}

// Whether the processor's answer includes `feature`.
CALVORN_INTERNAL constexpr bool cpu_has(CpuFeatures has, CpuFeature feature) {
  return feature == CpuFeature::none || (feature == CpuFeature::avx2 && has.avx2) ||
         (feature == CpuFeature::avx512f && has.avx512f);
}

// Whether `type` is wider than the pairs, allowed by the call, built here
// and called for by the row, whatever the processor has.
CALVORN_INTERNAL inline bool wider_type_called_for(LaneType type, LaneType widest,
                                                   bool by_order, int slots,
                                                   int steady_steps) {
  return type != LaneType::pairs && lane_type_allowed(type, widest) && lane_row(type).built() &&
         row_calls_for(lane_row(type), by_order, slots, steady_steps);
}

// Whether a lane type wider than the pairs would pay for asking the
// processor, before it is asked: where the answer is cheap, a row that calls
// for one that needs a feature of it; where it costs CPUIDs, only work that
// saves that much.
CALVORN_INTERNAL inline bool wider_lanes_worth_asking(bool by_order, int slots,
                                                      int steady_steps, double entries,
                                                      LaneType widest, bool answer_is_cheap) {
  bool calls = false;
  for (LaneType type : lane_types_widest_first)
    calls = calls || (lane_row(type).needs != CpuFeature::none &&
                      wider_type_called_for(type, widest, by_order, slots, steady_steps));
  if (!calls || answer_is_cheap) return calls;
  return (slots >= lagged_quads_fewest_slots &&
          steady_steps >= lagged_quads_asking_cpuid_fewest_steps) ||
         (slots >= quads_asking_cpuid_fewest_slots &&
          entries >= quads_asking_cpuid_fewest_entries);
}

// The widest lane type that the call allows, that is built here, that the
// processor has and that the row calls for; pairs where none is.
CALVORN_INTERNAL inline LaneType plan_lane_type(bool by_order, int slots, int steady_steps,
                                                LaneType widest, CpuFeatures has) {
  for (LaneType type : lane_types_widest_first)
    if (wider_type_called_for(type, widest, by_order, slots, steady_steps) &&
        cpu_has(has, lane_row(type).needs))
      return type;
  return LaneType::pairs;
}

}  // namespace plan_detail

// Whether the plan for e(k, n) is the small table: the plan's first
// question, so that a small call decides at once.
CALVORN_INTERNAL inline bool plan_is_small_table(int k, int n, bool in_place) {
  return in_place && k + 1 <= small_table_most_slots &&
         static_cast<double>(k) * (n - k + 1) <= small_table_most_entries;
}

// A banded row keeps each band's slots in the order of its vectors: the band
// from slot a, of G vectors of L lanes, holds slot a + l G + g at a + g L + l,
// so that it loads and stores whole vectors, and its top band is padded to
// whole vectors. Where the row's slot `slot` lies (slot 0 by order, in no
// band, stays where it is).
CALVORN_INTERNAL inline int plan_banded_slot(const BandLayout& layout, int lanes,
                                             bool by_order, int slot) {
  int a = by_order ? 1 : 0;
  if (slot < a) return slot;
  for (int band = 0;; ++band) {
    const int g = layout.vectors_per_band + (band < layout.wider ? 1 : 0);
    if (slot < a + lanes * g || band == layout.bands - 1) {
      const int offset = slot - a;
      return a + offset % g * lanes + offset / g;
    }
    a += lanes * g;
  }
}

// The plan of a banded row of e(k, k + m) in lanes of `lane_type`, its top slot `top`.
CALVORN_INTERNAL inline SumPlan plan_banded_row(int k, int m, bool by_order, int top,
                                                LaneType lane_type) {
  const int lanes = lanes_of(lane_type);
  // the slots the bands hold: 1..k by order (slot 0 stays 1), 0..m by gap
  const BandLayout layout =
      by_order ? plan_bands(lane_type, true, k) : plan_bands(lane_type, false, m + 1);
  const int row_doubles =
      (by_order ? 1 : 0) + lanes * (layout.bands * layout.vectors_per_band + layout.wider);
  SumPlan plan{SweepPath::bands,
               by_order,
               lane_type,
               layout,
               row_doubles,
               layout.bands == 1 ? steps_without_limit : band_tile_steps,
               plan_banded_slot(layout, lanes, by_order, top)};
  plan.tile = by_order ? lane_row(lane_type).tile_by_order : lane_row(lane_type).tile_by_gap;
  return plan;
}

namespace plan_detail {

// The plan but for where its row lives.
CALVORN_INTERNAL inline SumPlan plan_sweep(int k, int n, bool in_place, LaneType widest,
                                           CpuQuery cpu) {
  const int m = n - k;
  const bool by_order = k <= m;
  if (plan_is_small_table(k, n, in_place))
    return {SweepPath::small_table, by_order, LaneType::pairs, {0, 0, 0}, k + 1, 0, k};
  const int top = by_order ? k : m;  // the row's last slot: e(k, n) at the end
  const int slots = top + 1;
  const double entries = static_cast<double>(k) * (m + 1);
  const int steady_steps = std::max(k, m);  // past the row's filling
  // One question for every lane type, asked only of a row that a wider one
  // would pay for.
  const CpuFeatures has = wider_lanes_worth_asking(by_order, slots, steady_steps, entries,
                                                   widest, cpu.answer_is_cheap)
                              ? cpu.ask(cpu.context)
                              : CpuFeatures{false, false};
  const LaneType lane_type = plan_lane_type(by_order, slots, steady_steps, widest, has);
  const bool wide = slots > scalar_registers_most_slots;
#if defined(CALVORN_HAVE_BAND_SWEEP)
  // Narrower rows that take quads are banded too: lagged, they beat the
  // scalar registers.
  if (wide || lane_type != LaneType::pairs) return plan_banded_row(k, m, by_order, top, lane_type);
  return {SweepPath::scalar_registers, by_order, lane_type, {0, 0, 0}, slots, 0, top};
#else
  return {wide ? SweepPath::row_in_memory : SweepPath::scalar_registers,
          by_order,
          lane_type,
          {0, 0, 0},
          slots,
          0,
          top};
#endif
}

}  // namespace plan_detail

// The plan for e(k, n), 0 <= k <= n. `in_place`: the elements are one array
// in memory (not read through a reader). `scratch_given`: the caller gives
// the row where it is too wide for the stack (RowScratch). `widest`: the
// widest lanes that may be taken (lane_type_allowed()), narrower ones for
// comparisons. `cpu`: how to ask the processor. Inline, so that a small
// call, planned in every call, pays for no more than the tests themselves.
CALVORN_INTERNAL inline SumPlan plan_sum(int k, int n, bool in_place, bool scratch_given,
                                         LaneType widest, CpuQuery cpu) {
  SumPlan plan = plan_detail::plan_sweep(k, n, in_place, widest, cpu);
  const bool fits_stack = std::min(k, n - k) + 1 <= stack_row_most_slots &&
                          plan.row_doubles <= stack_row_most_doubles;
  plan.row_place = plan.path == SweepPath::small_table || fits_stack ? RowPlace::stack
                   : scratch_given                                    ? RowPlace::scratch
                                                                      : RowPlace::heap;
  plan.k = k;
  plan.m = n - k;
  plan.top = plan.by_order ? k : n - k;
  plan.steady_from = plan.by_order ? k : n - k + 1;
  return plan;
}

}  // namespace calvorn

#endif
