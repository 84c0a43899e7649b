#ifndef CODEC_ENCODER_RUN_COST_H_
#define CODEC_ENCODER_RUN_COST_H_

// The run costs of nearly empty blocks: each non-zero level costs by the
// zero run below it (down to the next non-zero level, or to index 0).

#include <stdint.h>

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

// Cost by zero run r, for 4x4 blocks (r = 0..15) and 8x8 blocks (0..63).
constexpr int32_t kRunCost4x4[16] = {3, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t RunCost8x8(int r) { return r < 4 ? 3 : (r < 12 ? 2 : (r < 24 ? 1 : 0)); }
struct RunCost8x8Table {
  int32_t cost[64];
  constexpr RunCost8x8Table() : cost() {
    for (int r = 0; r < 64; ++r)
      cost[r] = RunCost8x8(r);
  }
  constexpr int32_t operator[](int r) const { return cost[r]; }
};
constexpr RunCost8x8Table kRunCost8x8;

// The cost of the non-zero positions set in `mask`, the lowest `count` bits.
template <typename Mask, typename Table>
constexpr int32_t RunCostOfMask(Mask mask, int count, const Table& table) {
  int32_t cost = 0;
  int run = 0;
  for (int i = 0; i < count; ++i) {
    if ((mask >> i) & 1) {
      cost += table[run];
      run = 0;
    } else {
      ++run;
    }
  }
  return cost;
}

// The 8x8 cost of the levels in `mask`, or 9 as soon as the sum reaches 6:
// the SIMD forms' answer, equal to the full sum for "is the cost above 5".
inline int32_t RunCost8x8StoppingAtSix(uint64_t mask) {
  int32_t cost = 0;
  int previous = -1;
  for (uint64_t rest = mask; rest != 0; rest &= rest - 1) {
    const int p = __builtin_ctzll(rest);
    cost += kRunCost8x8[p - previous - 1];
    if (cost >= 6)
      return 9;
    previous = p;
  }
  return cost;
}

}  // namespace
}  // namespace wels

#endif  // CODEC_ENCODER_RUN_COST_H_
