/*
 * Runs the H.264 decoder wrapper over a scripted codec core, so that each test chooses the state,
 * picture and reference fields the codec reports for a unit. A test queues a step, decodes one
 * unit, then reads the result from the wrapper's return value and getters, the recording
 * callback's frames and the core's record of calls. The wrapper must be initialised and given its
 * callback before a decode can succeed. The core to hand out and the count of destroyed cores are
 * static, and the codec switches, metrics and global configuration are also shared between tests,
 * so tests set them before use.
 */
#include "webrtc/modules/video_coding/codecs/h264/openh264_decoder_impl.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/modules/video_coding/test/scripted_codec_cores.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

using DecoderStep = ScriptedDecoderCore::Step;

constexpr char kHistogram[] = "WebRTC.Video.H264DecoderImpl.Event";
// A four-byte start code, then 0x65, whose low five bits give NAL unit type 5, an IDR slice. What
// comes out is decided by the queued step, not by these bytes.
const std::vector<uint8_t> kUnit = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};

// Long-term references and the peer's "nack rpsi" as a test sets them,
// restored afterwards.
class ScopedLtrSwitches {
 public:
  // Feedback needs both switches, so a test passes (1, true) to turn it on. The object has to live
  // as long as the decodes it governs.
  ScopedLtrSwitches(int ltr, bool nack_rpsi) {
    GetH264CodecSwitches().openh264_ltr = ltr;
    GetH264CodecSwitches().remote_nack_rpsi = nack_rpsi;
  }
  // Writes the off values, not those found at construction, so two scopes must follow one another
  // and not nest.
  ~ScopedLtrSwitches() {
    GetH264CodecSwitches().openh264_ltr = 0;
    GetH264CodecSwitches().remote_nack_rpsi = false;
  }
};

// The member order matters: decoder_ is destroyed before core_, so whatever it still calls on the
// core while going away finds a live object.
class Openh264DecoderImplTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so decoder_ already exists when the core is put in
  // place. That is early enough because the codec decoder is created only in InitDecode. The
  // static count is zeroed so that a test can compare it with exact numbers.
  Openh264DecoderImplTest() {
    ScriptedDecoderCore::next = &core_;
    ScriptedDecoderCore::destroyed = 0;
  }
  // Leaves no pointer to this test's core behind for a later creation to hand out.
  ~Openh264DecoderImplTest() override { ScriptedDecoderCore::next = nullptr; }

  static CodecDecoderEntryPoints Scripted() {
    return {&ScriptedDecoderCore::Create, &ScriptedDecoderCore::Destroy};
  }

  // A decoder over the scripted core, initialised, with the recording
  // callback.
  void Start() {
    // A failed ASSERT in a helper returns from the helper only: the test would go on without a
    // callback, and its decodes would answer -7.
    ASSERT_EQ(0, decoder_.InitDecode(nullptr, 1));
    decoder_.RegisterDecodeCompleteCallback(&callback_);
  }

  // The step is queued first because the core needs it during the Decode call. Every unit sent
  // this way has timestamp 1234; tests that check times build their own image.
  int32_t DecodeStep(const DecoderStep& step, const std::vector<uint8_t>& unit = kUnit) {
    core_.script.push_back(step);
    return decoder_.Decode(MakeEncodedImage(unit, 1234), false, nullptr, nullptr, 0);
  }

  ScriptedDecoderCore core_;
  Openh264DecoderImpl decoder_{Scripted()};
  RecordingDecodeCallback callback_;
};

// Null settings are accepted as H.264. The expected values are written as plain numbers, so a
// changed choice of concealment or bitstream type in the wrapper fails here.
TEST_F(Openh264DecoderImplTest, InitialisesTheCodecWithSliceCopyConcealmentForAvc) {
  ASSERT_EQ(0, decoder_.InitDecode(nullptr, 4));
  ASSERT_EQ(1u, core_.initialized_with.size());
  const wels::SDecodingParam& param = core_.initialized_with[0];
  EXPECT_EQ(nullptr, param.pFileNameRestructed);
  EXPECT_EQ(0u, param.uiCpuLoad);
  EXPECT_EQ(255, param.uiTargetDqLayer);
  EXPECT_EQ(2, param.eErrorConMethod);
  EXPECT_FALSE(param.bParseOnly);
  EXPECT_EQ(8u, param.sVideoProperty.size);
  EXPECT_EQ(0, param.sVideoProperty.eVideoBsType);
  EXPECT_FALSE(param.bScreenContentMode);
  EXPECT_FALSE(param.bResolutionChangeMode);
  EXPECT_STREQ("FFmpeg", decoder_.ImplementationName());
}

