/*
 * Drives the decoder with streams that x264 encodes on the spot and checks states, pictures,
 * options, statistics and log texts, with ffprobe supplying many of the expected values. The
 * fixture opens the decoder, collects its log and usually swaps in a scripted slice stage whose
 * samples follow from frame number and position, so output can be predicted without real
 * macroblock decoding. Tests that need real reconstruction or concealment keep the default stage.
 * Others cut, drop or mix access units to provoke lost references, resets and frozen output, and
 * the last one starves a child process of memory.
 */
#include "codec/decoder/wels_decoder.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/decoder/test_slice_stage.h"
#include "codec/decoder/test_trace.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::PatternLuma;
using wels_test::ScriptedSliceStage;
using wels_test::AccessUnits;
using wels_test::ChunkType;
using wels_test::NalChunks;
using wels_test::X264Stream;

typedef std::vector<uint8_t> Bytes;

// ffprobe's count of the stream's pictures, decoded by ffmpeg.
int ProbedFrameCount(const X264Stream& stream) {
  const std::string out = wels_test::Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                         "stream=nb_read_frames -of csv=p=0 " + stream.path());
  // Empty output from a failed ffprobe run turns into 0 here, which then shows up as a count
  // mismatch in the calling test.
  return atoi(out.c_str());
}

