// The lane types a band's vectors can have. AVX-512 octets and AVX2 quads
// where the processor has them, pairs (SSE2 on x86-64, NEON on arm64)
// everywhere else; and, for the kernel check alone, quads and octets in the
// compiler's portable vectors, so that their logic runs on every processor.
// Every type gives the same bits.
#ifndef CALVORN_LANE_TYPE_H
#define CALVORN_LANE_TYPE_H

#include "visibility.h"

namespace calvorn {

enum class LaneType { pairs, quads, octets, portable_quads, portable_octets };

// Every lane type, the widest first, as the plan tries them.
constexpr LaneType lane_types_widest_first[] = {LaneType::octets, LaneType::portable_octets,
                                                LaneType::quads, LaneType::portable_quads,
                                                LaneType::pairs};

CALVORN_INTERNAL constexpr int lanes_of(LaneType type) {
  return type == LaneType::octets || type == LaneType::portable_octets ? 8
         : type == LaneType::quads || type == LaneType::portable_quads ? 4
                                                                        : 2;
}

}  // namespace calvorn

#endif
