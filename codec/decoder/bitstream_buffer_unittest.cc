/*
 * Runs the buffer and slice-group code against results worked out by hand. The buffer tests open a
 * decoder through OpenedDecoder and read the context's fields directly, checking sizes, write
 * positions and error codes after a call. Unescape feeds a single SEI unit through
 * DecodeBitstreamBuffer and reads the unescaped bytes back from the raw buffer. The slice-group
 * test needs no decoder: it takes one SFmo through building, rebuilding, refusal and release with
 * its own allocator, whose usage must end at zero.
 */
#include "codec/decoder/bitstream_buffer.h"

#include <string.h>

#include <vector>

#include "codec/decoder/nal_unit_list.h"
#include "codec/decoder/test_decoder.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::OpenedDecoder;

// The inputs sit on both sides of two thresholds: the limit of 7077888 bytes and a third of the
// initial 3145728, which is 1048576.
TEST(BitstreamBufferTest, AccessUnitLimitAndRawBufferGrowth) {
  struct Case {
    int32_t input;
    int32_t result;
    int32_t raw_size;
  } cases[] = {
      {7077889, 2, 3145728},
      {7077888, 0, 21233664},
      {1048577, 0, 6291456},  // twice the old size beats three inputs
      {1048576, 0, 3145728},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh decoder, since a buffer grown by one case would hide the growth of
    // the next.
    OpenedDecoder dec;
    SDecoderContext* ctx = dec.ctx();
    memset(ctx->sRawData.pHead, 0x5a, 64);
    ctx->sRawData.pCur = ctx->sRawData.pHead + 40;
    EXPECT_EQ(CheckAccessUnitSize(ctx, c.input), c.result) << c.input;
    EXPECT_EQ(ctx->iRawBufferSize, c.raw_size) << c.input;
    EXPECT_EQ(ctx->sRawData.pLimit - ctx->sRawData.pHead, c.raw_size);
    // Growth keeps the content and the write position.
    EXPECT_EQ(ctx->sRawData.pHead[63], 0x5a);
    EXPECT_EQ(ctx->sRawData.pCur - ctx->sRawData.pHead, 40);
    EXPECT_EQ(ctx->iErrorCode, c.result == 2 ? DecodeStatusBitstreamError : 0);
    if (c.result == 2) {
      EXPECT_TRUE(dec.trace().Has("Warning:Max AU size exceeded. Allowed size = 7077888, current size = 7077889"));
    }
  }
}

// Growth by doubling stops at three of the largest access units.
TEST(BitstreamBufferTest, RawBufferGrownInStepsStopsAtThreeLargestUnits) {
  OpenedDecoder dec;
  SDecoderContext* ctx = dec.ctx();
  // Each input but the last is one byte more than a third of the buffer at that point. The third
  // step would double 12582912 to 25165824 and is capped at 21233664; a third of that is exactly
  // 7077888, so the last step grows nothing.
  const int32_t steps[][2] = {{1048577, 6291456}, {2097153, 12582912}, {4194305, 21233664}, {7077888, 21233664}};
  for (const auto& step : steps) {
    EXPECT_EQ(0, CheckAccessUnitSize(ctx, step[0])) << step[0];
    EXPECT_EQ(step[1], ctx->iRawBufferSize) << step[0];
  }
}

// The bytes of one NAL unit after unescaping, or the decoding state when the
// input is refused. The unit is an SEI (type 6), which nothing else reads.
struct Unescaped {
  int32_t state;
  std::vector<uint8_t> bytes;
};

// Sends header byte 0x06 and the payload as one unit through a new decoder, so no error code or
// write position carries over between calls.
Unescaped Unescape(const std::vector<uint8_t>& payload) {
  OpenedDecoder dec;
  SDecoderContext* ctx = dec.ctx();
  std::vector<uint8_t> input = {0, 0, 1, 0x06};
  input.insert(input.end(), payload.begin(), payload.end());
  unsigned char* dst[3] = {};
  SWelsDecBufferInfo info = {};
  uint8_t* start = ctx->sRawData.pCur;
  Unescaped out;
  out.state = DecodeBitstreamBuffer(ctx, input.data(), static_cast<int32_t>(input.size()), dst, &info);
  const int32_t len = static_cast<int32_t>(ctx->sRawData.pCur - start) - 4;  // four zero bytes follow a unit
  // The range starts behind the header byte. For a payload of 0x11 0 0 3 1 0x22 the write position
  // moves 10 bytes, len is 6 and five bytes are returned.
  if (out.state == 0 && len > 1) out.bytes.assign(start + 1, start + len);
  return out;
}