TEST_F(Openh264DecoderImplTest, RefusesOtherCodecsAndFailedCreationOrInitialisation) {
  VideoCodecSettings vp8;
  vp8.codec_type = kVideoCodecVP8;
  // The refusal comes before the codec is touched, which the empty list of initialisations shows.
  EXPECT_EQ(-4, decoder_.InitDecode(&vp8, 1));
  EXPECT_TRUE(core_.initialized_with.empty());

  // A non-zero result from the codec's initialisation makes InitDecode fail after the decoder has
  // been created, so there is an object left to release.
  core_.initialize_result = 1;
  EXPECT_EQ(-1, decoder_.InitDecode(nullptr, 1));
  // With no core to hand out, creation itself fails. The old decoder is released all the same, so
  // the count below is 1 although nothing replaced it.
  ScriptedDecoderCore::next = nullptr;
  EXPECT_EQ(-1, decoder_.InitDecode(nullptr, 1));
  // The first decoder, whose initialisation failed, was released by the retry.
  EXPECT_EQ(1, ScriptedDecoderCore::destroyed);
  EXPECT_EQ(-7, decoder_.Decode(MakeEncodedImage(kUnit, 1), false, nullptr, nullptr, 0));
}

TEST_F(Openh264DecoderImplTest, ASecondInitDecodeReleasesTheFirstDecoder) {
  ASSERT_EQ(0, decoder_.InitDecode(nullptr, 1));
  ASSERT_EQ(0, decoder_.InitDecode(nullptr, 1));
  EXPECT_EQ(1, ScriptedDecoderCore::destroyed);
  decoder_.Release();
  EXPECT_EQ(2, ScriptedDecoderCore::destroyed);
  // Release must forget the decoder it destroyed: a second call finds none and the count stays at
  // 2.
  decoder_.Release();
  EXPECT_EQ(2, ScriptedDecoderCore::destroyed);
}

TEST_F(Openh264DecoderImplTest, RefusesDecodesItCannotServe) {
  metrics::Enable();
  // The histogram is shared by the whole process, so samples of earlier tests are dropped before
  // the exact counts below.
  metrics::Reset();
  EXPECT_EQ(-7, decoder_.Decode(MakeEncodedImage(kUnit, 1), false, nullptr, nullptr, 0));
  ASSERT_EQ(0, decoder_.InitDecode(nullptr, 1));
  {
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(-7, decoder_.Decode(MakeEncodedImage(kUnit, 1), false, nullptr, nullptr, 0));
    EXPECT_TRUE(log.Contains("InitDecode() has been called, but a callback function has not "
                             "been set with RegisterDecodeCompleteCallback()"));
  }
  decoder_.RegisterDecodeCompleteCallback(&callback_);
  EXPECT_EQ(-4, decoder_.Decode(MakeEncodedImage({}, 1), false, nullptr, nullptr, 0));
  EncodedVideoImage no_buffer;
  // A length without a buffer is refused like an empty unit, so a non-zero length alone is not
  // enough to reach the codec.
  no_buffer.length = 4;
  EXPECT_EQ(-4, decoder_.Decode(no_buffer, false, nullptr, nullptr, 0));
  CodecSpecificFrameInfo vp8;
  vp8.codec_type = kVideoCodecVP8;
  EXPECT_EQ(-4, decoder_.Decode(MakeEncodedImage(kUnit, 1), false, nullptr, &vp8, 0));
  // Each refusal above happened before the codec saw a byte.
  EXPECT_TRUE(core_.decoded_units.empty());
  EXPECT_TRUE(callback_.frames.empty());
  // One init sample, one error sample, however many errors.
  EXPECT_EQ(1, metrics::NumEvents(kHistogram, 0));
  EXPECT_EQ(1, metrics::NumEvents(kHistogram, 1));
  EXPECT_EQ(2, metrics::NumSamples(kHistogram));
}