// Holds one decoder together with what it writes to: the log lines, the plane pointers and the
// buffer record. A test may call Open several times; each call replaces the decoder, but lines_
// and the slices recorded by stage_ carry on until the test clears them.
class WelsDecoderTest : public ::testing::Test {
 protected:
  // The trace options and the stage are set before Initialize, so the log of the opening itself is
  // captured and the first context already has the scripted stage. An ASSERT in a helper leaves
  // the helper and not the test, so a failed Initialize is recorded while the test body runs on.
  void Open(int concealment = ERROR_CON_DISABLE, bool scripted = true) {
    decoder_.reset(new CWelsDecoder());
    int level = WELS_LOG_DETAIL;
    decoder_->SetOption(DECODER_OPTION_TRACE_LEVEL, &level);
    WelsTraceCallback sink = &Keep;
    decoder_->SetOption(DECODER_OPTION_TRACE_CALLBACK, &sink);
    void* me = this;
    // The option takes the address of a pointer, hence &me and not this. Lines logged before this
    // call carry a null context and are dropped by Keep.
    decoder_->SetOption(DECODER_OPTION_TRACE_CALLBACK_CONTEXT, &me);
    if (scripted) decoder_->SetSliceStage(stage_.table());
    SDecodingParam param = {};
    param.eErrorConMethod = concealment;
    param.uiTargetDqLayer = 255;
    ASSERT_EQ(decoder_->Initialize(&param), 0);
  }
  // Looks for a part of a line in everything logged since lines_ was last cleared, so a test that
  // repeats a scenario has to clear lines_ first or it may match an older run.
  bool Logged(const std::string& text) const {
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Goes through DecodeFrameNoDelay, which flushes when the data alone gave no picture, so a
  // picture completed by this unit is in planes_ on return. The returned state is the union of the
  // error bits of both calls.
  int32_t Decode(const Bytes& au) {
    info_ = SWelsDecBufferInfo{};
    return decoder_->DecodeFrameNoDelay(au.data(), static_cast<int>(au.size()), planes_, &info_);
  }
  // The start value -99 makes an option that reports success without writing anything stand out in
  // the comparison.
  int Option(EWelsDecoderOption id) {
    int v = -99;
    EXPECT_EQ(decoder_->GetOption(id, &v), 0) << id;
    return v;
  }
  static void Keep(void* context, int, const char* text) {
    if (context != nullptr) static_cast<WelsDecoderTest*>(context)->lines_.push_back(text);
  }

  // Declared before decoder_ and so destroyed after it: the decoder keeps a pointer to this
  // stage's table.
  ScriptedSliceStage stage_;
  std::vector<std::string> lines_;  // outlives the decoder, which logs when it goes
  std::unique_ptr<CWelsDecoder> decoder_;
  unsigned char* planes_[3] = {};
  SWelsDecBufferInfo info_ = {};
};

TEST_F(WelsDecoderTest, CallsBeforeInitializeAndWrongModes) {
  CWelsDecoder decoder;
  EXPECT_EQ(decoder.Initialize(nullptr), 1);
  unsigned char* planes[3];
  SWelsDecBufferInfo info = {};
  const unsigned char data[] = {0, 0, 1, 0x65};
  // Both calls are turned away before a byte of data is read, so the content of the array does not
  // matter here.
  EXPECT_EQ(decoder.DecodeFrame2(data, 4, planes, &info), DecodeStatusInitExpected);
  EXPECT_EQ(decoder.DecodeFrameNoDelay(data, 4, planes, &info), DecodeStatusInitExpected);
  int v = 0;
  EXPECT_EQ(decoder.GetOption(DECODER_OPTION_FRAME_NUM, &v), 4);
  EXPECT_EQ(decoder.SetOption(DECODER_OPTION_ERROR_CON_IDC, &v), DecodeStatusInitExpected);
  // The trace level is one of the three options that work without a context; the two option calls
  // above need one.
  EXPECT_EQ(decoder.SetOption(DECODER_OPTION_TRACE_LEVEL, &v), 0);

  SDecodingParam param = {};
  param.bParseOnly = true;
  // A method is requested together with parse-only mode to show that opening succeeds and the
  // request is dropped, whereas the same request through SetOption at the end is refused with 1.
  param.eErrorConMethod = 2;
  ASSERT_EQ(decoder.Initialize(&param), 0);
  EXPECT_EQ(decoder.DecodeFrame2(data, 4, planes, &info), DecodeStatusInvalidArgument);
  EXPECT_EQ(decoder.GetOption(DECODER_OPTION_ERROR_CON_IDC, &v), 0);
  EXPECT_EQ(v, 0);  // parse-only turns concealment off
  v = 2;
  EXPECT_EQ(decoder.SetOption(DECODER_OPTION_ERROR_CON_IDC, &v), 1);
}

TEST_F(WelsDecoderTest, LogTextsOfRefusals) {
  Open();
  // A second decoder that is never opened, logging into the same lines_, so the refusals of an
  // unopened decoder can be checked next to those of the open one.
  CWelsDecoder fresh;
  int level = WELS_LOG_DETAIL;
  fresh.SetOption(DECODER_OPTION_TRACE_LEVEL, &level);
  WelsTraceCallback sink = &Keep;
  fresh.SetOption(DECODER_OPTION_TRACE_CALLBACK, &sink);
  void* me = this;
  fresh.SetOption(DECODER_OPTION_TRACE_CALLBACK_CONTEXT, &me);
  fresh.Initialize(nullptr);
  EXPECT_TRUE(Logged("Error:CWelsDecoder::Initialize(), invalid input argument."));
  SWelsDecBufferInfo info = {};
  fresh.DecodeFrame2(nullptr, 0, planes_, &info);
  EXPECT_TRUE(Logged("Error:Call DecodeFrame2 without Initialize.\n"));
  int v = 0;
  EXPECT_EQ(decoder_->SetOption(DECODER_OPTION_GET_STATISTICS, &v), 1);
  EXPECT_TRUE(Logged("Warning:CWelsDecoder::SetOption():DECODER_OPTION_GET_STATISTICS: this option is get-only!"));
  EXPECT_EQ(decoder_->SetOption(DECODER_OPTION_GET_SAR_INFO, &v), 1);
  EXPECT_TRUE(Logged("Warning:CWelsDecoder::SetOption():DECODER_OPTION_GET_SAR_INFO: this option is get-only!"));
  // Requests and the value read back: 12 is lowered to the highest method, 7, and -3 is raised to
  // 0, while 2 lies in range and stays.
  struct Case {
    int value;
    int stored;
  } cases[] = {{12, 7}, {-3, 0}, {2, 2}};
  for (const Case& c : cases) {
    v = c.value;
    EXPECT_EQ(decoder_->SetOption(DECODER_OPTION_ERROR_CON_IDC, &v), 0);
    EXPECT_EQ(Option(DECODER_OPTION_ERROR_CON_IDC), c.stored);
  }
  // No stream has been decoded yet, so there is neither a picture nor a sequence parameter set to
  // read from, and both options return 4.
  EXPECT_EQ(decoder_->GetOption(DECODER_OPTION_PPS_ID, &v), 4);
  EXPECT_EQ(decoder_->GetOption(DECODER_OPTION_PROFILE, &v), 4);
  EXPECT_EQ(Option(DECODER_OPTION_IS_REF_PIC), -1);
}

TEST_F(WelsDecoderTest, X264AccessUnitsGiveTheirPicturesInTheSameCall) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // Without B-frames decoding order is output order, so each access unit can give its own picture.
  // The crop takes 8 + 6 columns and 4 + 2 rows, leaving 162x138 of 176x144. With a key frame
  // every 5 pictures, numbers 0, 5 and 10 are IDRs, which makes the 3 counted at the end.
  X264Stream stream("--bframes 0 --ref 3 --keyint 5 --slices 2 --crop-rect 8,4,6,2 --sar 4:3", "176x144", 12);
  ASSERT_TRUE(stream.ok());
  const std::map<std::string, std::string> probe = stream.Probe();
  Open();
  int pictures = 0;
  for (const Bytes& au : AccessUnits(stream.bytes())) {
    ASSERT_EQ(Decode(au), 0) << pictures;
    ASSERT_EQ(info_.iBufferStatus, 1) << pictures;
    EXPECT_EQ(std::to_string(info_.iWidth), probe.at("width"));
    EXPECT_EQ(std::to_string(info_.iHeight), probe.at("height"));
    EXPECT_EQ(info_.iFormat, videoFormatI420);
    // The crop moves the planes: 8 columns and 4 rows in.
    const int frame_num = Option(DECODER_OPTION_FRAME_NUM);
    EXPECT_EQ(planes_[0][0], PatternLuma(frame_num, 8, 4));
    // One row down and two columns right of the visible origin (8, 4) is (10, 5). For frame number
    // 0 the pattern gives 16 + 10 + 15 = 41 there, and 16 + 8 + 12 = 36 at the origin.
    EXPECT_EQ(planes_[0][info_.iStride[0] + 2], PatternLuma(frame_num, 10, 5));
    EXPECT_EQ(Option(DECODER_OPTION_IS_REF_PIC), 1);
    ++pictures;
  }
  EXPECT_EQ(pictures, ProbedFrameCount(stream));
  EXPECT_EQ(Option(DECODER_OPTION_PROFILE), atoi(probe.at("profile") == "High" ? "100" : "77"));
  EXPECT_EQ(std::to_string(Option(DECODER_OPTION_LEVEL)), probe.at("level"));
  SVuiSarInfo sar = {};
  ASSERT_EQ(decoder_->GetOption(DECODER_OPTION_GET_SAR_INFO, &sar), 0);
  EXPECT_EQ(std::to_string(sar.uiSarWidth) + ":" + std::to_string(sar.uiSarHeight),
            probe.at("sample_aspect_ratio"));
  SDecoderStatistics stats = {};
  ASSERT_EQ(decoder_->GetOption(DECODER_OPTION_GET_STATISTICS, &stats), 0);
  EXPECT_EQ(stats.uiDecodedFrameCount, static_cast<uint32_t>(pictures));
  EXPECT_EQ(stats.uiIDRCorrectNum, 3u);  // keyint 5 over 12 pictures
}

