#ifndef CODEC_ENCODER_TRELLIS_BODY_H_
#define CODEC_ENCODER_TRELLIS_BODY_H_

// The CABAC trellis over a block's levels, written once for all forms: a
// form supplies `Totals`, which adds distortion and weighted rate to the
// scores of the eight nodes (score + dist + ((rate * lambda2) >> 4), 64-bit
// wrapping), and gets the same levels as every other form.
//
// Nodes by the levels coded so far (from the highest scan index down):
// 0 none; 1, 2, 3 only ones (1, 2, 3 or more); 4, 5, 6, 7 some level above
// one (1, 2, 3, 4 or more levels). Each keeps the score of its best path,
// that path as a list in a shared tree, and its own copies of the two
// contexts a path codes in more than once: the first bin's (increment 4 at
// node 3, 0 at nodes 4..7) and the remaining bins' (increment 9, node 7).

#include <stdint.h>
#include <string.h>

#include "codec/encoder/cabac_bin_costs.h"

namespace wels {
namespace trellis {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

constexpr LevelPrefixCosts kLevelPrefix;
constexpr uint64_t kUnreached = ~uint64_t{0};
constexpr int kNodes = 8;
constexpr int kTreeSize = 1024;

// What differs between the 4x4, 8x8 and DC kernels.
struct BlockShape {
  int start;             // lowest scan index
  int highest;           // the block's highest scan index: no flags there
  bool dc;               // dequantisation doubled, weight 256
  bool round_first;      // 4x4 from index 0: rounding out of node 0 at index 0
  bool zero_on_drop;     // 4x4: an emptied block clears its levels
  const uint8_t* sig_ctx;   // scan index -> significance context (null: itself)
  const uint8_t* last_ctx;  // scan index -> last context (null: itself)
  const uint16_t* weight;   // distortion weight by position (null: 256)
};

struct Inputs {
  const int32_t* unquant;
  const uint8_t* scan;
  uint32_t lambda2;
  int32_t last;
  const int16_t* orig;
  const int16_t* quant;
  int16_t* dct;
  const uint8_t* sig_states;
  const uint8_t* last_states;
  const uint8_t* level_0_7;
  const uint8_t* level_8_9;
};

struct Node {
  uint64_t score;
  uint16_t list;  // newest entry in the tree, 0: the empty list
  uint8_t first;  // the node's own first-bin context state
  uint8_t rem;    // the node's own remaining-bins context state
};

inline uint8_t LevelState(const Inputs& in, int increment) {
  return increment < 8 ? in.level_0_7[increment] : in.level_8_9[increment - 8];
}

inline uint64_t Distortion(const BlockShape& shape, const Inputs& in, int pos, int32_t level, bool rounded) {
  const int64_t factor = shape.dc ? 2 * static_cast<int64_t>(in.unquant[0]) : in.unquant[pos];
  int64_t value = (level * factor + 128) >> 8;
  if (rounded)
    value = (value + 8 - (in.orig[pos] < 0 ? 1 : 0)) & ~int64_t{15};
  const int64_t magnitude = in.orig[pos] < 0 ? -static_cast<int64_t>(in.orig[pos]) : in.orig[pos];
  const int64_t d = value - magnitude;
  const uint64_t d_abs = static_cast<uint64_t>(d < 0 ? -d : d);
  return d_abs * d_abs * (shape.weight ? shape.weight[pos] : 256u);
}

// The exp-Golomb suffix of magnitudes 15 and above, in 1/256 bit.
inline uint32_t SuffixCost(int32_t level) {
  if (level < 15)
    return 0;
  int log2 = 0;
  while ((level - 14) >> (log2 + 1))
    ++log2;
  return static_cast<uint32_t>(2 * log2 + 1) * 256;
}

// The first-bin and remaining-bins context states a level coded from node k uses.
inline uint8_t FirstBinState(const Inputs& in, const Node& node, int k) {
  return k < 3 ? LevelState(in, k + 1) : node.first;
}
inline uint8_t RemainingBinsState(const Inputs& in, const Node& node, int k) {
  return k < 4 ? LevelState(in, 5) : k < 7 ? LevelState(in, k + 2) : node.rem;
}

inline int TargetNode(int k, int32_t level) {
  if (level == 0)
    return k;
  if (level == 1)
    return k < 3 ? k + 1 : k;
  return k < 4 ? 4 : (k < 7 ? k + 1 : 7);
}

// The levels of the best path into in.dct (see the kernels' interface);
// `best_score`, when given, receives that path's score.
template <typename Form>
int32_t Run(const BlockShape& shape, const Inputs& in, uint64_t* best_score = nullptr) {
  Node node[kNodes];
  for (Node& n : node)
    n = {kUnreached, 0, 0, 0};
  node[0].score = 0;
  uint32_t tree[kTreeSize];
  tree[0] = 0;
  int used = 1;
  auto append = [&tree, &used](uint16_t list, int32_t level) {
    tree[used] = static_cast<uint32_t>(level) << 16 | list;
    return static_cast<uint16_t>(used++);
  };
  for (int i = in.last; i >= shape.start; --i) {
    const int pos = in.scan[i];
    uint32_t zero_flag = 0, next_flags = 0, last_flags = 0;
    if (i != shape.highest) {
      const uint8_t sig = in.sig_states[shape.sig_ctx ? shape.sig_ctx[i] : i];
      const uint8_t last = in.last_states[shape.last_ctx ? shape.last_ctx[i] : i];
      zero_flag = BinCost(sig, 0);
      next_flags = BinCost(last, 0) + BinCost(sig, 1);
      last_flags = BinCost(last, 1) + BinCost(sig, 1);
    }
    const int32_t q = in.quant[i] < 0 ? -in.quant[i] : in.quant[i];
    if (q == 0) {
      // Above the last coded level (node 0) nothing is coded.
      const uint64_t rate = (static_cast<uint64_t>(zero_flag) * in.lambda2) >> 4;
      for (int k = 1; k < kNodes; ++k)
        if (node[k].score != kUnreached) {
          node[k].score += rate;
          node[k].list = append(node[k].list, 0);
        }
      continue;
    }
    Node next[kNodes];
    int from[kNodes];
    int32_t chosen[kNodes];
    for (Node& n : next)
      n = {kUnreached, 0, 0, 0};
    const int32_t candidates[2] = {q == 1 ? 0 : q - 1, q};
    for (const int32_t level : candidates) {
      uint64_t score[kNodes], dist[kNodes], total[kNodes];
      uint32_t rate[kNodes];
      const uint64_t plain = Distortion(shape, in, pos, level, false);
      for (int k = 0; k < kNodes; ++k) {
        score[k] = node[k].score;
        dist[k] = k == 0 && shape.round_first && i == 0 ? Distortion(shape, in, pos, level, true) : plain;
        if (level == 0 || score[k] == kUnreached) {
          rate[k] = k == 0 ? 0 : zero_flag;
          continue;
        }
        const uint8_t first = FirstBinState(in, node[k], k);
        uint32_t bits = k == 0 ? last_flags : next_flags;
        if (level == 1)
          bits += BinCost(first, 0) + 256;
        else
          bits += BinCost(first, 1) + kLevelPrefix.cost[level < 15 ? level : 15][RemainingBinsState(in, node[k], k)] +
                  SuffixCost(level);
        rate[k] = bits;
      }
      Form::Totals(score, rate, dist, in.lambda2, total);
      for (int k = 0; k < kNodes; ++k) {
        if (node[k].score == kUnreached)
          continue;
        const int t = TargetNode(k, level);
        if (total[k] < next[t].score) {
          next[t].score = total[k];
          from[t] = k;
          chosen[t] = level;
        }
      }
    }
    // The winners' lists and context copies, advanced by the bins they coded.
    for (int t = 0; t < kNodes; ++t) {
      if (next[t].score == kUnreached)
        continue;
      const int k = from[t];
      const int32_t level = chosen[t];
      const Node& old = node[k];
      next[t].first = old.first;
      next[t].rem = old.rem;
      next[t].list = k == 0 && level == 0 ? old.list : append(old.list, level);
      if (level == 0)
        continue;
      const uint8_t advanced = NextState(FirstBinState(in, old, k), level == 1 ? 0 : 1);
      if (t == 3)
        next[t].first = k == 3 ? advanced : LevelState(in, 4);
      else if (t >= 4)
        next[t].first = k >= 4 ? advanced : LevelState(in, 0);
      if (level >= 2 && t == 7)
        next[t].rem = k == 7 ? kLevelPrefix.state[level < 15 ? level : 15][old.rem] : LevelState(in, 9);
    }
    memcpy(node, next, sizeof node);
  }
  // The best node by score, the lower index on a tie; node 0 (every level
  // dropped) competes only while it lives.
  int best = -1;
  for (int k = node[0].score != kUnreached ? 0 : 1; k < kNodes; ++k)
    if (node[k].score != kUnreached && (best < 0 || node[k].score < node[best].score))
      best = k;
  if (best_score)
    *best_score = node[best].score;
  if (best == 0) {
    if (shape.zero_on_drop)
      memset(in.dct, 0, 16 * sizeof(int16_t));
    return 0;
  }
  // The list runs from the lowest scan index up; past its end the levels are 0.
  uint16_t entry = node[best].list;
  for (int i = shape.start; i <= in.last; ++i) {
    const int32_t magnitude = entry != 0 ? static_cast<int32_t>(tree[entry] >> 16) : 0;
    if (entry != 0)
      entry = static_cast<uint16_t>(tree[entry] & 0xffff);
    int16_t& d = in.dct[in.scan[i]];
    d = static_cast<int16_t>(d < 0 ? -magnitude : magnitude);
  }
  return 1;
}

// Distortion weights by position: 4x4 blocks row-major, 8x8 blocks
// column-major (the pattern is symmetric), both repeating with period 2 or 4.
struct Weights {
  uint16_t w4x4[16];
  uint16_t w8x8[64];
  constexpr Weights() : w4x4(), w8x8() {
    constexpr uint16_t k4[2][2] = {{800, 320}, {320, 128}};
    constexpr uint16_t k8[4][4] = {{256, 227, 410, 227}, {227, 201, 363, 201}, {410, 363, 656, 363}, {227, 201, 363, 201}};
    for (int i = 0; i < 16; ++i)
      w4x4[i] = k4[(i / 4) % 2][i % 2];
    for (int i = 0; i < 64; ++i)
      w8x8[i] = k8[(i / 8) % 4][i % 4];
  }
};
constexpr Weights kWeights;

// The 8x8 significance contexts by scan index, frame-coded then field-coded
// (offset 63), and the last contexts; from the standard's table.
struct Contexts8x8 {
  uint8_t sig[126];
  uint8_t last[63];
  constexpr Contexts8x8() : sig(), last() {
    for (int i = 0; i < 63; ++i) {
      sig[i] = g_kuiCabacSigLast8x8CtxInc[i][0];
      sig[63 + i] = g_kuiCabacSigLast8x8CtxInc[i][1];
      last[i] = g_kuiCabacSigLast8x8CtxInc[i][2];
    }
  }
};
constexpr Contexts8x8 kContexts8x8;

inline BlockShape Shape4x4(int32_t start) {
  return {start, 15, false, start == 0, true, nullptr, nullptr, kWeights.w4x4};
}
inline BlockShape Shape8x8(int32_t sig_offset) {
  return {0, 63, false, false, false, kContexts8x8.sig + sig_offset, kContexts8x8.last, kWeights.w8x8};
}
inline BlockShape ShapeDc(int32_t highest) { return {0, highest, true, false, false, nullptr, nullptr, nullptr}; }

// The scores in plain integers.
struct PortableTotals {
  static void Totals(const uint64_t score[8], const uint32_t rate[8], const uint64_t dist[8], uint32_t lambda2,
                     uint64_t total[8]) {
    for (int k = 0; k < 8; ++k)
      total[k] = score[k] + dist[k] + ((static_cast<uint64_t>(rate[k]) * lambda2) >> 4);
  }
};

// The three kernels over one form's totals.
template <typename Form>
int32_t Quant4x4(const int32_t* unquant, const uint8_t* scan, uint32_t lambda2, int32_t last, const int16_t* orig,
                 const int16_t* quant, int16_t* dct, const uint8_t* sig, const uint8_t* last_states,
                 const uint8_t* level_0_7, const uint8_t* level_8_9, int32_t start) {
  return Run<Form>(Shape4x4(start), {unquant, scan, lambda2, last, orig, quant, dct, sig, last_states, level_0_7, level_8_9});
}

template <typename Form>
int32_t Quant8x8(const int32_t* unquant, const uint8_t* scan, uint32_t lambda2, int32_t last, const int16_t* orig,
                 const int16_t* quant, int16_t* dct, const uint8_t* sig, const uint8_t* last_states,
                 const uint8_t* level_0_7, const uint8_t* level_8_9, int32_t sig_offset) {
  return Run<Form>(Shape8x8(sig_offset), {unquant, scan, lambda2, last, orig, quant, dct, sig, last_states, level_0_7, level_8_9});
}

template <typename Form>
int32_t QuantDc(const int32_t* unquant, const uint8_t* scan, uint32_t lambda2, int32_t last, const int16_t* orig,
                const int16_t* quant, int16_t* dct, const uint8_t* sig, const uint8_t* last_states,
                const uint8_t* level_0_7, const uint8_t* level_8_9, int32_t highest) {
  return Run<Form>(ShapeDc(highest), {unquant, scan, lambda2, last, orig, quant, dct, sig, last_states, level_0_7, level_8_9});
}

}  // namespace
}  // namespace trellis
}  // namespace wels

