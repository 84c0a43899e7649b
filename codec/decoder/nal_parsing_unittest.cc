// NAL unit headers and access-unit boundaries: admission before parameter
// sets, broken slices, the boundary tests, and x264 streams whose access units
// ffprobe counts.

#include "codec/decoder/nal_parsing.h"

#include <functional>
#include <string>
#include <vector>

#include "codec/decoder/test_decoder.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::TestDecoder;
using wels_test::X264Stream;

// Spelled out in full because the tests compare whole trace lines; the %d takes the type of the
// refused unit.
const char kNoSps[] =
    "Warning:parse_nal(), no exist Sequence Parameter Sets ahead of sequence when try to decode NAL(type:%d).";

// For type 5 the line ends in "NAL(type:5)." The text is far shorter than the 256-byte buffer, so
// snprintf cuts nothing off.
std::string NoSpsLine(int type) {
  char text[256];
  snprintf(text, sizeof(text), kNoSps, type);
  return text;
}

// A unit's first byte holds the forbidden bit (0x80), nal_ref_idc (0x60) and the type (0x1f). So
// 0x65 is ref_idc 3 with type 5, 0x68 is type 8, 0x6f is type 15, and 0xe5 is 0x65 with the
// forbidden bit added. Types 6 and 9 pass on a fresh decoder because they depend on no parameter
// set.
TEST(NalHeaderTest, UnitsBeforeAnySpsAreRefusedWithExactlyNoParamSets) {
  const struct {
    const char* name;
    std::vector<uint8_t> unit;
    bool refused;
    int32_t error;  // iErrorCode after a 0x04 left by an earlier unit
  } kCases[] = {
      {"forbidden bit", {0xe5, 0x88}, true, DecodeStatusBitstreamError},
      {"PPS", {0x68, 0xce}, true, DecodeStatusNoParamSets},
      {"subset SPS", {0x6f, 0x53}, true, DecodeStatusNoParamSets},
      {"IDR slice", {0x65, 0x88}, true, DecodeStatusNoParamSets},
      {"SEI", {0x06, 0x05}, false, DecodeStatusBitstreamError},
      {"access unit delimiter", {0x09, 0xf0}, false, DecodeStatusBitstreamError},
  };
  for (const auto& c : kCases) {
    TestDecoder decoder;
    // The preset error shows how the code is written: a refusal for missing sets must replace it
    // rather than be merged into it, and an accepted unit must leave it as it was.
    decoder.ctx()->iErrorCode = DecodeStatusBitstreamError;
    EXPECT_EQ(c.refused, decoder.Feed(c.unit) == nullptr) << c.name;
    EXPECT_EQ(c.error, decoder.ctx()->iErrorCode) << c.name;
    // Derived from the expected code, which just the PPS, subset SPS and IDR cases carry; the
    // warning and the statistic are due in exactly those cases.
    const bool missing_sps = c.error == DecodeStatusNoParamSets;
    EXPECT_EQ(missing_sps ? NoSpsLine(c.unit[0] & 0x1f) : "", decoder.trace().Last()) << c.name;
    EXPECT_EQ(missing_sps ? 1 : 0, decoder.ctx()->sDecoderStatistics.iSpsNoExistNalNum) << c.name;
  }
}

// One decoder runs through all steps, because the skip counter left by one step decides whether
// the next one prints. 0x41 is a type 1 slice, refused each time since no SPS ever arrives.
TEST(NalHeaderTest, MissingSetWarningsFollowTheSkipCounter) {
  // Each step: frame-error tracing, the unit, then whether the warning was
  // printed and the skip counter after it.
  const struct {
    bool trace_errors;
    uint8_t header;
    bool printed;
    int32_t skips;
  } kSteps[] = {
      {true, 0x41, true, 0},    // printed: the counter stays 0
      {true, 0x41, true, 0},    // and printed again
      {false, 0x41, false, 1},  // not traced: counted
      {true, 0x41, false, 2},   // a non-zero counter keeps it silent
      {true, 0x06, false, 0},   // an SEI passes the test and resets the counter
      {true, 0x41, true, 0},
  };
  TestDecoder decoder;
  int32_t missing = 0;
  for (size_t i = 0; i < sizeof(kSteps) / sizeof(kSteps[0]); ++i) {
    const auto& step = kSteps[i];
    decoder.ctx()->bTraceFrameErrors = step.trace_errors;
    // Cleared before each unit, so that an earlier step's warning can't pass for one printed in
    // this step.
    decoder.trace().lines().clear();
    decoder.Feed({step.header, 0x88});
    EXPECT_EQ(step.printed, !decoder.trace().lines().empty()) << i;
    EXPECT_EQ(step.skips, decoder.ctx()->iSpsMissingLogSkips) << i;
    // The statistic counts silent refusals as well as printed ones, and only the SEI is let
    // through, so it ends at 5 after six steps.
    if (step.header != 0x06) ++missing;
    EXPECT_EQ(missing, decoder.ctx()->sDecoderStatistics.iSpsNoExistNalNum) << i;
  }
}

