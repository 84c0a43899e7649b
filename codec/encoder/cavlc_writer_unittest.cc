// The CAVLC writer: residual blocks bit by bit, the macroblock syntax
// choices, the room answer, the state hooks, and whole 64x48 pictures of
// random macroblock records that ffmpeg decodes without error and our decoder
// reads back.

#include "codec/encoder/entropy_hooks.h"

#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/decoder/test_bits.h"
#include "codec/encoder/cavlc_residual.h"
#include "codec/encoder/cavlc_test_support.h"
#include "codec/encoder/encoder_results.h"
#include "codec/test_support/decoded_pictures.h"

namespace wels {
namespace {

using wels_test::Bits;
using wels_test::Ue;
using wels_test::BitText;
using wels_test::CavlcMbWriter;

// One residual block with its expected code. `nc` is the neighbour count that selects the
// coeff_token table, -1 for chroma DC. `bits` is compared only when `result` is 0.
struct BlockCase {
  const char* name;
  std::vector<int16_t> levels;  // scan order, the rest zero
  int32_t max_coeffs, nc;
  std::string bits;
  int32_t result;
};

TEST(WelsWriteBlockResidualCavlc, CodesOfTheStandard) {
  // Reading back from the last coefficient, the signs of 1, -1, -1 are 011, level 1 is 1 and level
  // 3 is 0010. Three zeros among five coefficients give 111, and the runs 1, 0, 0, 1 give 10, 1,
  // 1, 01. The tail does not depend on nC, so the four cases that use it differ in coeff_token
  // alone.
  const std::string example_tail = "01110010111101101";  // signs, levels, total_zeros, runs
  const std::vector<int16_t> example = {0, 3, 0, 1, -1, -1, 0, 1};  // the block 0 3 -1 0 / 0 -1 1 0 / 1 0 0 0 / 0 scanned
  // More than ten coefficients with fewer than three trailing ones start the level coding at
  // suffix length 1. The first level coded, 2, has its levelCode lowered from 2 to 0 and is
  // written 10; the other ten keep 2 and are written 010.
  std::vector<int16_t> eleven(11, 2);
  std::vector<int16_t> eleven_big = eleven;
  eleven_big[10] = 1041;  // the first level coded: levelCode 2078, 2048 past the escape base
  std::vector<int16_t> eleven_limit = eleven;
  // After this large level the suffix length grows to 2, so the ten remaining twos are written 110
  // instead of 010.
  eleven_limit[10] = -1040;  // levelCode 2077: 2047 past it, still coded
  // The single-level cases sit on code boundaries at suffix length 0. Level 9 has levelCode 16 - 2
  // = 14, the first that takes prefix 14 with four suffix bits, here 0000. Level 17 has 32 - 2 =
  // 30, the first escape, so its twelve suffix bits are zero.
  const BlockCase cases[] = {
      {"the standard's example at nC 0", example, 16, 0, "0000100" + example_tail, 0},
      {"at nC 2", example, 16, 2, "00110" + example_tail, 0},
      {"at nC 4", example, 16, 7, "1010" + example_tail, 0},
      {"at nC 8", example, 16, 16, "010011" + example_tail, 0},
      {"empty chroma DC", {0, 0, 0, 0}, 4, -1, "01", 0},
      {"empty at nC 8", {}, 16, 9, "000011", 0},
      {"prefix 14 and four bits", {9}, 16, 0, "000101" "000000000000001" "0000" "1", 0},
      {"escape with suffix length 0", {17}, 16, 0, "000101" "0000000000000001" "000000000000" "1", 0},
      {"suffix length 1 from the start", eleven, 16, 0, "000000000001111" "10" + std::string() +
           "010010010010010010010010010010" "0000", 0},
      {"escape limit reached", eleven_big, 16, 0, "", ENC_RETURN_VLCOVERFLOWFOUND},
      {"escape limit not reached", eleven_limit, 16, 0,
       "000000000001111" "0000000000000001" + std::string("011111111111") +
           "110110110110110110110110110110" "0000", 0},
      {"escape limit at suffix length 0", {1034}, 16, 0, "", ENC_RETURN_VLCOVERFLOWFOUND},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases list only their leading levels, so the array must start at zero for each of them.
    int16_t levels[16] = {};
    for (size_t i = 0; i < c.levels.size(); ++i) levels[i] = c.levels[i];
    // Each extractor gets a fresh writer and buffer, so the forms are compared with the same
    // expected text and not with each other.
    for (PCavlcParamCalFunc extractor : wels_test::RunExtractors()) {
      std::vector<uint8_t> buffer(256);
      SBsWriter bs;
      InitBits(&bs, buffer.data(), static_cast<int32_t>(buffer.size()));
      EXPECT_EQ(c.result, WelsWriteBlockResidualCavlc(extractor, levels, c.max_coeffs, c.nc, &bs));
      // A refused block may leave part of its code behind, so its bits are not compared.
      if (c.result == 0) {
        EXPECT_EQ(c.bits, BitText(bs));
      }
    }
  }
}

// Checks which prediction elements are present and in what order. The bits compared stop before
// the vectors, so the cases need no expected motion vector differences.
TEST(WelsWriteMbCavlc, PredictionSyntaxChoices) {
  struct Case {
    const char* name;
    uint32_t type;
    int8_t refs[4];
    uint8_t active;
    // Indices with two active references appear as inverted bits: {0, 1, 0, 0} gives 1011. In the
    // 16x8 case {2, 2, 1, 1} yields just two codes, 2 and 1, taken from quadrants 0 and 2.
    std::string head;  // the bits after mb_skip_run, up to the first mvd
  } cases[] = {
      {"P_8x8ref0 without ref_idx", MB_TYPE_8x8, {0, 0, 0, 0}, 2, Ue(4) + Ue(0) + Ue(0) + Ue(0) + Ue(0)},
      {"P_8x8 with ref_idx", MB_TYPE_8x8, {0, 1, 0, 0}, 2, Ue(3) + Ue(0) + Ue(0) + Ue(0) + Ue(0) + "1011"},
      {"one reference: no ref_idx", MB_TYPE_16x16, {0, 0, 0, 0}, 1, Ue(0)},
      {"two references: index 0 is 1", MB_TYPE_16x16, {0, 0, 0, 0}, 2, Ue(0) + "1"},
      {"two references: index 1 is 0", MB_TYPE_16x16, {1, 1, 1, 1}, 2, Ue(0) + "0"},
      {"three references: ue(v)", MB_TYPE_16x8, {2, 2, 1, 1}, 3, Ue(1) + Ue(2) + Ue(1)},
      {"8x16", MB_TYPE_8x16, {0, 1, 0, 1}, 2, Ue(2) + "1" + "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CavlcMbWriter writer(/*intra_slice=*/false, c.active);
    SMB* mb = writer.mb();
    mb->uiMbType = c.type;
    // The sub types matter to the 8x8 cases alone, where each 8x8 quadrant adds one Ue(0) before
    // the indices.
    for (int i = 0; i < 4; ++i) {
      mb->pRefIndex[i] = c.refs[i];
      mb->uiSubMbType[i] = SUB_MB_TYPE_8x8;
    }
    ASSERT_EQ(0, writer.Write());
    const std::string bits = writer.Bits();
    // Ue(0) is the empty skip run, a single bit, hence the 1 added to the length.
    EXPECT_EQ(Ue(0) + c.head, bits.substr(0, 1 + c.head.size()));
  }
}

TEST(WelsWriteMbCavlc, Intra16x16TypeCountsTheDcVariantsAsDc) {
  struct Case {
    uint8_t mode, cbp, chroma_mode;
    bool intra_slice;
    // Expected ue(v) values. Mode 1 with cbp 0x20 gives 1 + 1 + 4 * 2 = 10, and the P slice case
    // gives 5 + 1 + 2 + 12 = 20. Luma modes 4 to 6 count as 2, chroma modes 4 to 6 as 0.
    uint32_t mb_type, chroma;
  } cases[] = {
      {0, 0x00, 0, true, 1, 0},  {3, 0x00, 1, true, 4, 1},  {4, 0x00, 4, true, 3, 0},
      {6, 0x1f, 6, true, 19, 0}, {5, 0x2f, 5, true, 23, 0}, {1, 0x20, 3, true, 10, 3},
      {2, 0x0f, 2, false, 5 + 15, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " cbp " << int(c.cbp));
    CavlcMbWriter writer(c.intra_slice, 1);
    writer.mb()->uiMbType = MB_TYPE_INTRA16x16;
    writer.mb()->uiCbp = c.cbp;
    writer.mb()->uiChmaI8x8Mode = c.chroma_mode;
    writer.cache()->uiLumaI16x16Mode = c.mode;
    ASSERT_EQ(0, writer.Write());
    const std::string expected = (c.intra_slice ? "" : Ue(0)) + Ue(c.mb_type) + Ue(c.chroma);
    EXPECT_EQ(expected, writer.Bits().substr(0, expected.size()));
  }
}

// The writer is not reset between calls, so the run builds up in the slice: three skips store
// nothing, and the next coded macroblock writes 3 and clears the count.
TEST(WelsWriteMbCavlc, SkipRunBeforeTheNextCodedMacroblock) {
  CavlcMbWriter writer(false, 1);
  writer.mb()->uiMbType = MB_TYPE_SKIP;
  writer.slice()->uiLastMbQp = 30;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, writer.Write());
  EXPECT_EQ(0, BsGetBitsPos(writer.bs()));
  // The QP comes from the slice's last coded macroblock, not from the skipped record.
  EXPECT_EQ(30, writer.mb()->uiLumaQp);
  EXPECT_EQ(29, writer.mb()->uiChromaQp);  // QPc of 30
  writer.mb()->uiMbType = MB_TYPE_16x16;
  ASSERT_EQ(0, writer.Write());
  EXPECT_EQ(0, writer.slice()->iMbSkipRun);
  // Ue(0) after the run is the 16x16 type, one bit long.
  EXPECT_EQ(Ue(3) + Ue(0), writer.Bits().substr(0, Ue(3).size() + 1));
}

TEST(WelsWriteMbCavlc, QpStepsOutsideTheRangeAreWrittenModulo52) {
  // The pairs cover both wraps and both edges: 0 to 51 gives -1, 51 to 0 gives 1, and 10 to 36
  // gives 26, which wraps to -26. 40 to 14 and 20 to 45 give -26 and 25, which stay as they are.
  for (const auto& c : std::vector<std::pair<int, int>>{{0, 51}, {51, 0}, {10, 36}, {40, 14}, {20, 45}}) {
    CavlcMbWriter writer(true, 1);
    writer.slice()->uiLastMbQp = static_cast<uint8_t>(c.first);
    // Intra 16x16 writes its QP step even with cbp 0, so no levels are needed to see it.
    writer.mb()->uiMbType = MB_TYPE_INTRA16x16;
    writer.mb()->uiLumaQp = static_cast<uint8_t>(c.second);
    writer.cache()->uiLumaI16x16Mode = 0;
    ASSERT_EQ(0, writer.Write());
    int delta = c.second - c.first;
    if (delta < -26) delta += 52;
    if (delta > 25) delta -= 52;
    ASSERT_GE(delta, -26);
    ASSERT_LE(delta, 25);
    const std::string expected = Ue(1) + Ue(0) + wels_test::Se(delta);
    EXPECT_EQ(expected, writer.Bits().substr(0, expected.size()));
    EXPECT_EQ(c.second, writer.slice()->uiLastMbQp);
    // For the pair 10 and 36 this is (10 - 26 + 52) % 52 = 36.
    EXPECT_EQ((c.first + delta + 52) % 52, c.second);  // the decoder's reading
  }
}

TEST(WelsWriteMbCavlc, RoomLeftAfterTheMacroblock) {
  // The same macroblock with exactly 800 and 801 bytes left after it.
  CavlcMbWriter probe(true, 1, 4096);
  probe.mb()->uiMbType = MB_TYPE_INTRA4x4;
  ASSERT_EQ(0, probe.Write());
  // Counts stored bytes only, as the writer's own room test does. Bits still held back in the
  // writer are left out on both sides, so a buffer of used + room leaves exactly `room` bytes.
  const int32_t used = static_cast<int32_t>(probe.bs()->pCurBuf - probe.bs()->pStartBuf);
  for (int32_t room : {800, 801}) {
    CavlcMbWriter writer(true, 1, used + room);
    writer.mb()->uiMbType = MB_TYPE_INTRA4x4;
    // The limit is inclusive: 800 bytes left is refused, 801 is accepted.
    EXPECT_EQ(room == 800 ? ENC_RETURN_VLCOVERFLOWFOUND : 0, writer.Write()) << room;
  }
  // A macroblock that does not fit at all: the writer refuses the store and
  // the macroblock answers 64 without writing past the buffer.
  CavlcMbWriter tiny(true, 1, 8);
  tiny.mb()->uiMbType = MB_TYPE_INTRA16x16;
  // Pattern 0x2f turns on luma AC, chroma DC and chroma AC, so with every block filled the code is
  // far longer than 8 bytes.
  tiny.mb()->uiCbp = 0x2f;
  tiny.FillLevels(40);
  EXPECT_EQ(ENC_RETURN_VLCOVERFLOWFOUND, tiny.Write());
}

// Writes A, stashes, writes B, pops and writes C. The result must read as A followed by C, with no
// trace of B.
TEST(CavlcHooks, BitCountAndStepBack) {
  SEntropyHooks hooks;
  WelsInitEntropyHooks(&hooks, 0, false);
  CavlcMbWriter writer(false, 1);
  SSlice* slice = writer.slice();
  EXPECT_EQ(0, hooks.pfGetBsPosition(slice));
  // Thirteen bits do not end on a byte boundary, so the stash has to keep a partly filled position
  // and not just a pointer.
  BsWriteBits(writer.bs(), 13, 0x1abc & 0x1fff);  // A
  EXPECT_EQ(13, hooks.pfGetBsPosition(slice));
  const std::string a = writer.Bits();
  SMbStepBackState state;
  memset(&state, 0, sizeof(state));
  slice->uiLastMbQp = 17;
  hooks.pfStashMBStatus(&state, slice, 5);
  // 40 writes of 7 bits make 280, enough to move the buffer pointer that the pop has to bring
  // back.
  for (int i = 0; i < 40; ++i) BsWriteBits(writer.bs(), 7, 0x55);  // B, through several stores
  slice->uiLastMbQp = 40;
  EXPECT_EQ(13 + 280, hooks.pfGetBsPosition(slice));
  // The 5 given to the stash comes back unchanged.
  EXPECT_EQ(5, hooks.pfStashPopMBStatus(&state, slice));
  EXPECT_EQ(17, slice->uiLastMbQp);
  BsWriteBits(writer.bs(), 5, 0x13);  // C
  EXPECT_EQ(a + "10011", writer.Bits());
  // 13 bits of A and 5 of C; the 280 of B no longer count.
  EXPECT_EQ(18, hooks.pfGetBsPosition(slice));
}

TEST(CavlcHooks, SliceEndStopsAlignsAndLeavesAZeroByte) {
  CavlcMbWriter writer(false, 1);
  BsWriteBits(writer.bs(), 3, 5);
  // The marker shows that the zero found below was really written and was not there from the
  // start.
  writer.bs()->pStartBuf[1] = 0xee;
  WriteSliceEndCavlc(writer.slice());
  EXPECT_EQ(1, writer.bs()->pCurBuf - writer.bs()->pStartBuf);
  // The payload 101, the stop bit 1 and four alignment zeros make 10110000, which is 0xb0.
  EXPECT_EQ(0xb0, writer.bs()->pStartBuf[0]);
  EXPECT_EQ(0x00, writer.bs()->pStartBuf[1]);
}

TEST(CavlcHooks, CabacSetWritesOnTheArithmeticCoder) {
  SEntropyHooks hooks;
  // Nothing is called through these hooks, so the test needs no CPU with SSE4.2. The run extractor
  // is expected to follow the CPU flag although CABAC is chosen.
  WelsInitEntropyHooks(&hooks, CPU_FEATURE_SSE42, true);
  EXPECT_EQ(reinterpret_cast<void*>(WelsCavlcParamCal_sse42), reinterpret_cast<void*>(hooks.pfCavlcParamCal));
  EXPECT_EQ(reinterpret_cast<void*>(WelsWriteMbCabac), reinterpret_cast<void*>(hooks.pfWelsSpatialWriteMbSyn));
  EXPECT_EQ(reinterpret_cast<void*>(CabacGetBsPosition), reinterpret_cast<void*>(hooks.pfGetBsPosition));
  EXPECT_EQ(reinterpret_cast<void*>(CabacStashMbStatus), reinterpret_cast<void*>(hooks.pfStashMBStatus));
  EXPECT_EQ(reinterpret_cast<void*>(CabacStashPopMbStatus), reinterpret_cast<void*>(hooks.pfStashPopMBStatus));
}

// Taking a macroblock back under CABAC: the engine as it was, and the bytes
// a carry out of the macroblock reached (the last byte below 0xFF and the
// run of 0xFF after it) as they were.
TEST(CavlcHooks, CabacStepBackUndoesACarry) {
  SSlice slice;
  memset(&slice, 0, sizeof slice);
  // The byte 0x12 followed by two 0xFF is the chain a carry runs through: adding one at its end
  // turns 12 FF FF into 13 00 00.
  uint8_t buffer[64] = {0x40, 0x12, 0xFF, 0xFF};
  SCabacEncEngine& engine = slice.sCabacCtx;
  CabacEngineReset(&engine, buffer, buffer + sizeof buffer);
  // Places the engine after the four bytes, so that the whole chain lies before the stashed
  // position.
  engine.pBufCur = buffer + 4;
  engine.uiRange = 300;
  engine.uiStates[7] = 21;
  slice.uiLastMbQp = 30;
  SMbStepBackState state;
  memset(&state, 0, sizeof state);
  // Has to come before the changes below, since the pop can only return what the stash saw.
  CabacStashMbStatus(&state, &slice, 9);
  // What coding the macroblock did: a carry and more bytes.
  buffer[1] = 0x13;
  buffer[2] = buffer[3] = 0;
  // These two bytes lie past the restored position, where the retry writes again, so the final
  // comparison covers only the first four.
  buffer[4] = buffer[5] = 0x77;
  engine.pBufCur = buffer + 6;
  engine.uiRange = 400;
  engine.uiStates[7] = 3;
  slice.uiLastMbQp = 34;
  EXPECT_EQ(9, CabacStashPopMbStatus(&state, &slice));
  EXPECT_EQ(buffer + 4, engine.pBufCur);
  EXPECT_EQ(300u, engine.uiRange);
  EXPECT_EQ(21, engine.uiStates[7]);
  EXPECT_EQ(30, slice.uiLastMbQp);
  const uint8_t kept[4] = {0x40, 0x12, 0xFF, 0xFF};
  EXPECT_EQ(0, memcmp(kept, buffer, sizeof kept));
}

// The decoder's reading of each picture's macroblocks against the records
// written, field by field where the syntax carries the field.
void ExpectRecordsReadBack(const std::vector<std::vector<wels_test::DecodedMb>>& written,
                           const std::vector<std::vector<wels_test::DecodedMb>>& parsed) {
  // The sizes are asserted, not just expected, because the loops index both lists with the same
  // counters.
  ASSERT_EQ(written.size(), parsed.size());
  for (size_t p = 0; p < written.size(); ++p) {
    ASSERT_EQ(written[p].size(), parsed[p].size());
    for (size_t i = 0; i < written[p].size(); ++i) {
      SCOPED_TRACE(testing::Message() << "picture " << p << ", macroblock " << i);
      const wels_test::DecodedMb& w = written[p][i];
      const wels_test::DecodedMb& r = parsed[p][i];
      EXPECT_EQ(w.type, r.type);
      // A skipped macroblock carries no other fields, so it must read back as empty and the rest
      // is passed over.
      if (w.type == MB_TYPE_SKIP) {
        EXPECT_EQ(0, int{r.cbp});
        EXPECT_EQ(0, r.coefficients);
        continue;
      }
      EXPECT_EQ(int{w.cbp}, int{r.cbp});
      EXPECT_EQ(w.transform_8x8, r.transform_8x8);
      // The stream holds a QP step only in these cases. Elsewhere the decoder keeps the previous
      // QP, which the drawn record need not match.
      if (w.cbp != 0 || w.type == MB_TYPE_INTRA16x16) {
        EXPECT_EQ(int{w.qp}, int{r.qp});
      }
      if (!w.transform_8x8) {
        EXPECT_EQ(w.coefficients, r.coefficients);
      }
      // Intra macroblocks have no reference indices, and sub types exist for 8x8 alone.
      if ((w.type & MB_TYPE_INTER_MASK) == 0) continue;
      for (int q = 0; q < 4; ++q) EXPECT_EQ(int{w.ref[q]}, int{r.ref[q]}) << "quadrant " << q;
      if (w.type != MB_TYPE_8x8) continue;
      for (int q = 0; q < 4; ++q) EXPECT_EQ(int{w.sub_type[q]}, int{r.sub_type[q]}) << "quadrant " << q;
    }
  }
}

// Checks the streams twice: ffmpeg must decode them without complaint, and our decoder must give
// back the fields that were written. An error made alike in our writer and our decoder would still
// show up in ffmpeg.
TEST(EntropyCodedPictures, RandomMacroblocksDecodeInFfmpegAndReadBackInOurDecoder) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  for (bool cabac : {false, true}) {
  for (bool transform_8x8 : {false, true}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << (cabac ? "CABAC" : "CAVLC") << ", seed " << seed << ", 8x8 transform "
                                      << transform_8x8);
      wels_test::PictureStream stream(cabac, transform_8x8);
      // The fixed seeds make mt19937 give the same sequence on each run, so a failing picture can
      // be produced again from the trace.
      std::mt19937 random(seed);
      ASSERT_EQ(0, stream.AddPicture(true, 1, &random));
      // The intra picture comes first so that the P pictures have something to refer to. Each one
      // raises the count by one, so a picture with `refs` references has exactly that many
      // pictures before it.
      for (uint8_t refs = 1; refs <= 3; ++refs) ASSERT_EQ(0, stream.AddPicture(false, refs, &random));
      const std::string errors = stream.DecodeErrors();
      EXPECT_EQ("", errors);
      EXPECT_EQ(4, stream.DecodedFrames());
      // Guards the test itself: a seed that never drew some macroblock type would otherwise pass
      // without having tried it.
      EXPECT_TRUE(stream.CoversEveryType()) << stream.TypesSeen();
      // Our decoder parses every record back. The samples of random records
      // leave the standard's ranges (levels up to 1000 at any QP), where
      // decoders may differ, so the pictures are not compared.
      const wels_test::DecodedPictures ours = wels_test::DecodeWithOurDecoder(stream.bytes());
      // One state per picture, the intra one and three P pictures, and each must be 0.
      EXPECT_EQ(std::vector<int32_t>(4, 0), ours.states);
      EXPECT_EQ(4, ours.pictures);
      ExpectRecordsReadBack(stream.expected(), ours.slices);
    }
  }
  }
}

}  // namespace
}  // namespace wels
