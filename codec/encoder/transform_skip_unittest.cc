#include "codec/encoder/transform_skip.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <random>
#include <vector>

#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/cabac_mb_syntax.h"
#include "codec/encoder/entropy_hooks.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

constexpr size_t kBufferBytes = 1 << 14;

// A slice whose coder stands somewhere inside a P slice's data.
struct SCodingSlice {
  std::unique_ptr<SSlice> slice{new SSlice()};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kBufferBytes, 0);

  explicit SCodingSlice(uint32_t seed) {
    SCabacEncEngine* engine = &slice->sCabacCtx;
    CabacEngineReset(engine, buffer.data(), buffer.data() + buffer.size());
    CabacLoadContexts(&CabacSharedInitTable(), engine, false, 0, 30);
    std::mt19937 random(seed);
    for (int i = 0; i < 3000; ++i) CabacCodeDecision(engine, static_cast<int32_t>(random() % 460), random() & 1);
  }
  void Code(const int16_t* levels, bool transform_skip, int32_t cbf_increment) {
    CabacEngineCoder coder(&slice->sCabacCtx);
    if (transform_skip)
      cabac_syntax::TransformSkipBlock(&coder, levels, cbf_increment);
    else
      cabac_syntax::ResidualBlock(&coder, levels, cabac_syntax::kLuma4x4, cbf_increment, true);
  }
  std::vector<uint8_t> Finish() {
    CabacFinishSlice(&slice->sCabacCtx);
    return std::vector<uint8_t>(buffer.data(), slice->sCabacCtx.pBufCur);
  }
};

// Blocks of levels in scan order: small and large magnitudes (the
// transform-skip escape from 15 on), both signs, sparse and dense.
std::vector<std::vector<int16_t>> Blocks() {
  std::vector<std::vector<int16_t>> blocks = {
      std::vector<int16_t>(16, 0),
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {-40, 17, 0, 3, -1, 0, 0, 15, 0, 0, 2, 0, -14, 0, 0, 0},
  };
  std::mt19937 random(7);
  for (int b = 0; b < 20; ++b) {
    std::vector<int16_t> levels(16, 0);
    for (int16_t& l : levels) {
      if (random() % 3 != 0) continue;
      l = static_cast<int16_t>(static_cast<int32_t>(random() % 41) - 20);
    }
    blocks.push_back(levels);
  }
  return blocks;
}

// Measuring a block costs the coder nothing: coding the block afterwards
// takes exactly the measured bits, and the slice's bytes are those of a
// coder that never measured.
TEST(TransformSkipTest, MeasuredBitsAreTheBlocksAndTheCoderIsLeftAsItWas) {
  uint32_t seed = 1;
  for (const std::vector<int16_t>& levels : Blocks()) {
    for (bool transform_skip : {false, true}) {
      for (int32_t cbf_increment = 0; cbf_increment < 4; ++cbf_increment) {
        SCodingSlice measured(seed), plain(seed);
        ++seed;
        const int32_t bits = MeasureLuma4x4Bits(measured.slice.get(), levels.data(), transform_skip, cbf_increment);
        const SCabacEngineState& after = measured.slice->sCabacCtx;
        const SCabacEngineState& before = plain.slice->sCabacCtx;
        EXPECT_EQ(before.uiLow, after.uiLow);
        EXPECT_EQ(before.uiRange, after.uiRange);
        EXPECT_EQ(0, memcmp(before.uiStates, after.uiStates, sizeof before.uiStates));
        EXPECT_EQ(before.pBufCur - before.pBufStart, after.pBufCur - after.pBufStart);
        EXPECT_FALSE(measured.slice->sCabacCtx.bEstimation);

        const int32_t start = CabacGetBsPosition(measured.slice.get());
        measured.Code(levels.data(), transform_skip, cbf_increment);
        EXPECT_EQ(bits, CabacGetBsPosition(measured.slice.get()) - start) << "skip " << transform_skip;
        plain.Code(levels.data(), transform_skip, cbf_increment);
        EXPECT_EQ(plain.Finish(), measured.Finish());
      }
    }
  }
}

// A carry out of the coder's register adds one to bytes already written:
// where coding a block carries, measuring it first leaves those bytes as
// they were.
TEST(TransformSkipTest, MeasuringThroughACarryLeavesTheWrittenBytesAlone) {
  // Sixteen levels past the escape: hundreds of bits, several byte writes.
  const int16_t levels[16] = {31, -29, 40, -17, 22, 35, -26, 18, -44, 27, 19, -33, 24, -21, 38, 16};
  int carries = 0;
  for (uint32_t seed = 1; seed <= 5000; ++seed) {
    for (bool transform_skip : {false, true}) {
      SCodingSlice probe(seed);
      const uint8_t* start = probe.buffer.data();
      const std::vector<uint8_t> written(start, static_cast<const uint8_t*>(probe.slice->sCabacCtx.pBufCur));
      probe.Code(levels, transform_skip, 0);
      if (memcmp(written.data(), start, written.size()) == 0) continue;
      ++carries;
      SCodingSlice measured(seed);
      MeasureLuma4x4Bits(measured.slice.get(), levels, transform_skip, 0);
      EXPECT_EQ(0, memcmp(written.data(), measured.buffer.data(), written.size())) << "seed " << seed;
    }
  }
  EXPECT_GT(carries, 0);
  printf("%d of 10000 codings carried into the written bytes\n", carries);
}

}  // namespace
}  // namespace wels