TEST(NalHeaderTest, MissingPpsIsRefusedOnceAnSpsIsStored) {
  TestDecoder decoder;
  // The flag alone satisfies the SPS test although no SPS record is stored, so the refusal that
  // follows must come from the PPS test.
  decoder.ctx()->sParamSets.bAnySpsSeen = true;
  EXPECT_EQ(nullptr, decoder.Feed({0x41, 0x88}));
  EXPECT_EQ(DecodeStatusNoParamSets, decoder.ctx()->iErrorCode);
  EXPECT_EQ(
      "Warning:parse_nal(), no exist Picture Parameter Sets ahead of sequence when try to decode NAL(type:1).",
      decoder.trace().Last());
  EXPECT_EQ(1, decoder.ctx()->sDecoderStatistics.iPpsNoExistNalNum);
  EXPECT_NE(nullptr, decoder.Feed({0x6f, 0x53}));  // a subset SPS needs no PPS
}

// Of the 5 bytes, the 3 trailing zeros and the 1 header byte are reported as consumed, which gives
// 4. The payload then starts at the second byte.
TEST(NalHeaderTest, TrailingZerosAreConsumedAndTheHeaderCounted) {
  TestDecoder decoder;
  std::vector<uint8_t> unit = {0x06, 0x05, 0x00, 0x00, 0x00};
  int32_t consumed = 0;
  uint8_t* payload = ParseNalHeader(decoder.ctx(), &decoder.ctx()->sCurNalHead, unit.data(), 5, unit.data(), 5,
                                    &consumed);
  EXPECT_EQ(unit.data() + 1, payload);
  EXPECT_EQ(4, consumed);
  EXPECT_EQ(6, decoder.ctx()->sCurNalHead.eNalUnitType);
}

TEST(NalHeaderTest, ShortSliceExtensionIsRefusedSilently) {
  TestDecoder decoder;
  // Both kinds of set are marked as seen, which leaves the length as the reason for refusal: the
  // header extension takes 3 bytes and only 2 follow the header.
  decoder.ctx()->sParamSets.bAnySpsSeen = decoder.ctx()->sParamSets.bAnyPpsSeen = true;
  EXPECT_EQ(nullptr, decoder.Feed({0x74, 0x80, 0x00}));  // type 20, 2 payload bytes
  EXPECT_EQ(DecodeStatusBitstreamError, decoder.ctx()->iErrorCode);
  EXPECT_TRUE(decoder.trace().lines().empty());
  EXPECT_EQ(0u, decoder.list()->uiHandedOut);
}

// In the 3 extension bytes the quality id is the low half of the second byte and the base
// reference flag is bit 0x10 of the third. So 0x80 0x02 0x10 has quality id 2 and the flag set,
// which logs two lines, one per reason. A prefix reports both values in a single line, and a
// prefix that is too short logs nothing.
TEST(NalHeaderTest, PrefixAndExtensionRefusals) {
  const struct {
    const char* name;
    std::vector<uint8_t> unit;
    std::vector<std::string> lines;
  } kCases[] = {
      {"prefix with quality id 1",
       {0x6e, 0x80, 0x01, 0x04},
       {"Warning:ParseNalHeader() in Prefix Nal Unit:uiQualityId (1) != 0, bUseRefBasePicFlag (0) != 0, not "
        "supported!"}},
      {"prefix of 2 bytes", {0x6e, 0x80, 0x01}, {}},
      {"extension with quality id 2 and base reference",
       {0x74, 0x80, 0x02, 0x10, 0x88},
       {"Warning:ParseNalHeader():uiQualityId (2) != 0, MGS not supported!",
        "Warning:ParseNalHeader():bUseRefBasePicFlag (1) != 0, MGS not supported!"}},
      {"extension with base reference", {0x74, 0x80, 0x00, 0x10, 0x88},
       {"Warning:ParseNalHeader():bUseRefBasePicFlag (1) != 0, MGS not supported!"}},
  };
  for (const auto& c : kCases) {
    TestDecoder decoder;
    decoder.ctx()->sParamSets.bAnySpsSeen = decoder.ctx()->sParamSets.bAnyPpsSeen = true;
    // Set beforehand so that the last check means something: a refused prefix must clear the flag,
    // or the next slice would take the extension of an older prefix.
    decoder.ctx()->sPrefixNal.bPrefixValid = true;
    EXPECT_EQ(nullptr, decoder.Feed(c.unit)) << c.name;
    EXPECT_EQ(DecodeStatusBitstreamError, decoder.ctx()->iErrorCode) << c.name;
    EXPECT_EQ(c.lines, decoder.trace().lines()) << c.name;
    EXPECT_EQ(0u, decoder.list()->uiHandedOut) << c.name;
    if (c.unit[0] == 0x6e) EXPECT_FALSE(decoder.ctx()->sPrefixNal.bPrefixValid) << c.name;
  }
}