// 1088 coded rows cropped by 4 at the bottom: 1080 rows from the same origin.
TEST_F(WelsDecoderTest, BottomCropKeepsThePlaneOrigins) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // 1080 rows are 67.5 macroblocks, so 68 rows of them are coded, 1088 lines. Cropping counts in
  // units of two lines for 4:2:0 video, so the 4 units take off 8.
  X264Stream stream("--bframes 0", "1920x1080", 1);
  ASSERT_TRUE(stream.ok());
  const std::map<std::string, std::string> probe = stream.Probe();
  Open();
  ASSERT_EQ(Decode(stream.bytes()), 0);
  ASSERT_EQ(info_.iBufferStatus, 1);
  EXPECT_EQ(std::to_string(info_.iWidth) + "x" + std::to_string(info_.iHeight),
            probe.at("width") + "x" + probe.at("height"));
  EXPECT_EQ(info_.iHeight, 1080);
  EXPECT_EQ(planes_[0][0], PatternLuma(0, 0, 0));
  // The last visible sample. The sum 16 + 1919 + 3 * 1079 = 5172 is cut to a byte, which leaves
  // 52; a wrong stride or origin would almost surely give another value.
  EXPECT_EQ(planes_[0][1079 * info_.iStride[0] + 1919], PatternLuma(0, 1919, 1079));
  SDecoderStatistics stats = {};
  ASSERT_EQ(decoder_->GetOption(DECODER_OPTION_GET_STATISTICS, &stats), 0);
  EXPECT_EQ(stats.uiHeight, 1080u);
}

TEST_F(WelsDecoderTest, FedWholeNalByNalOrByAccessUnitTheSameSlicesDecode) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --ref 2 --slices 3", "96x64", 6);
  ASSERT_TRUE(stream.ok());
  std::vector<std::vector<Bytes>> feedings = {{stream.bytes()}, NalChunks(stream.bytes()),
                                              AccessUnits(stream.bytes())};
  std::vector<std::vector<int>> seen;
  std::vector<int> outputs;
  for (const std::vector<Bytes>& pieces : feedings) {
    // stage_ is shared by the three runs, so the slices of the previous feeding have to go before
    // the next one starts.
    stage_.slices().clear();
    Open();
    int out = 0;
    for (const Bytes& piece : pieces) {
      info_ = SWelsDecBufferInfo{};
      // DecodeFrame2 is called directly, because the flush inside DecodeFrameNoDelay would end a
      // picture after its first slice when the stream is fed NAL by NAL.
      EXPECT_EQ(decoder_->DecodeFrame2(piece.data(), static_cast<int>(piece.size()), planes_, &info_), 0);
      out += info_.iBufferStatus;
    }
    info_ = SWelsDecBufferInfo{};
    // The stream's end is not visible in the data, so this flush brings out a last picture that is
    // still being held.
    EXPECT_EQ(decoder_->DecodeFrame2(nullptr, 0, planes_, &info_), 0);
    out += info_.iBufferStatus;
    std::vector<int> slices;
    // Packs a slice into one number: frame number 2 starting at macroblock 12 becomes 2012. A
    // 96x64 picture has 24 macroblocks, so the two parts cannot run into each other.
    for (const auto& s : stage_.slices()) slices.push_back(s.frame_num * 1000 + s.first_mb);
    seen.push_back(slices);
    SDecoderStatistics stats = {};
    decoder_->GetOption(DECODER_OPTION_GET_STATISTICS, &stats);
    outputs.push_back(static_cast<int>(stats.uiDecodedFrameCount));
  }
  // Six pictures of three slices each.
  EXPECT_EQ(seen[0].size(), 18u);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(seen[2], seen[0]);
  // One call counts the one picture it hands out.
  EXPECT_EQ(outputs[1], 6);
  EXPECT_EQ(outputs[2], 6);
}

