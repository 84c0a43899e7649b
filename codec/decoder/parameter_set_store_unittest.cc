// Parameter sets stored into the decoder: refused profiles, level warnings,
// the replacement rules while a set is in use, and the parse-only copies.

#include <string>
#include <vector>

#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/test_bits.h"
#include "codec/decoder/test_decoder.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::TestDecoder;
using wels_test::X264Stream;

// The first unit of each type of an x264 stream.
struct Sets {
  // Each vector holds a whole unit from its header byte on, without a start code, and stays empty
  // when the stream has no unit of that type.
  std::vector<uint8_t> sps, pps, idr;
};

// Encodes a stream with x264 and keeps its first SPS (type 7), PPS (type 8) and IDR slice (type
// 5). A type that is not found gives an empty vector and no failure here, so a test has to assert
// on the units it depends on.
Sets SetsOf(const std::string& options, const std::string& size = "176x144") {
  X264Stream stream("--bframes 0 " + options, size);
  stream.Split();
  Sets sets;
  if (const wels_test::Nal* nal = stream.First(7)) sets.sps = nal->Unit();
  if (const wels_test::Nal* nal = stream.First(8)) sets.pps = nal->Unit();
  if (const wels_test::Nal* nal = stream.First(5)) sets.idr = nal->Unit();
  return sets;
}

// A refused profile is not an error: Feed returns non-null and the result is 0, while the seen
// flag and slot 0 stay unset. The warning is what tells this from a stored set.
TEST(ParameterSetStoreTest, UnsupportedProfilesAreIgnoredWithAWarning) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  for (const char* options : {"--output-depth 10", "--output-csp i422"}) {
    const Sets sets = SetsOf(options);
    ASSERT_FALSE(sets.sps.empty()) << options;
    TestDecoder decoder;
    EXPECT_NE(nullptr, decoder.Feed(sets.sps)) << options;
    EXPECT_EQ(0, decoder.last_set_result()) << options;
    EXPECT_EQ("Warning:SPS ID can not be supported!\n", decoder.trace().Last()) << options;
    EXPECT_FALSE(decoder.ctx()->sParamSets.bAnySpsSeen) << options;
    EXPECT_FALSE(decoder.ctx()->sParamSets.bSpsPresent[0]) << options;
  }
}

TEST(ParameterSetStoreTest, A1080pSpsAtLevel3PassesWithWarnings) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const Sets sets = SetsOf("--level 3 --frames 1", "1920x1080");
  TestDecoder decoder;
  decoder.Feed(sets.sps);
  EXPECT_EQ(0, decoder.last_set_result());
  EXPECT_TRUE(decoder.ctx()->sParamSets.bSpsPresent[0]);
  // 1920 / 16 = 120 columns, and 1080 rounds up to 1088 / 16 = 68 rows; 120 x 68 = 8160.
  EXPECT_EQ(8160u, decoder.ctx()->sParamSets.sSpsStore[0].uiTotalMbCount);
  // The list is compared whole, so the order counts and a further warning would fail the test.
  // Level 3 allows 1620 macroblocks and a side of at most sqrt(8 x 1620), about 113: the width of
  // 120 exceeds that, the height of 68 does not and gets no warning.
  const std::vector<std::string> expected = {"Warning:the pic_width_in_mbs exceeds the level limits!",
                                             "Warning:the total count of mb exceeds the level limits!",
                                             "Warning: max_num_ref_frames exceeds level limits!"};
  EXPECT_EQ(expected, decoder.trace().lines());
}