// An x264 stream's parameter sets and slices, in decoding order.
std::vector<std::vector<uint8_t>> Units(X264Stream* stream) {
  // Split has to run before nals() is read. The tests rely on each unit starting with its header
  // byte.
  stream->Split();
  std::vector<std::vector<uint8_t>> units;
  for (const wels_test::Nal& nal : stream->nals()) units.push_back(nal.Unit());
  return units;
}

// With two slices per picture, the unit after the first 0x65 is the second slice of the same
// picture. The broken slice must not leave a record behind, and the picture's first slice must
// stay in the list untouched.
TEST(NalHeaderTest, BrokenSliceIsGivenBackAndEndsTheAccessUnitOnlyWithConcealmentOff) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --slices 2");
  ASSERT_TRUE(stream.ok());
  const auto units = Units(&stream);
  for (int concealment : {ERROR_CON_DISABLE, ERROR_CON_SLICE_COPY}) {
    TestDecoder decoder(concealment);
    size_t i = 0;
    while (units[i][0] != 0x65) decoder.Feed(units[i++]);  // parameter sets and SEI
    ASSERT_NE(nullptr, decoder.Feed(units[i]));
    ASSERT_EQ(1u, decoder.list()->uiHandedOut);
    PNalUnit first = decoder.list()->ppUnits[0];
    // The second slice cut after its first byte: its header cannot be read.
    EXPECT_EQ(nullptr, decoder.Feed({units[i + 1][0], units[i + 1][1]})) << concealment;
    EXPECT_EQ(1u, decoder.list()->uiHandedOut) << concealment;
    EXPECT_EQ(first, decoder.list()->ppUnits[0]);
    // Tested as a bit, not for equality, so other error bits may be set beside it.
    EXPECT_TRUE(decoder.ctx()->iErrorCode & DecodeStatusBitstreamError);
    EXPECT_EQ(concealment == ERROR_CON_DISABLE, decoder.ctx()->bAccessUnitReady) << concealment;
  }
}

// A 16x16 picture has 1 macroblock, so the limit is 1 + 1 = 2 slices: two feeds succeed and the
// third is refused. The refusal also closes the access unit, whose last unit then has index 1.
TEST(NalHeaderTest, APictureHoldsNoMoreSlicesThanMacroblocksPlusOne) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0", "16x16");  // one macroblock
  ASSERT_TRUE(stream.ok());
  const auto units = Units(&stream);
  TestDecoder decoder;
  size_t i = 0;
  while (units[i][0] != 0x65) decoder.Feed(units[i++]);
  // The same slice again and again belongs to the same picture.
  EXPECT_NE(nullptr, decoder.Feed(units[i]));
  EXPECT_NE(nullptr, decoder.Feed(units[i]));
  EXPECT_EQ(0, decoder.ctx()->iErrorCode);
  EXPECT_EQ(nullptr, decoder.Feed(units[i]));
  EXPECT_EQ(DecodeStatusBitstreamError, decoder.ctx()->iErrorCode);
  EXPECT_EQ(2u, decoder.list()->uiHandedOut);
  EXPECT_TRUE(decoder.ctx()->bAccessUnitReady);
  EXPECT_EQ(1u, decoder.list()->uiLast);
}