TEST_F(WelsDecoderTest, MissingIdrAndFrameGaps) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // A key-frame distance of 30 over 5 pictures makes the first one the sole IDR, so nothing later
  // in the stream can repair a lost reference.
  X264Stream stream("--bframes 0 --ref 2 --keyint 30", "64x48", 5);
  ASSERT_TRUE(stream.ok());
  std::vector<Bytes> aus = AccessUnits(stream.bytes());
  ASSERT_EQ(aus.size(), 5u);
  // The parameter sets of the first unit without its IDR slice.
  Bytes sets;
  for (const Bytes& chunk : NalChunks(aus[0])) {
    if (ChunkType(chunk) != 5) sets.insert(sets.end(), chunk.begin(), chunk.end());
  }
  Bytes p_only = sets;
  // Parameter sets followed by the first P picture: the decoder knows the picture size but has no
  // reference to predict from.
  p_only.insert(p_only.end(), aus[1].begin(), aus[1].end());
  Open();
  int32_t state = Decode(p_only);
  // The state is masked with the two expected bits and compared with both, so each of them must be
  // set while further error bits are allowed.
  EXPECT_EQ(state & (DecodeStatusRefLost | DecodeStatusNoParamSets), DecodeStatusRefLost | DecodeStatusNoParamSets);
  EXPECT_EQ(info_.iBufferStatus, 0);
  // Right after opening, the lost key frame is not logged.
  EXPECT_FALSE(Logged("UpdateAccessUnit():::::Key frame lost.....CAN NOT find IDR from current AU."));
  SDecoderStatistics stats = {};
  decoder_->GetOption(DECODER_OPTION_GET_STATISTICS, &stats);
  EXPECT_EQ(stats.uiIDRLostNum, 1u);
  // Each access unit without its IDR counts once while the IDR is awaited.
  Decode(aus[2]);
  decoder_->GetOption(DECODER_OPTION_GET_STATISTICS, &stats);
  EXPECT_EQ(stats.uiIDRLostNum, 2u);

  // With concealment the P predicts from a stand-in: output, marked concealed.
  Open(ERROR_CON_SLICE_COPY);
  state = Decode(p_only);
  EXPECT_EQ(state & DecodeStatusNoParamSets, 0);
  EXPECT_NE(state & DecodeStatusRefLost, 0);
  EXPECT_NE(state & DecodeStatusDataConcealed, 0);
  EXPECT_EQ(info_.iBufferStatus, 1);

  // frame_num 1 then 3: a gap.
  for (int concealment : {ERROR_CON_DISABLE, ERROR_CON_SLICE_COPY}) {
    // Both rounds look for the same message, so the lines of the first must not satisfy the
    // second.
    lines_.clear();
    Open(concealment);
    ASSERT_EQ(Decode(aus[0]), 0);
    ASSERT_EQ(Decode(aus[1]), 0);
    // The unit with frame number 2 is left out. Without concealment the picture is withheld; with
    // it the picture comes out and is marked as concealed.
    state = Decode(aus[3]);
    EXPECT_TRUE(Logged("referencing pictures lost due frame gaps exist, prev_frame_num: 1, curr_frame_num: 3"));
    EXPECT_NE(state & DecodeStatusRefLost, 0);
    EXPECT_EQ(info_.iBufferStatus, concealment == ERROR_CON_DISABLE ? 0 : 1) << concealment;
    if (concealment != ERROR_CON_DISABLE) EXPECT_NE(state & DecodeStatusDataConcealed, 0);
  }
}

TEST_F(WelsDecoderTest, NonReferencePictureAndStatisticsInterval) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --ref 1", "64x48", 5);
  ASSERT_TRUE(stream.ok());
  std::vector<Bytes> aus = AccessUnits(stream.bytes());
  Open();
  // An unsigned int, since SetOption reads 32 unsigned bits. With 2 as the interval the statistics
  // line appears after the second picture.
  unsigned interval = 2;
  decoder_->SetOption(DECODER_OPTION_STATISTICS_LOG_INTERVAL, &interval);
  ASSERT_EQ(Decode(aus[0]), 0);
  ASSERT_EQ(Decode(aus[1]), 0);
  EXPECT_TRUE(Logged("DecoderStatistics: uiWidth=64, uiHeight=48"));
  // The last picture made non-reference: its frame number repeats no gap.
  Bytes last = aus[2];
  for (size_t i = 0; i + 3 < last.size(); ++i) {
    // Finds each start code followed by a NAL of type 1, a non-IDR slice, and clears the two
    // nal_ref_idc bits of its header: 0x41 & 0x9f = 0x01. The type in the low five bits stays 1,
    // so the slice itself still parses.
    if (last[i] == 0 && last[i + 1] == 0 && last[i + 2] == 1 && (last[i + 3] & 0x1f) == 1) last[i + 3] &= 0x9f;
  }
  ASSERT_EQ(Decode(last), 0);
  EXPECT_EQ(Option(DECODER_OPTION_IS_REF_PIC), 0);
  EXPECT_EQ(info_.iBufferStatus, 1);
}