TEST(ParameterSetStoreTest, ASetInUseIsReplacedOnlyAfterTheQueuedAccessUnit) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const Sets a = SetsOf("--ref 1 --cabac");
  const Sets b = SetsOf("--ref 3 --no-cabac");
  ASSERT_FALSE(a.idr.empty());
  // If both encodes gave equal sets, the later feeds would count as repeats and no replacement
  // would be tried.
  ASSERT_NE(a.sps, b.sps);
  ASSERT_NE(a.pps, b.pps);

  TestDecoder decoder;
  SParameterSetStore& sets = decoder.ctx()->sParamSets;
  decoder.Feed(a.sps);
  decoder.Feed(a.pps);
  // Copies, not references: the comparisons below need the contents from before the replacement.
  const SSps old_sps = sets.sSpsStore[0];
  const SPps old_pps = sets.sPpsStore[0];
  ASSERT_NE(nullptr, decoder.Feed(a.idr));  // one slice queued

  decoder.Feed(a.sps);  // identical: nothing
  decoder.Feed(a.pps);
  // A repeat of the stored sets neither waits as a replacement nor ends the queued access unit.
  EXPECT_EQ(0u, sets.uiPendingOverwrite);
  EXPECT_FALSE(decoder.ctx()->bAccessUnitReady);

  // A different PPS 0 while a queued slice uses it (it is not the current PPS).
  decoder.Feed(b.pps);
  // Slot 0 keeps the CABAC set that the queued slice was coded with, and the new one, entropy flag
  // 0, waits in slot 256. The access unit is marked ready at the same time, so the slice need not
  // wait for further data.
  EXPECT_EQ(kOverwritePps, sets.uiPendingOverwrite);
  EXPECT_EQ(0, memcmp(&old_pps, &sets.sPpsStore[0], sizeof(SPps)));
  EXPECT_EQ(0, sets.sPpsStore[kMaxPpsCount].bEntropyCodingModeFlag);
  EXPECT_TRUE(decoder.ctx()->bAccessUnitReady);
  EXPECT_EQ(0u, decoder.list()->uiLast);

  decoder.Feed(b.sps);
  // The bits add up: 0x1 for the waiting PPS and 0x2 for the SPS give 3, so the second replacement
  // must not clear the first.
  EXPECT_EQ(kOverwritePps | kOverwriteSps, sets.uiPendingOverwrite);
  EXPECT_EQ(0, memcmp(&old_sps, &sets.sSpsStore[0], sizeof(SSps)));
  EXPECT_EQ(3, sets.sSpsStore[kMaxSpsCount].iNumRefFrames);

  // Nothing queued and no current set: replaced at once.
  TestDecoder idle;
  // This decoder gets no slice, so the second pair goes straight into slot 0 and no pending bit is
  // set.
  idle.Feed(a.sps);
  idle.Feed(a.pps);
  idle.Feed(b.sps);
  idle.Feed(b.pps);
  EXPECT_EQ(0u, idle.ctx()->sParamSets.uiPendingOverwrite);
  EXPECT_EQ(3, idle.ctx()->sParamSets.sSpsStore[0].iNumRefFrames);
  EXPECT_EQ(0, idle.ctx()->sParamSets.sPpsStore[0].bEntropyCodingModeFlag);
}

// A PPS asking for scaling lists of an SPS that has not arrived.
std::vector<uint8_t> PpsWithScalingForMissingSps() {
  using namespace wels_test;
  // Fields in the order ParsePpsFields reads them: both ids 0, CAVLC, one slice group, one
  // reference per list, no weighting, both initial QPs 26 and chroma offset 0. Ue(0) and Se(0) are
  // each a single 1 bit.
  std::string t = Ue(0) + Ue(0) + "0" + "0" + Ue(0) + Ue(0) + Ue(0) + "0" + "00" + Se(0) + Se(0) + Se(0);
  // After three control flags come the 8x8 transform flag and the scaling matrix flag, both 1.
  // With no SPS the parser returns right after the matrix flag, so the six bits behind it are not
  // read.
  t += "1" + std::string("0") + "0" + "1" + "1" + "000000" + "1";
  std::vector<uint8_t> unit = Bits(t);
  // Header byte 0x68 is nal_ref_idc 3 with type 8, a PPS.
  unit.insert(unit.begin(), 0x68);
  return unit;
}