// Two slices of one picture; each case edits one field of the second.
TEST(AccessUnitBoundaryTest, EachTestStartsANewAccessUnit) {
  TestDecoder decoder;
  // other_sps has the same zeroed content as sps, so the case that makes it the layer's active SPS
  // can only differ by address.
  SSps sps = {}, other_sps = {};
  sps.uiPocType = 0;
  SNalUnit prev = {}, base = {};
  prev.sNalHeaderExt.sNalUnitHeader = {0, 3, 5};
  prev.sNalHeaderExt.bIdrFlag = 1;
  prev.sSliceHeaderExt.sSliceHeader.uiIdrPicId = 1;
  // An exact copy, so that without an edit the two slices belong to one picture.
  base = prev;
  using Edit = std::function<void(SNalUnit*, SSps*, SDecoderContext*)>;
  const struct {
    const char* name;
    // An edit may change the current unit, the SPS passed to the call or the decoder's context.
    // The context cases capture the local SPS objects by reference to point at them.
    Edit edit;
    bool new_au;
  } kCases[] = {
      {"same picture", [](SNalUnit*, SSps*, SDecoderContext*) {}, false},
      {"1 layer decodes with another SPS",
       [&](SNalUnit*, SSps*, SDecoderContext* c) { c->sParamSets.pActiveSpsOfLayer[0] = &other_sps; }, true},
      {"1 layer decodes with this SPS",
       [&](SNalUnit*, SSps*, SDecoderContext* c) { c->sParamSets.pActiveSpsOfLayer[0] = &sps; }, false},
      {"2 temporal id", [](SNalUnit* u, SSps*, SDecoderContext*) { u->sNalHeaderExt.uiTemporalId = 1; }, true},
      {"3 frame_num", [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.iFrameNum = 1; },
       true},
      {"4 lower redundant_pic_cnt",
       [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.iRedundantPicCnt = -1; }, true},
      {"5 lower dependency id",
       [](SNalUnit* u, SSps*, SDecoderContext*) { u->sNalHeaderExt.uiDependencyId = 0; }, true},
      {"5 pps id", [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.iPpsId = 1; }, true},
      {"5 pps id on a higher dependency id",
       [](SNalUnit* u, SSps*, SDecoderContext*) {
         // The same PPS change starts a new access unit when the dependency id is equal. Here the
         // id rises from 0 to 1, and a higher layer of the same picture may use another PPS.
         u->sSliceHeaderExt.sSliceHeader.iPpsId = 1;
         u->sNalHeaderExt.uiDependencyId = 1;
       },
       false},
      {"6 field_pic_flag",
       [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.bFieldPicFlag = true; }, true},
      {"6 bottom_field_flag",
       [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.bBottomFiledFlag = true; }, true},
      {"7 nal_ref_idc 0", [](SNalUnit* u, SSps*, SDecoderContext*) { u->sNalHeaderExt.sNalUnitHeader.uiNalRefIdc = 0; },
       true},
      {"7 nal_ref_idc 1", [](SNalUnit* u, SSps*, SDecoderContext*) { u->sNalHeaderExt.sNalUnitHeader.uiNalRefIdc = 1; },
       false},
      {"8 IDR flag", [](SNalUnit* u, SSps*, SDecoderContext*) { u->sNalHeaderExt.bIdrFlag = 0; }, true},
      {"8 idr_pic_id", [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.uiIdrPicId = 2; },
       true},
      {"9 pic_order_cnt_lsb",
       [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.iPicOrderCntLsb = 2; }, true},
      {"9 delta_pic_order_cnt_bottom",
       [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.iDeltaPicOrderCntBottom = 1; },
       true},
      {"9 delta_pic_order_cnt[0] with POC type 0",
       [](SNalUnit* u, SSps*, SDecoderContext*) { u->sSliceHeaderExt.sSliceHeader.iDeltaPicOrderCnt[0] = 1; }, false},
      {"9 delta_pic_order_cnt[1] with POC type 1",
       [](SNalUnit* u, SSps* s, SDecoderContext*) {
         // The order count type has to change too, because the delta counts matter only for type
         // 1; the case before this one makes a similar edit under type 0 and expects no boundary.
         s->uiPocType = 1;
         u->sSliceHeaderExt.sSliceHeader.iDeltaPicOrderCnt[1] = 1;
       },
       true},
      {"9 pic_order_cnt_lsb with POC type 2",
       [](SNalUnit* u, SSps* s, SDecoderContext*) {
         s->uiPocType = 2;
         u->sSliceHeaderExt.sSliceHeader.iPicOrderCntLsb = 2;
       },
       false},
  };
  for (const auto& c : kCases) {
    SNalUnit cur = base;
    SNalUnit before = prev;
    // The SPS and the context are shared by all cases, so what an earlier edit left in them is
    // undone here. The two units are fresh copies instead.
    sps.uiPocType = 0;
    memset(decoder.ctx()->sParamSets.pActiveSpsOfLayer, 0, sizeof(decoder.ctx()->sParamSets.pActiveSpsOfLayer));
    // The current unit's dependency id is already 0 and unsigned, so the previous unit's is raised
    // to 1 to make the current one lower. The case is picked by its name: renaming it without
    // changing this line would leave both ids at 0.
    if (std::string(c.name).find("lower dependency") != std::string::npos) before.sNalHeaderExt.uiDependencyId = 1;
    c.edit(&cur, &sps, decoder.ctx());
    EXPECT_EQ(c.new_au, IsNewAccessUnit(decoder.ctx(), &cur, &before, &sps)) << c.name;
  }
}