TEST_F(WelsDecoderTest, CabacStreamsDecodeEveryFrame) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0", "64x48", 2);
  ASSERT_TRUE(stream.ok());
  // The second argument keeps the default stage, so the macroblocks are really decoded here; x264
  // uses CABAC unless told otherwise.
  Open(ERROR_CON_DISABLE, false);
  const std::vector<Bytes> units = AccessUnits(stream.bytes());
  ASSERT_EQ(units.size(), 2u);
  for (const Bytes& unit : units) {
    EXPECT_EQ(Decode(unit), 0);
    EXPECT_EQ(info_.iBufferStatus, 1);
  }
  // Creates and destroys a decoder through the public factory functions, which the fixture
  // bypasses.
  ISVCDecoder* made = nullptr;
  ASSERT_EQ(WelsCreateDecoder(&made), 0);
  ASSERT_NE(made, nullptr);
  WelsDestroyDecoder(made);
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

TEST_F(WelsDecoderTest, ParseOnlyEmitsParameterSetsBeforeAnIdrAndSlicesAfter) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --ref 1 --slices 2 --keyint 3", "96x64", 4);
  ASSERT_TRUE(stream.ok());
  // Built by hand because Open does not set parse-only mode; no log is collected in this test.
  decoder_.reset(new CWelsDecoder());
  decoder_->SetSliceStage(stage_.table());
  SDecodingParam param = {};
  param.bParseOnly = true;
  param.uiTargetDqLayer = 255;
  ASSERT_EQ(decoder_->Initialize(&param), 0);
  unsigned char* planes[3];
  SWelsDecBufferInfo info = {};
  EXPECT_EQ(decoder_->DecodeFrame2(stream.bytes().data(), 10, planes, &info), DecodeStatusInvalidArgument);

  std::vector<Bytes> pieces = AccessUnits(stream.bytes());
  // An empty piece is passed on as null with length 0, which the decoder takes as the end of the
  // stream.
  pieces.push_back({});  // the flush
  std::vector<int> counts;
  Bytes composed;
  for (const Bytes& piece : pieces) {
    SParserBsInfo out = {};
    EXPECT_EQ(decoder_->DecodeParser(piece.empty() ? nullptr : piece.data(), static_cast<int>(piece.size()), &out), 0);
    if (out.iNalNum == 0) continue;
    counts.push_back(out.iNalNum);
    EXPECT_EQ(out.iSpsWidthInPixel, 96);
    EXPECT_EQ(out.iSpsHeightInPixel, 64);
    int total = 0;
    // The units lie one after another in pDstBuff without gaps, so the running total of the
    // lengths is the offset of the next one. A wrong length would make the start-code check of the
    // following unit fail.
    for (int i = 0; i < out.iNalNum; ++i) {
      // Every unit is emitted with a 4-byte start code and no trailing zero.
      const unsigned char* nal = out.pDstBuff + total;
      const int len = out.pNalLenInByte[i];
      // Longer than the 4-byte start code plus the one-byte NAL header, so the unit has a payload.
      ASSERT_GT(len, 5);
      EXPECT_EQ(Bytes(nal, nal + 4), (Bytes{0, 0, 0, 1})) << counts.size() << " " << i;
      EXPECT_NE(nal[len - 1], 0) << counts.size() << " " << i;
      total += len;
    }
    composed.insert(composed.end(), out.pDstBuff, out.pDstBuff + total);
  }
  // IDR, P, P, IDR: sets and two slices, then two slices each.
  EXPECT_EQ(counts, (std::vector<int>{4, 2, 2, 4}));
  // ffprobe reads the composed stream as the original one.
  char path[] = "/tmp/parse_only_XXXXXX";
  // mkstemp replaces the X characters with a unique name and opens the file, so tests running in
  // parallel do not share it.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, composed.data(), composed.size()), static_cast<ssize_t>(composed.size()));
  close(fd);
  const std::string probed = wels_test::Run(std::string("ffprobe -v error -count_frames -show_entries "
                                                        "stream=nb_read_frames,width,height -of csv=p=0 ") + path);
  unlink(path);
  // ffprobe prints width, height and the number of frames it could decode, so a unit damaged on
  // the way through the parser would show in the last field.
  EXPECT_EQ(probed, "96,64,4\n");
}