// A 3 after two zeros is dropped when 0, 1 or the end of the unit follows it. A 4 in that place
// refuses the input, as does a 2 right after two zeros.
TEST(BitstreamBufferTest, EmulationPreventionAndForbiddenPatterns) {
  struct Case {
    std::vector<uint8_t> in;
    int32_t state;
    std::vector<uint8_t> out;
  } cases[] = {
      {{0x11, 0, 0, 3, 1, 0x22}, 0, {0x11, 0, 0, 1, 0x22}},
      {{0x11, 0, 0, 3, 0, 0x22}, 0, {0x11, 0, 0, 0, 0x22}},
      {{0x11, 0, 0, 3}, 0, {0x11, 0, 0}},
      {{0x11, 0, 0, 3, 4}, DecodeStatusBitstreamError, {}},
      {{0x11, 0, 0, 2, 0x22}, DecodeStatusBitstreamError, {}},
      {{0x11, 0, 0, 0, 0x22, 0, 0, 3, 1}, DecodeStatusBitstreamError, {}},
  };
  for (const Case& c : cases) {
    const Unescaped got = Unescape(c.in);
    EXPECT_EQ(got.state, c.state);
    if (c.state == 0) EXPECT_EQ(got.bytes, c.out);
  }
  OpenedDecoder dec;
  unsigned char* dst[3] = {};
  SWelsDecBufferInfo info = {};
  const uint8_t no_start[] = {1, 2, 3, 4};
  EXPECT_EQ(DecodeBitstreamBuffer(dec.ctx(), no_start, 4, dst, &info), 4);
  EXPECT_EQ(dec.ctx()->iErrorCode, DecodeStatusBitstreamError);
}

TEST(BitstreamBufferTest, UnitAtTheEndOfTheRingLeavesZeroedTailRoom) {
  OpenedDecoder dec;
  SDecoderContext* ctx = dec.ctx();
  // The write position as close to the limit as the ring lets an input go.
  const std::vector<uint8_t> input = {0, 0, 1, 0x06, 0x05, 0x01, 0x80};
  const int32_t len = static_cast<int32_t>(input.size());
  // This is 11 bytes before the limit: the unit takes 4 and its zeros 4, which leaves the write
  // position 3 bytes short of it.
  ctx->sRawData.pCur = ctx->sRawData.pLimit - (len + 4);
  unsigned char* dst[3] = {};
  SWelsDecBufferInfo info = {};
  EXPECT_EQ(DecodeBitstreamBuffer(ctx, input.data(), len, dst, &info), 0);
  EXPECT_EQ(ctx->sRawData.pCur, ctx->sRawData.pLimit - 3);  // written there, not restarted
  // A reader looking 16 bytes past the limit sees zeros.
  for (int i = 0; i < kRawBufferTailRoom; ++i) EXPECT_EQ(ctx->sRawData.pLimit[i], 0) << i;
  // One byte closer and the unit starts again at the head.
  ctx->sRawData.pCur = ctx->sRawData.pLimit - (len + 3);
  EXPECT_EQ(DecodeBitstreamBuffer(ctx, input.data(), len, dst, &info), 0);
  EXPECT_EQ(ctx->sRawData.pCur, ctx->sRawData.pHead + (len - 3) + 4);
}