// The two PPS objects have different addresses but equal bytes, and the first check expects no
// boundary. The PPS is therefore compared by content, and one changed flag is enough to start a
// new access unit.
TEST(AccessUnitBoundaryTest, SavedHeaderDiffersByOnePpsByte) {
  SSps sps = {};
  SPps pps_a = {}, pps_b = {};
  SNalUnitHeaderExt nal = {};
  nal.sNalUnitHeader = {0, 3, 1};
  SSliceHeader saved = {}, cur = {};
  saved.pSps = cur.pSps = &sps;
  saved.pPps = &pps_a;
  cur.pPps = &pps_b;
  EXPECT_FALSE(IsNewAccessUnitVsSaved(&nal, &nal, &saved, &cur));
  pps_b.bConstainedIntraPredFlag = 1;
  EXPECT_TRUE(IsNewAccessUnitVsSaved(&nal, &nal, &saved, &cur));
  // Makes the PPSs equal again, so that the next two results come from the quality id and the SPS
  // id alone.
  pps_b = pps_a;
  SNalUnitHeaderExt higher_quality = nal;
  higher_quality.uiQualityId = 1;
  EXPECT_TRUE(IsNewAccessUnitVsSaved(&higher_quality, &nal, &saved, &cur));
  cur.iSpsId = 1;
  EXPECT_TRUE(IsNewAccessUnitVsSaved(&nal, &nal, &saved, &cur));
}

// Every unit of the stream in order; the access units found, with their units.
std::vector<uint32_t> AccessUnits(const std::vector<std::vector<uint8_t>>& units, TestDecoder* decoder) {
  // Units are counted per access unit after each feed, and a count of 0 means that none is
  // complete yet. The last picture has no following slice to close it, so it is taken after
  // SetAtEnd; without that step one access unit would be lost.
  std::vector<uint32_t> found;
  for (const auto& unit : units) {
    decoder->Feed(unit);
    EXPECT_EQ(0, decoder->last_set_result());
    if (const uint32_t count = decoder->TakeAccessUnit()) found.push_back(count);
  }
  decoder->SetAtEnd();
  if (const uint32_t count = decoder->TakeAccessUnit()) found.push_back(count);
  return found;
}

int64_t ProbedFrames(const X264Stream& stream) {
  // With -count_frames ffprobe decodes the stream and counts the frames it gets. If it prints
  // nothing, atoll gives 0, which can't match a stream in which access units were found.
  const std::string out = wels_test::Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                         "stream=nb_read_frames -of csv=p=0 " + stream.path());
  return atoll(out.c_str());
}

// The options vary what lies between pictures and how pictures are cut: a fixed or varying number
// of slices, delimiters, filler and repeated IDR pictures. The number of access units found must
// equal the number of decoded frames each time.
TEST(AccessUnitBoundaryTest, X264AccessUnitsEqualFfprobeFrameCounts) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const struct {
    const char* options;
    uint32_t slices;  // per access unit, 0 when it varies
  } kCases[] = {
      {"--slices 4", 4},
      {"--slice-max-size 600", 0},
      {"--aud", 0},
      {"--nal-hrd cbr --vbv-bufsize 500 --vbv-maxrate 400 --bitrate 400 --filler", 0},
      {"--keyint 4 --ref 2", 1},
  };
  for (const auto& c : kCases) {
    X264Stream stream(std::string("--bframes 0 ") + c.options, "352x288", 12);
    ASSERT_TRUE(stream.ok()) << c.options;
    TestDecoder decoder;
    std::vector<uint32_t> found = AccessUnits(Units(&stream), &decoder);
    EXPECT_EQ(ProbedFrames(stream), static_cast<int64_t>(found.size())) << c.options;
    // Compares every access unit at once: with 4 slices, each entry of the list must be 4.
    if (c.slices != 0) EXPECT_EQ(std::vector<uint32_t>(found.size(), c.slices), found) << c.options;
    EXPECT_EQ(0, decoder.ctx()->iErrorCode) << c.options;
  }
}

}  // namespace
}  // namespace wels