TEST_F(Openh264DecoderImplTest, DeliversEachPictureWithItsTimesAndStrideFreePlanes) {
  Start();
  DecoderStep picture;
  // Odd sizes exercise the rounding up of the chroma planes: 35 x 17 gives (35 + 1) / 2 = 18 by
  // (17 + 1) / 2 = 9. The last luma sample is therefore at row 16, column 34, and the last chroma
  // sample at row 8, column 17.
  picture.width = 35;
  picture.height = 17;
  picture.fill = 40;
  core_.script.push_back(picture);
  EncodedVideoImage image = MakeEncodedImage(kUnit, 0xCAFE);
  image.receive_finish_time_ms = 777;
  ASSERT_EQ(0, decoder_.Decode(image, false, nullptr, nullptr, 5));
  ASSERT_EQ(1u, core_.decoded_units.size());
  EXPECT_EQ(kUnit, core_.decoded_units[0]);
  ASSERT_EQ(1u, callback_.frames.size());
  const VideoFrame& frame = callback_.frames[0].frame;
  EXPECT_EQ(0xCAFEu, frame.timestamp());
  EXPECT_EQ(777, frame.receive_finish_time_ms());
  // The render time of 5 given to Decode does not reach the frame.
  EXPECT_EQ(0, frame.render_time_ms());
  ASSERT_TRUE(frame.video_frame_buffer());
  const VideoFrameBuffer& buffer = *frame.video_frame_buffer();
  EXPECT_EQ(35, buffer.width());
  EXPECT_EQ(17, buffer.height());
  // Rows are found through the buffer's own stride, which may be wider than the picture. The
  // scripted planes hold fill, fill + 1 and fill + 2, so a swapped plane shows as a wrong value.
  EXPECT_EQ(40, buffer.DataY()[buffer.StrideY() * 16 + 34]);
  EXPECT_EQ(41, buffer.DataU()[buffer.StrideU() * 8 + 17]);
  EXPECT_EQ(42, buffer.DataV()[buffer.StrideV() * 8 + 17]);
  // The made-up unit has no parameter sets: no QP.
  EXPECT_FALSE(callback_.frames[0].qp.has_value());
}

// Steady decoding reuses the buffers its sinks let go; while the sinks hold
// every pooled one, each picture still comes out, in a buffer of its own.
TEST_F(Openh264DecoderImplTest, PicturesReuseTheBuffersTheSinksLetGo) {
  Start();
  DecoderStep picture;
  picture.width = 64;
  picture.height = 48;
  for (int i = 0; i < 3; ++i) {
    picture.fill = static_cast<uint8_t>(10 * i);
    ASSERT_EQ(0, DecodeStep(picture));
  }
  ASSERT_EQ(3u, callback_.frames.size());
  // Kept for comparing addresses only; once the frames are cleared the buffer belongs to the pool
  // again.
  const uint8_t* first_planes = callback_.frames[0].frame.video_frame_buffer()->DataY();
  callback_.frames.clear();  // The sink lets every frame go.
  picture.fill = 77;
  ASSERT_EQ(0, DecodeStep(picture));
  ASSERT_EQ(1u, callback_.frames.size());
  const VideoFrameBuffer& reused = *callback_.frames[0].frame.video_frame_buffer();
  EXPECT_EQ(first_planes, reused.DataY());
  // The last samples of a 64 x 48 picture and its 32 x 24 chroma plane. The new values prove that
  // the reused buffer was filled again.
  EXPECT_EQ(77, reused.DataY()[reused.StrideY() * 47 + 63]);
  EXPECT_EQ(79, reused.DataV()[reused.StrideV() * 23 + 31]);

  // Held frames keep their pictures.
  constexpr int kHeld = I420BufferPool::kDefaultMaxBuffers + 3;
  // Starts at 1 because the frame with fill 77 is still held as frame 0. The total becomes kHeld,
  // three more than the pool may own.
  for (int i = 1; i < kHeld; ++i) {
    picture.fill = static_cast<uint8_t>(i);
    ASSERT_EQ(0, DecodeStep(picture));
  }
  ASSERT_EQ(static_cast<size_t>(kHeld), callback_.frames.size());
  for (int i = 1; i < kHeld; ++i) {
    const VideoFrameBuffer& held = *callback_.frames[i].frame.video_frame_buffer();
    // Every picture has its own fill, so a buffer handed out twice would show the later picture's
    // value in the earlier frame.
    EXPECT_EQ(i, held.DataY()[0]) << i;
    EXPECT_EQ(i + 1, held.DataU()[held.StrideU() * 23 + 31]) << i;
  }
}