TEST_F(WelsDecoderTest, ParseOnlyIncompletePictureIsPending) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --ref 1", "96x64", 2);
  ASSERT_TRUE(stream.ok());
  decoder_.reset(new CWelsDecoder());
  decoder_->SetSliceStage(stage_.table());
  // A 96x64 picture has 24 macroblocks, and the stage stops after 12 of them in the picture with
  // frame number 0. That picture stays incomplete, so DecodeParser keeps its units back.
  stage_.SetHalfSlice(0);
  SDecodingParam param = {};
  param.bParseOnly = true;
  param.uiTargetDqLayer = 255;
  ASSERT_EQ(decoder_->Initialize(&param), 0);
  SParserBsInfo out = {};
  EXPECT_EQ(decoder_->DecodeParser(stream.bytes().data(), static_cast<int>(stream.bytes().size()), &out),
            DecodeStatusFramePending);
  EXPECT_EQ(out.iNalNum, 0);
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

TEST_F(WelsDecoderTest, SixteenReferencesSlideThroughFrameNumWraps) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // One macroblock per picture keeps 600 pictures quick. A key-frame distance of 600 means no
  // second IDR resets frame_num, so a drop in its value is a wrap.
  X264Stream stream("--bframes 0 --ref 16 --keyint 600 --preset ultrafast", "16x16", 600);
  ASSERT_TRUE(stream.ok());
  const std::map<std::string, int64_t> sps = stream.Trace("Sequence Parameter Set");
  // frame_num counts modulo this power of two: a coded value of 0 gives 16 and a value of 4 gives
  // 256.
  const int64_t max_frame_num = int64_t{1} << (sps.at("log2_max_frame_num_minus4") + 4);
  ASSERT_LT(max_frame_num, 600) << "the stream must wrap frame_num";
  Open();
  int pictures = 0, wraps = 0, last_frame_num = -1;
  for (const Bytes& au : AccessUnits(stream.bytes())) {
    ASSERT_EQ(Decode(au), 0) << pictures << " " << lines_.back();
    ASSERT_EQ(info_.iBufferStatus, 1) << pictures;
    const int frame_num = Option(DECODER_OPTION_FRAME_NUM);
    // Each wrap shows as a frame number below the one before it; an unbroken run of complete
    // pictures across it means the references were still ordered correctly.
    if (frame_num < last_frame_num) ++wraps;
    last_frame_num = frame_num;
    ++pictures;
  }
  EXPECT_EQ(pictures, 600);
  EXPECT_GE(wraps, 1);
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

TEST_F(WelsDecoderTest, OversizedInputResetsAndDecodingResumesAtAnIdr) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --ref 1 --keyint 2", "64x48", 3);
  ASSERT_TRUE(stream.ok());
  std::vector<Bytes> aus = AccessUnits(stream.bytes());
  ASSERT_EQ(aus.size(), 3u);
  Open();
  ASSERT_EQ(Decode(aus[0]), 0);
  // One byte more than the allowed 7077888. The content is irrelevant, as the size is checked
  // before the data is looked at.
  const Bytes huge(7077889, 0);
  // The reset leaves an open decoder behind, so the flush that DecodeFrameNoDelay adds runs on the
  // new context and its state is merged with the out-of-memory bit.
  EXPECT_EQ(Decode(huge), DecodeStatusOutOfMemory);
  EXPECT_TRUE(Logged("Max AU size exceeded. Allowed size = 7077888, current size = 7077889"));
  EXPECT_TRUE(Logged("ResetDecoder(), context error code is 4"));
  // The reset lost the parameter sets and references: the P waits for an IDR.
  EXPECT_NE(Decode(aus[1]), 0);
  EXPECT_EQ(info_.iBufferStatus, 0);
  EXPECT_EQ(Decode(aus[2]), 0);
  EXPECT_EQ(info_.iBufferStatus, 1);
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

TEST_F(WelsDecoderTest, FreezingMethodHoldsOutputFromASizeChangingErrorUntilAnIdr) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream small("--bframes 0 --ref 1 --keyint 30", "64x48", 2);
  // A key frame every 3 pictures makes b[0] and b[3] the IDRs. The first is withheld to start the
  // freeze and the second is used to end it.
  X264Stream large("--bframes 0 --ref 1 --keyint 3", "96x64", 4);
  ASSERT_TRUE(small.ok() && large.ok());
  std::vector<Bytes> a = AccessUnits(small.bytes());
  std::vector<Bytes> b = AccessUnits(large.bytes());
  ASSERT_EQ(b.size(), 4u);
  Bytes b_sets_and_p;
  for (const Bytes& chunk : NalChunks(b[0])) {
    if (ChunkType(chunk) != 5) b_sets_and_p.insert(b_sets_and_p.end(), chunk.begin(), chunk.end());
  }
  // The larger stream's parameter sets joined to its first P picture, so the size changes without
  // a key frame to start from.
  b_sets_and_p.insert(b_sets_and_p.end(), b[1].begin(), b[1].end());
  Open(ERROR_CON_SLICE_COPY_CROSS_IDR_FREEZE_RES_CHANGE);
  EXPECT_EQ(Decode(a[0]), 0);
  EXPECT_EQ(info_.iBufferStatus, 1);
  EXPECT_EQ(Decode(a[1]), 0);
  EXPECT_EQ(info_.iBufferStatus, 1);
  // The new size arrives without its IDR: an erroneous picture of another size.
  EXPECT_NE(Decode(b_sets_and_p), 0);
  EXPECT_EQ(info_.iBufferStatus, 0);
  EXPECT_TRUE(Logged("UpdateAccessUnit():::::Key frame lost.....CAN NOT find IDR from current AU."));
  // The state does not matter here; the point is that another picture of the new size still
  // produces no output.
  Decode(b[2]);
  EXPECT_EQ(info_.iBufferStatus, 0);
  // The next IDR, complete and error-free, ends the freeze.
  EXPECT_EQ(Decode(b[3]), 0);
  EXPECT_EQ(info_.iBufferStatus, 1);
  EXPECT_EQ(info_.iWidth, 96);
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