TEST(SliceGroupMapTest, DispersedAndInterleavedMapsAndUnbuiltTypes) {
  CMemoryAlign memory(16);
  SSps sps = {};
  sps.iMbWidth = 11;
  sps.iMbHeight = 9;
  SPps pps = {};
  pps.uiNumSliceGroups = 2;
  pps.uiSliceGroupMapType = 1;
  SFmo fmo = {};
  fmo.iMapType = -1;
  int32_t active = 0;
  ASSERT_EQ(FmoParamUpdate(&fmo, &sps, &pps, &active, &memory), 0);
  EXPECT_EQ(active, 1);
  // With two groups the map is a checkerboard, (column + row) % 2. The picture has 99 macroblocks,
  // so 98 is the last and 99 is outside.
  EXPECT_EQ(SliceGroupOfMb(&fmo, 0), 0);
  EXPECT_EQ(SliceGroupOfMb(&fmo, 1), 1);
  EXPECT_EQ(SliceGroupOfMb(&fmo, 11), 1);  // row 1, column 0
  EXPECT_EQ(SliceGroupOfMb(&fmo, 99), -1);
  EXPECT_EQ(NextMbInSliceGroup(&fmo, 0), 2);
  EXPECT_EQ(NextMbInSliceGroup(&fmo, 98), -1);
  // A new picture size with the same type and groups is laid out again.
  sps.iMbWidth = 10;
  ASSERT_EQ(FmoParamUpdate(&fmo, &sps, &pps, &active, &memory), 0);
  // At width 10 this is row 1, column 0, hence group 1. In the old layout, 11 wide, it was row 0,
  // column 10, in group 0.
  EXPECT_EQ(SliceGroupOfMb(&fmo, 10), 1);
  EXPECT_EQ(active, 1);
  pps.uiSliceGroupMapType = 0;
  pps.uiRunLength[0] = 3;
  pps.uiRunLength[1] = 2;
  ASSERT_EQ(FmoParamUpdate(&fmo, &sps, &pps, &active, &memory), 0);
  const int32_t expected[] = {0, 0, 0, 1, 1, 0, 0, 0, 1, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(SliceGroupOfMb(&fmo, i), expected[i]) << i;
  // Each refused build has already replaced the map. The slot stays active, so the release below
  // still finds and frees it.
  for (uint32_t type = 2; type <= 6; ++type) {
    pps.uiSliceGroupMapType = type;
    EXPECT_EQ(FmoParamUpdate(&fmo, &sps, &pps, &active, &memory), 1) << type;
  }
  pps.uiSliceGroupMapType = 7;
  EXPECT_EQ(FmoParamUpdate(&fmo, &sps, &pps, &active, &memory), kFmoMapTypeUnsupported);
  ReleaseSliceGroupMaps(&fmo, 1, &active, &memory);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(memory.GetMemoryUsage(), 0u);
}

// Parsing only, each slice is kept as the parser output emits it.
TEST(BitstreamBufferTest, ParseOnlySliceCopiesTakeALongStartCodeAndLoseTrailingZeros) {
  struct Case {
    const char* name;
    int32_t type;
    uint8_t idr_flag;
    std::vector<uint8_t> received;
    std::vector<uint8_t> kept;
  } cases[] = {
      {"short start code", 1, 0, {0, 0, 1, 0x41, 0x9a, 0x00, 0x03, 0x01}, {0, 0, 0, 1, 0x41, 0x9a, 0x00, 0x03, 0x01}},
      {"zero of the next long start code", 5, 0, {0, 0, 1, 0x65, 0x88, 0x80, 0x00}, {0, 0, 0, 1, 0x65, 0x88, 0x80}},
      {"several trailing zeros", 1, 0, {0, 0, 1, 0x21, 0xe0, 0, 0, 0}, {0, 0, 0, 1, 0x21, 0xe0}},
      {"extension slice, IDR", 20, 1, {0, 0, 1, 0x74, 0xc0, 0x80, 0x00, 0x88, 0x84, 0}, {0, 0, 0, 1, 0x65, 0x88, 0x84}},
      {"extension slice, not IDR", 20, 0, {0, 0, 1, 0x34, 0x80, 0x80, 0x00, 0x9a}, {0, 0, 0, 1, 0x21, 0x9a}},
  };
  SDecodingParam param = OpenedDecoder::DefaultParam();
  // Has to be set before the decoder opens, as sSavedData is allocated at initialisation and only
  // when parsing.
  param.bParseOnly = true;
  OpenedDecoder dec(param);
  SDecoderContext* ctx = dec.ctx();
  for (const Case& c : cases) {
    PNalUnit unit = NextNalUnit(&ctx->pAccessUnitList, ctx->pAllocator);
    ASSERT_NE(unit, nullptr);
    // SaveSliceBytes works on the list's last record, so type and IDR flag are filled in by hand.
    // For the extension slices, 0x74 (nal_ref_idc 3, type 20) becomes 0x65 with the IDR flag, and
    // 0x34 (nal_ref_idc 1, type 20) becomes 0x21 without it.
    unit->sNalHeaderExt.sNalUnitHeader.eNalUnitType = c.type;
    unit->sNalHeaderExt.bIdrFlag = c.idr_flag;
    SaveSliceBytes(ctx, c.received.data(), static_cast<int32_t>(c.received.size()));
    const uint8_t* kept = ctx->sSavedData.pHead + unit->iStartPos;
    EXPECT_EQ(std::vector<uint8_t>(kept, kept + unit->iNalLength), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace wels