TEST_F(Openh264DecoderImplTest, AttachesTheLastSliceQpOfTheAccessUnit) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // The QP is read from the bitstream, not from the codec, so this test needs real units with
  // parameter sets while the picture itself stays scripted.
  const std::vector<std::vector<uint8_t>> units = MakeX264AccessUnits(2, "176x144", "--qp 31");
  ASSERT_EQ(2u, units.size());
  Start();
  DecoderStep picture;
  picture.width = 176;
  picture.height = 144;
  ASSERT_EQ(0, DecodeStep(picture, units[0]));
  H264BitstreamParser parser;
  parser.ParseBitstream(units[0].data(), units[0].size());
  int expected = 0;
  ASSERT_TRUE(parser.GetLastSliceQp(&expected));
  ASSERT_EQ(1u, callback_.frames.size());
  // An empty QP compares unequal to any number, so this also requires that one was attached.
  EXPECT_EQ(expected, callback_.frames[0].qp);
}

TEST_F(Openh264DecoderImplTest, ADecodingErrorOrAHeldPictureDeliversNothing) {
  Start();
  kiv_test::CapturingLogSink log;
  DecoderStep broken;
  broken.state = wels::DecodeStatusBitstreamError;
  // The broken step has a picture size too, so it is the error state, not a lack of a picture,
  // that keeps the callback from being called.
  broken.width = 16;
  broken.height = 16;
  EXPECT_EQ(-1, DecodeStep(broken));
  EXPECT_TRUE(log.Contains(" enumDecodeState 4"));
  EXPECT_EQ(0, DecodeStep(DecoderStep()));  // no picture ready
  EXPECT_TRUE(callback_.frames.empty());
  // The next unit decodes normally.
  DecoderStep picture;
  picture.width = 16;
  picture.height = 16;
  EXPECT_EQ(0, DecodeStep(picture));
  EXPECT_EQ(1u, callback_.frames.size());
}

TEST_F(Openh264DecoderImplTest, IdrFeedbackFollowsTheSwitchesAndTheDecodingState) {
  ScopedLtrSwitches switches(1, true);
  Start();
  DecoderStep idr;
  // The wrapper's stored id starts at 0xFFFFFFFF, so 3 counts as a new IDR picture. The word holds
  // the id from bit 16 up: 3 << 16 is 0x30000, and with 4 in the low bits it is 0x30004.
  idr.idr_pic_id = 3;
  idr.poc = 0;
  idr.frame_num = 0;
  ASSERT_EQ(0, DecodeStep(idr));
  EXPECT_TRUE(decoder_.NeedtoSendRpsi());
  EXPECT_EQ(0x30004u, decoder_.GetRpsiNatStr());
  EXPECT_EQ(3u, decoder_.GetIdrNr());

  DecoderStep p_frame;
  p_frame.idr_pic_id = 3;
  p_frame.poc = 2;
  p_frame.frame_num = 1;
  ASSERT_EQ(0, DecodeStep(p_frame));
  EXPECT_FALSE(decoder_.NeedtoSendRpsi());
  // The word keeps its old value when the flag drops, so a caller has to ask NeedtoSendRpsi first.
  EXPECT_EQ(0x30004u, decoder_.GetRpsiNatStr());

  // The same IDR id again gives no feedback.
  ASSERT_EQ(0, DecodeStep(idr));
  EXPECT_FALSE(decoder_.NeedtoSendRpsi());

  // A marked unit that fails to decode sends nothing.
  DecoderStep broken_mark;
  broken_mark.state = wels::DecodeStatusRefLost;
  broken_mark.ltr_marked = true;
  broken_mark.ltr_frame_num = 4;
  broken_mark.idr_pic_id = 3;
  EXPECT_EQ(-1, DecodeStep(broken_mark));
  EXPECT_FALSE(decoder_.NeedtoSendRpsi());

  // A marked unit decoded well: success with its frame number.
  DecoderStep mark;
  mark.ltr_marked = true;
  mark.ltr_frame_num = 6;
  mark.idr_pic_id = 3;
  mark.frame_num = 6;
  mark.poc = 12;
  ASSERT_EQ(0, DecodeStep(mark));
  EXPECT_TRUE(decoder_.NeedtoSendRpsi());
  // The marked frame number sits from bit 32 up: 6, id 3 and the low 4 together make 0x600030004.
  EXPECT_EQ((uint64_t{6} << 32) | (3u << 16) | 4u, decoder_.GetRpsiNatStr());
  EXPECT_EQ(6, decoder_.GetFrameNum());
}