TEST(ParameterSetStoreTest, AFailedSetFlagsBitstreamErrorWithConcealmentAndNoParamSetsWithout) {
  for (int concealment : {ERROR_CON_DISABLE, ERROR_CON_SLICE_COPY}) {
    TestDecoder decoder(concealment);
    // Marks an SPS as seen while every slot is still empty, so the failure comes from the lookup
    // of SPS 0 for the scaling lists.
    decoder.ctx()->sParamSets.bAnySpsSeen = true;
    decoder.Feed(PpsWithScalingForMissingSps());
    EXPECT_EQ(ERR_PPS_SCALING_WITHOUT_SPS, decoder.last_set_result());
    EXPECT_EQ(concealment == ERROR_CON_DISABLE ? DecodeStatusNoParamSets : DecodeStatusBitstreamError,
              decoder.ctx()->iErrorCode);
    EXPECT_EQ("Warning:ParsePps(): sps_id (0) does not exist for scaling_list. This PPS (0) is marked as invalid.",
              decoder.trace().Last());
    EXPECT_FALSE(decoder.ctx()->sParamSets.bAnyPpsSeen);
    EXPECT_FALSE(decoder.ctx()->sParamSets.bPpsPresent[0]);
  }
}

TEST(ParameterSetStoreTest, ParseOnlyModeKeepsEachSetWithAFourByteStartCode) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const Sets a = SetsOf("");
  TestDecoder decoder;
  decoder.param()->bParseOnly = true;
  // As received: a 3-byte start code and trailing zero bytes.
  std::vector<uint8_t> src = {0, 0, 1};
  src.insert(src.end(), a.sps.begin(), a.sps.end());  // no emulation prevention in x264's small SPS
  // These zeros belong to the received bytes only; the saved copy must end with the last byte of
  // the SPS.
  src.insert(src.end(), {0, 0});
  std::vector<uint8_t> rbsp = a.sps;
  int32_t consumed = 0;
  uint8_t* payload = ParseNalHeader(decoder.ctx(), &decoder.ctx()->sCurNalHead, rbsp.data(),
                                    static_cast<int32_t>(rbsp.size()), src.data(), static_cast<int32_t>(src.size()),
                                    &consumed);
  ASSERT_NE(nullptr, payload);
  // ParseNalHeader returned a pointer past the header, so the length passed is what remains after
  // the consumed bytes.
  ASSERT_EQ(0, ParseNonVclNal(decoder.ctx(), payload, static_cast<int32_t>(rbsp.size()) - consumed, src.data(),
                              static_cast<int32_t>(src.size())));
  std::vector<uint8_t> expected = {0, 0, 0, 1};
  expected.insert(expected.end(), a.sps.begin(), a.sps.end());
  const SSavedNal& saved = decoder.ctx()->sSpsBsInfo[0];
  EXPECT_EQ(expected, std::vector<uint8_t>(saved.pNalBs, saved.pNalBs + saved.iNalLen));

  // 124 bytes as received are more than the copy holds.
  std::vector<uint8_t> large = src;
  large.resize(124, 0x55);
  // Only the received bytes grew; the payload is the SPS that passed above, so the refusal comes
  // from the received size alone. The result is (4 << 16) | 1.
  EXPECT_EQ(0x40001, ParseNonVclNal(decoder.ctx(), payload, static_cast<int32_t>(rbsp.size()) - consumed,
                                    large.data(), static_cast<int32_t>(large.size())));
  EXPECT_TRUE(decoder.ctx()->iErrorCode & DecodeStatusBitstreamError);
  EXPECT_EQ("Warning:sps payload size (124) too large for parse only (124), not supported!", decoder.trace().Last());
}