// The first access unit with its second slice removed, then an access-unit
// delimiter: the boundary conceals the IDR before the P arrives.
Bytes IdrMissingASlice(const Bytes& au) {
  Bytes kept;
  int slices = 0;
  for (const Bytes& chunk : NalChunks(au)) {
    // The counter moves on IDR slices alone, because the type test comes first. Parameter sets and
    // the first slice are kept and the second slice is skipped.
    if (ChunkType(chunk) == 5 && ++slices == 2) continue;
    kept.insert(kept.end(), chunk.begin(), chunk.end());
  }
  const Bytes delimiter = {0, 0, 0, 1, 0x09, 0xf0};
  kept.insert(kept.end(), delimiter.begin(), delimiter.end());
  return kept;
}

TEST_F(WelsDecoderTest, WholePictureOnAConcealedReference) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --ref 1 --slices 2 --keyint 30", "64x48", 2);
  ASSERT_TRUE(stream.ok());
  std::vector<Bytes> aus = AccessUnits(stream.bytes());
  ASSERT_EQ(aus.size(), 2u);
  const Bytes damaged_idr = IdrMissingASlice(aus[0]);
  for (bool keep_concealing : {true, false}) {
    lines_.clear();
    // The default stage is kept because real concealment has to fill the missing slice of the IDR.
    Open(ERROR_CON_SLICE_COPY, false);
    int32_t state = Decode(damaged_idr);
    EXPECT_NE(state & DecodeStatusDataConcealed, 0);
    EXPECT_EQ(info_.iBufferStatus, 1);
    // Concealment is switched off between the two pictures, so the concealed IDR is already a
    // reference when the complete P is decoded under the stricter rule.
    if (!keep_concealing) {
      int off = ERROR_CON_DISABLE;
      ASSERT_EQ(decoder_->SetOption(DECODER_OPTION_ERROR_CON_IDC, &off), 0);
    }
    // The P itself arrives whole.
    state = Decode(aus[1]);
    if (keep_concealing) {
      EXPECT_EQ(info_.iBufferStatus, 1);
      EXPECT_EQ(state & DecodeStatusDataConcealed, DecodeStatusDataConcealed);
    } else {
      // The P has no bitstream error of its own, yet it is not shown, because what it predicts
      // from was concealed. In the other round it is shown and carries the concealed mark.
      EXPECT_EQ(info_.iBufferStatus, 0);
      EXPECT_EQ(state & DecodeStatusBitstreamError, 0);
      EXPECT_TRUE(Logged("returned error from decoding:[0x2725]"));
    }
  }
}

// In screen-content mode every new picture starts grey, so what no slice
// wrote shows no earlier picture; otherwise a reused picture keeps its old
// samples.
TEST_F(WelsDecoderTest, ScreenContentPicturesStartGrey) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream stream("--bframes 0 --ref 1 --keyint 30", "64x48", 6);
  ASSERT_TRUE(stream.ok());
  std::vector<Bytes> aus = AccessUnits(stream.bytes());
  ASSERT_EQ(aus.size(), 6u);
  for (bool screen : {false, true}) {
    decoder_.reset(new CWelsDecoder());
    decoder_->SetSliceStage(stage_.table());
    // With one IDR at the start, frame_num equals the picture's index. Picture 4 has 12
    // macroblocks, of which the stage writes the first 6.
    stage_.SetHalfSlice(4);
    SDecodingParam param = {};
    param.eErrorConMethod = ERROR_CON_SLICE_COPY;
    param.uiTargetDqLayer = 255;
    param.bScreenContentMode = screen;
    ASSERT_EQ(decoder_->Initialize(&param), 0);
    bool shown = false, grey = true, stale = false;
    for (size_t i = 0; i < aus.size(); ++i) {
      info_ = SWelsDecBufferInfo{};
      // The index travels as time stamp, so the half-written picture is recognised when it comes
      // out, whichever call delivers it.
      info_.uiInBsTimeStamp = i;
      decoder_->DecodeFrameNoDelay(aus[i].data(), static_cast<int>(aus[i].size()), planes_, &info_);
      if (info_.iBufferStatus != 1 || info_.uiOutYuvTimeStamp != 4) continue;
      shown = true;
      // The scripted concealment fills nothing: macroblocks 6-11 (the lower
      // half) stay as found, grey or the pattern of one earlier frame.
      for (int frame_num = 0; frame_num < 4; ++frame_num) {
        bool earlier = true;
        for (int y = 16; y < 48; ++y) {
          for (int x = y < 32 ? 32 : 0; x < 64; ++x) {
            const uint8_t sample = planes_[0][y * info_.iStride[0] + x];
            grey &= sample == 128;
            earlier &= sample == PatternLuma(frame_num, x, y);
          }
        }
        // One earlier picture has to match over the whole area. The patterns of frame numbers 0 to
        // 3 differ by 8 per step, so a match points to a single picture.
        stale |= earlier;
      }
    }
    EXPECT_TRUE(shown) << "screen " << screen;
    EXPECT_EQ(grey, screen) << "screen " << screen;
    EXPECT_EQ(stale, !screen) << "screen " << screen;
  }
}

}  // namespace
}  // namespace wels