// Defines the three kernels of one form, and its totals step, from its totals.
#define WELS_DEFINE_TRELLIS_FORMS(suffix, Form)                                                                   \
  int32_t WelsTrellisQuant4x4_##suffix(const int32_t* unquant, const uint8_t* scan, uint32_t lambda2, int32_t last, \
                                       const int16_t* orig, const int16_t* quant, int16_t* dct, const uint8_t* sig, \
                                       const uint8_t* last_states, const uint8_t* level_0_7,                       \
                                       const uint8_t* level_8_9, int32_t start) {                                  \
    return trellis::Quant4x4<Form>(unquant, scan, lambda2, last, orig, quant, dct, sig, last_states, level_0_7,    \
                                   level_8_9, start);                                                              \
  }                                                                                                                \
  int32_t WelsTrellisQuant8x8_##suffix(const int32_t* unquant, const uint8_t* scan, uint32_t lambda2, int32_t last, \
                                       const int16_t* orig, const int16_t* quant, int16_t* dct, const uint8_t* sig, \
                                       const uint8_t* last_states, const uint8_t* level_0_7,                       \
                                       const uint8_t* level_8_9, int32_t sig_offset) {                             \
    return trellis::Quant8x8<Form>(unquant, scan, lambda2, last, orig, quant, dct, sig, last_states, level_0_7,    \
                                   level_8_9, sig_offset);                                                         \
  }                                                                                                                \
  int32_t WelsTrellisQuantDc_##suffix(const int32_t* unquant, const uint8_t* scan, uint32_t lambda2, int32_t last,  \
                                      const int16_t* orig, const int16_t* quant, int16_t* dct, const uint8_t* sig,  \
                                      const uint8_t* last_states, const uint8_t* level_0_7,                        \
                                      const uint8_t* level_8_9, int32_t highest) {                                 \
    return trellis::QuantDc<Form>(unquant, scan, lambda2, last, orig, quant, dct, sig, last_states, level_0_7,     \
                                  level_8_9, highest);                                                             \
  }                                                                                                                \
  void WelsTrellisTotals_##suffix(const uint64_t* score, const uint32_t* rate, const uint64_t* dist,               \
                                  uint32_t lambda2, uint64_t* total) {                                             \
    Form::Totals(score, rate, dist, lambda2, total);                                                               \
  }

#endif  // CODEC_ENCODER_TRELLIS_BODY_H_
