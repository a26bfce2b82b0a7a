#include "sum_plan.h"

#include <algorithm>

#include "band_sweep.h"
#include "row_update.h"

namespace calvorn {
namespace {

// Whether AVX2 quads would pay for asking the processor, before it is asked.
bool quads_worth_asking(int k, int m, int slots, double entries, bool answer_is_cheap) {
#if defined(CALVORN_HAVE_BAND_SWEEP) && defined(CALVORN_HAVE_AVX2_ROWS)
  // the steps past the row's filling: m by order, k by gap
  const int steady_steps = std::max(k, m);
  const int fewest_steps = !answer_is_cheap ? lagged_quads_asking_cpuid_fewest_steps
                           : k <= m         ? lagged_quads_fewest_steps_by_order
                                            : lagged_quads_fewest_steps_by_gap;
  const bool lagged = slots >= lagged_quads_fewest_slots && steady_steps >= fewest_steps;
  if (answer_is_cheap)
    return lagged ||
           slots >= (k <= m ? quads_fewest_slots_by_order : quads_fewest_slots_by_gap);
  return lagged || (slots >= quads_asking_cpuid_fewest_slots &&
                    entries >= quads_asking_cpuid_fewest_entries);
#else
  // no quads are built here, so no answer would change the plan
  (void)k, (void)m, (void)slots, (void)entries, (void)answer_is_cheap;
  return false;
#endif
}

}  // namespace

SumPlan plan_sum(int k, int n, bool in_place, bool widest, CpuKnowledge cpu) {
  const int m = n - k;
  const int slots = std::min(k, m) + 1;
  const double entries = static_cast<double>(k) * (m + 1);
  if (in_place && k + 1 <= small_table_most_slots && entries <= small_table_most_entries)
    return {SweepPath::small_table, BandVectors::pairs, false};
  const bool worth_quads =
      widest && quads_worth_asking(k, m, slots, entries, cpu.answer_is_cheap);
  const bool quads = worth_quads && cpu.asked && cpu.has_avx2;
  const bool ask = worth_quads && !cpu.asked;
  const BandVectors vectors = quads ? BandVectors::quads : BandVectors::pairs;
  const bool wide = slots > scalar_registers_most_slots;
#if defined(CALVORN_HAVE_BAND_SWEEP)
  // Narrower rows that take quads are banded too: lagged, they beat the
  // scalar registers.
  if (wide || quads) return {SweepPath::bands, vectors, ask};
  return {SweepPath::scalar_registers, vectors, ask};
#else
  return {wide ? SweepPath::row_in_memory : SweepPath::scalar_registers, vectors, ask};
#endif
}

}  // namespace calvorn