TEST_F(Openh264DecoderImplTest, WithoutTheSwitchNothingIsSentButTheIdrIdIsFollowed) {
  // Each round has just one of the two switches on, which shows that neither is enough alone.
  for (const auto& [ltr, nack_rpsi] : {std::pair{0, true}, std::pair{1, false}}) {
    SCOPED_TRACE(ltr);
    ScopedLtrSwitches switches(ltr, nack_rpsi);
    // A new decoder for each round starts with no known IDR id and a zero word, so nothing carries
    // over from the round before.
    Openh264DecoderImpl decoder(Scripted());
    ASSERT_EQ(0, decoder.InitDecode(nullptr, 1));
    decoder.RegisterDecodeCompleteCallback(&callback_);
    for (int idr_id : {3, 4}) {
      DecoderStep idr;
      idr.idr_pic_id = idr_id;
      core_.script.push_back(idr);
      ASSERT_EQ(0, decoder.Decode(MakeEncodedImage(kUnit, 1), false, nullptr, nullptr, 0));
      EXPECT_FALSE(decoder.NeedtoSendRpsi());
      EXPECT_EQ(static_cast<uint32_t>(idr_id), decoder.GetIdrNr());
    }
    EXPECT_EQ(0u, decoder.GetRpsiNatStr());
  }
}

// Fields out of their bit ranges never reach bit 47, which would make the
// marking feedback read as a recovery request.
TEST_F(Openh264DecoderImplTest, FeedbackFieldsAreMaskedToTheirBits) {
  ScopedLtrSwitches switches(1, true);
  Start();
  DecoderStep mark;
  mark.ltr_marked = true;
  // Bit 15 of 0x8005, shifted up by 32, would land on bit 47. Masked to 15 bits the number is 5.
  mark.ltr_frame_num = 0x8005;  // frame numbers of 16 bits
  // Sign-extended to 64 bits, -1 would set every higher bit of the word. Cut to 16 bits it is
  // 0xFFFF and stays within bits 16 to 31.
  mark.idr_pic_id = -1;
  mark.poc = 4;
  ASSERT_EQ(0, DecodeStep(mark));
  ASSERT_TRUE(decoder_.NeedtoSendRpsi());
  const uint64_t word = decoder_.GetRpsiNatStr();
  EXPECT_EQ(0u, word & (uint64_t{1} << 47));
  EXPECT_EQ(0u, word >> 47);
  EXPECT_EQ(4u, word & 0xFFFF);
  EXPECT_EQ(0xFFFFu, (word >> 16) & 0xFFFF);
  EXPECT_EQ(5u, (word >> 32) & 0x7FFF);
}

TEST_F(Openh264DecoderImplTest, CountsCorrectlyDecodedFramesInPsnrMode) {
  GlobalConfigRecord psnr;
  psnr.psnr_output_mode = 1;
  KivGlobalConfig::SetConfig(&psnr);
  Start();
  kiv_test::CapturingLogSink log;
  const uint64_t before = Openh264DecoderImpl::CorrectlyDecodedFrames();
  // The counter runs for the life of the process, so the test works from its present value to the
  // next multiple of 50, where the log line is due. From 120 that takes 30 decodes, and from 100 a
  // full 50.
  const uint64_t to_next_log = 50 - before % 50;
  // These steps output no picture; a decode without error is enough to be counted.
  for (uint64_t i = 0; i < to_next_log; ++i) ASSERT_EQ(0, DecodeStep(DecoderStep()));
  DecoderStep broken;
  broken.state = wels::DecodeStatusBitstreamError;
  // Must leave the count alone, or the total below would be one too high.
  DecodeStep(broken);
  const GlobalConfigRecord defaults;
  KivGlobalConfig::SetConfig(&defaults);
  EXPECT_EQ(before + to_next_log, Openh264DecoderImpl::CorrectlyDecodedFrames());
  EXPECT_EQ(1, log.Count("correct-decoded frame number=" + std::to_string(before + to_next_log)));
}

}  // namespace
}  // namespace webrtc
