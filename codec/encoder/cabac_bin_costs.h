#ifndef CODEC_ENCODER_CABAC_BIN_COSTS_H_
#define CODEC_ENCODER_CABAC_BIN_COSTS_H_

// What coding one CABAC bin costs, in 1/256 bit, and the context state it
// leaves. A state byte s is ((63 - pStateIdx) << 1) | valMPS; coding a 0 in
// state s costs BinCost(s, 0) = E[s], coding a 1 E[s ^ 1]. Built from the
// standard's state transitions (generated table) and the bin costs below.

#include <stdint.h>

#include "codec/common/h264_tables.h"

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

// (more probable, less probable symbol) by 63 - pStateIdx: -256 log2 p
// within 1, with pLPS = 0.5 a^pStateIdx and a = (0.01875 / 0.5)^(1 / 63).
constexpr uint16_t kMpsLpsCost[64][2] = {
    {7, 1469}, {7, 1449}, {8, 1430}, {8, 1411},
    {9, 1392}, {9, 1372}, {10, 1353}, {10, 1334},
    {11, 1315}, {11, 1295}, {12, 1276}, {12, 1257},
    {13, 1238}, {14, 1218}, {15, 1199}, {15, 1180},
    {16, 1161}, {17, 1141}, {18, 1122}, {19, 1103},
    {20, 1084}, {21, 1064}, {22, 1045}, {24, 1026},
    {25, 1007}, {26, 987}, {28, 968}, {29, 949},
    {31, 930}, {33, 910}, {35, 891}, {37, 872},
    {39, 853}, {41, 833}, {43, 814}, {46, 795},
    {48, 776}, {51, 756}, {54, 737}, {57, 718},
    {60, 699}, {64, 679}, {68, 660}, {72, 641},
    {76, 622}, {80, 602}, {85, 583}, {90, 564},
    {96, 545}, {102, 525}, {108, 506}, {115, 487},
    {122, 468}, {130, 448}, {139, 429}, {148, 410},
    {157, 391}, {168, 371}, {180, 352}, {192, 333},
    {206, 314}, {221, 295}, {238, 275}, {256, 256},
};

constexpr uint8_t StateByte(int p_state, int val_mps) { return static_cast<uint8_t>(((63 - p_state) << 1) | val_mps); }

// The cost of coding `bin` in state byte `state`.
constexpr uint16_t BinCost(uint8_t state, int bin) {
  const int s = state ^ bin;
  return kMpsLpsCost[s >> 1][s & 1];
}

// The state byte after coding `bin` in `state`: the standard's transitions,
// valMPS swapped after a less probable symbol in pStateIdx 0.
constexpr uint8_t NextState(uint8_t state, int bin) {
  const int p_state = 63 - (state >> 1), val_mps = state & 1;
  if (bin == val_mps)
    return StateByte(g_kuiCabacTransIdx[p_state][1], val_mps);
  return StateByte(g_kuiCabacTransIdx[p_state][0], p_state == 0 ? 1 - val_mps : val_mps);
}

// The bins of a level of magnitude L (2..14, 15 for 15 and above) after
// its first: the further prefix ones and, below 15, the terminating zero,
// all in one context from state s; plus the 256 of the sign. `cost` is
// their sum, `state` the context's state after them.
struct LevelPrefixCosts {
  uint16_t cost[16][128];
  uint8_t state[16][128];
  constexpr LevelPrefixCosts() : cost(), state() {
    for (int level = 2; level < 16; ++level)
      for (int s = 0; s < 128; ++s) {
        uint8_t st = static_cast<uint8_t>(s);
        int sum = 256;
        for (int one = 0; one < (level < 15 ? level - 2 : 13); ++one) {
          sum += BinCost(st, 1);
          st = NextState(st, 1);
        }
        if (level < 15) {
          sum += BinCost(st, 0);
          st = NextState(st, 0);
        }
        cost[level][s] = static_cast<uint16_t>(sum);
        state[level][s] = st;
      }
  }
};

}  // namespace
}  // namespace wels

#endif  // CODEC_ENCODER_CABAC_BIN_COSTS_H_
