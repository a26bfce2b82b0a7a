// The lane types a band's vectors can have, in order of width, so that the
// widest a call allows is a bound: pairs forces pairs, quads allows quads
// and pairs, octets every type. AVX-512 octets and AVX2 quads where the
// processor has them, pairs (SSE2 on x86-64, NEON on arm64) everywhere else;
// every type gives the same bits.
#ifndef CALVORN_LANE_TYPE_H
#define CALVORN_LANE_TYPE_H

#include "visibility.h"

namespace calvorn {

enum class LaneType { pairs, quads, octets };

// Every lane type, the widest first, as the plan tries them.
constexpr LaneType lane_types_widest_first[] = {LaneType::octets, LaneType::quads,
                                                LaneType::pairs};

CALVORN_INTERNAL constexpr int lanes_of(LaneType type) {
  return type == LaneType::octets ? 8 : type == LaneType::quads ? 4 : 2;
}

}  // namespace calvorn

#endif