namespace wels {
namespace {

// Exit codes of the child below.
enum AllocatorFailureStep { kAllDone = 0, kFirstIdr = 10, kNoOutOfMemory, kPictureAfterReset, kNoIdrAfterReset };
// Differs from all the step codes, so the parent can tell "the limit has no effect here" from a
// failed step and skip the test.
constexpr int kLimitNotEnforced = 77;

// In a child whose address space ends a few MB above what it holds: a
// 1080p IDR cannot get its pictures, the decoder resets and reports
// 0x4000, the next P waits and the next IDR decodes.
int DecodeUnderAnAddressSpaceLimit(const std::vector<Bytes>& small, const Bytes& large_idr) {
  CWelsDecoder decoder;
  SDecodingParam param = {};
  param.uiTargetDqLayer = 255;
  if (decoder.Initialize(&param) != 0) return kFirstIdr;
  unsigned char* planes[3] = {};
  SWelsDecBufferInfo info = {};
  const auto decode = [&](const Bytes& au) {
    info = SWelsDecBufferInfo{};
    return decoder.DecodeFrameNoDelay(au.data(), static_cast<int>(au.size()), planes, &info);
  };
  // A small picture is decoded before the limit is set, so the memory for normal work is already
  // part of the size measured next.
  if (decode(small[0]) != 0 || info.iBufferStatus != 1) return kFirstIdr;
  long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) return kLimitNotEnforced;
  fclose(statm);
  // The first field of statm is the process's total size in pages. With 4096-byte pages, 10000 of
  // them give 40960000 bytes, and 4 << 20 adds 4194304 of headroom.
  const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (4 << 20);
  const struct rlimit space = {limit, limit};
  if (setrlimit(RLIMIT_AS, &space) != 0) return kLimitNotEnforced;
  // A request for 256 MiB has to fail under a limit with 4 MiB to spare. If it succeeds the limit
  // is not applied, and the steps below would prove nothing.
  void* probe = malloc(256 << 20);
  if (probe != nullptr) {
    free(probe);
    return kLimitNotEnforced;  // an emulator keeps the limit to itself
  }
  if (decode(large_idr) != DecodeStatusOutOfMemory || info.iBufferStatus != 0) return kNoOutOfMemory;
  // The reset lost the references, so the P must give an error and no picture; success or output
  // here counts as a failure.
  if (decode(small[1]) == 0 || info.iBufferStatus != 0) return kPictureAfterReset;
  if (decode(small[0]) != 0 || info.iBufferStatus != 1) return kNoIdrAfterReset;
  return kAllDone;
}

TEST(WelsDecoderAllocatorTest, FailedAllocationResetsAndDecodingResumesAtAnIdr) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers reserve very large address ranges, so a limit close to the current size would
  // not work with them.
  GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
#endif
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  X264Stream small("--bframes 0 --ref 1 --keyint 30", "64x48", 2);
  X264Stream large("--bframes 0 --ref 1", "1920x1080", 1);
  ASSERT_TRUE(small.ok() && large.ok());
  const std::vector<Bytes> small_aus = AccessUnits(small.bytes());
  ASSERT_EQ(small_aus.size(), 2u);
  // Flushed before the fork, so the child does not inherit pending output that could be written
  // twice.
  fflush(nullptr);
  // A child process is used because the limit covers the whole process and its hard value is
  // lowered too, which would affect the tests that follow.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The streams were encoded before the fork, so the child needs no tools. _exit skips the exit
  // handlers and the rest of the test run, which belong to the parent.
  if (child == 0) _exit(DecodeUnderAnAddressSpaceLimit(small_aus, large.bytes()));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal, for instance after a crash on a failed allocation, is caught here,
  // before the exit code is read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kLimitNotEnforced) GTEST_SKIP() << "no address-space limit here";
  EXPECT_EQ(WEXITSTATUS(status), kAllDone);
}

}  // namespace
}  // namespace wels