TEST(ParameterSetStoreTest, ParseOnlyModeRepeatsASubsetSpsAsThePlainSpsOfItsBaseLayer) {
  using namespace wels_test;
  // A scalable-baseline subset SPS of 352 x 288 with id 3, level 3, 2 references.
  const std::string fields = U(8, 83) + U(8, 0x40) + U(8, 30) + Ue(3) + Ue(1) + Ue(0) + Ue(0) + "00" + Ue(0) +
                             Ue(0) + Ue(2) + Ue(2) + "0" + Ue(21) + Ue(17) + "11" + "0" + "0" +
                             "0" + "00" + "1" + "01" + "0" + "1" + "0" + "1";
  std::vector<uint8_t> unit = Bits(fields);
  // 0x6f is nal_ref_idc 3 with type 15, a subset SPS. The saved copy must begin with 0x67, the
  // same nal_ref_idc with type 7.
  unit.insert(unit.begin(), 0x6f);
  TestDecoder decoder;
  decoder.param()->bParseOnly = true;
  decoder.ctx()->sParamSets.bAnySpsSeen = true;  // a subset SPS needs an SPS first
  // Taken before the feed, so an equal figure afterwards shows that storing and rewriting the set
  // left no block behind in this allocator.
  const uint32_t usage = decoder.ctx()->pAllocator->GetMemoryUsage();
  decoder.Feed(unit);
  ASSERT_EQ(0, decoder.last_set_result());
  ASSERT_TRUE(decoder.ctx()->sParamSets.bSubsetSpsPresent[3]);
  const SSavedNal& saved = decoder.ctx()->sSubsetSpsBsInfo[3];
  // Four start code bytes and the header make 5. At least one byte must follow, as rbsp.back()
  // below needs a non-empty vector.
  ASSERT_GT(saved.iNalLen, 5);
  EXPECT_EQ(3, saved.iId);
  const std::vector<uint8_t> head(saved.pNalBs, saved.pNalBs + 5);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1, 0x67}), head);
  EXPECT_EQ(usage, decoder.ctx()->pAllocator->GetMemoryUsage());  // the work buffer is freed

  // Read back: a Main-profile SPS with the subset's fields.
  std::vector<uint8_t> rbsp(saved.pNalBs + 5, saved.pNalBs + saved.iNalLen);
  SBitStringAux bs;
  ASSERT_EQ(0, DecInitBits(&bs, rbsp.data(), static_cast<int32_t>(rbsp.size() * 8) - BsGetTrailingBits(rbsp.back())));
  SSubsetSps plain;
  bool supported = false;
  ASSERT_EQ(0, ParseSpsFields(nullptr, &bs, false, &plain, &supported));
  EXPECT_TRUE(supported);
  // Profile 83 has become 77, Main, while the level, the id and the picture fields keep the values
  // of the subset SPS.
  EXPECT_EQ(77, plain.sSps.uiProfileIdc);
  EXPECT_EQ(1, plain.sSps.bConstraintSet1Flag);
  EXPECT_EQ(30, plain.sSps.uiLevelIdc);
  EXPECT_EQ(3, plain.sSps.iSpsId);
  // The stream codes each size less one: 21 + 1 = 22 columns of 16 make 352, and 17 + 1 = 18 rows
  // make 288.
  EXPECT_EQ(22u, plain.sSps.iMbWidth);
  EXPECT_EQ(18u, plain.sSps.iMbHeight);
  EXPECT_EQ(2, plain.sSps.iNumRefFrames);
  // Coded as 2, since the syntax element is the logarithm less 4.
  EXPECT_EQ(6u, plain.sSps.iLog2MaxPocLsb);
  EXPECT_EQ(0, plain.sSps.bVuiParamPresentFlag);
  // ffmpeg reads it too.
  if (!HaveTools()) return;
  char dir[] = "/tmp/subset_sps_XXXXXX";
  // mkdtemp writes the final name over the X characters, which is why dir is a writable array.
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/sps.264";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(saved.pNalBs, 1, saved.iNalLen, f);
  // Closing flushes the bytes to the file before ffmpeg opens it by path.
  fclose(f);
  // ffmpeg logs to stderr, hence the redirect into the captured output.
  const std::string trace = wels_test::Run("ffmpeg -loglevel debug -i " + path + " -c copy -bsf:v trace_headers -f null - 2>&1");
  wels_test::Run("rm -rf " + std::string(dir));
  EXPECT_NE(std::string::npos, trace.find("profile_idc ")) << trace;
  EXPECT_NE(std::string::npos, trace.find("= 77")) << trace;
  EXPECT_NE(std::string::npos, trace.find("pic_width_in_mbs_minus1")) << trace;
}

}  // namespace
}  // namespace wels
