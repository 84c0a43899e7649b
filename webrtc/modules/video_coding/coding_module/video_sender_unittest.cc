/*
 * Drives a VideoSender from registration to encoded output, mostly against fakes. The fixture
 * holds a simulated clock, a scripted dropper and an echoing encoder; a typical test registers the
 * encoder and then the codec, adds frames, and reads what the encoder and the recording callbacks
 * collected. EchoEncoder delivers its image from inside Encode, so the output of a frame is there
 * to check as soon as AddVideoFrame returns, without waiting. The last test puts the H.264 encoder
 * over a replayed x264 stream in place of the echo and compares the decoded pictures.
 */
#include "webrtc/modules/video_coding/coding_module/video_sender.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/video_coding/codecs/h264/h264_encoder_impl.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/modules/video_coding/test/scripted_codec_cores.h"
#include "webrtc/modules/video_coding/utility/frame_dropper.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint8_t kSendPayloadType = 100;
// Namespace-scope initialisation installs the hooks ahead of the test bodies; the constant exists
// only to make that call happen.
const bool kVideoSenderTraceHooks = kiv_test::InstallTraceRecordingHooks();

// A dropper that answers what the test scripts.
class ScriptedFrameDropper : public FrameDropper {
 public:
  bool DropFrame() override { return drop; }
  void Enable(bool enable) override { enabled = enable; }
  bool drop = false;
  bool enabled = true;
};

// An encoder that hands on one image per frame (its length and capture
// time from the frame) and can run a hook inside Encode.
class EchoEncoder : public FakeVideoEncoder {
 public:
  explicit EchoEncoder(FakeCodecCounts* counts) : FakeVideoEncoder(counts) {}
  // The base class goes first, so the frame types and the call are recorded before the hook runs,
  // and the hook runs before the image is handed on. An image leaves only on result 0; an error or
  // a positive result produces none.
  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo* info,
                 const std::vector<VideoFrameType>* frame_types) override {
    const int32_t result = FakeVideoEncoder::Encode(frame, info, frame_types);
    // Stored by value, so a test may pass the same info object for several frames and still
    // compare what each one carried.
    if (info) infos.push_back(*info);
    if (during_encode) during_encode();
    if (result == 0 && callback && emit) {
      EncodedVideoImage image = MakeEncodedImage(std::vector<uint8_t>(image_length, 0), 0);
      // The timing-frame choice measures its delay on this capture time. The frame's RTP timestamp
      // is not copied to the image.
      image.capture_time_ms = frame.render_time_ms();
      callback->Encoded(image, nullptr, nullptr);
    }
    return result == 0 ? encode_results_after_first : result;
  }
  std::function<void()> during_encode;
  std::vector<CodecSpecificFrameInfo> infos;
  bool emit = true;
  size_t image_length = 100;
  int32_t encode_results_after_first = 0;
};

// Keeps one timing flag per encoded image, in output order, and counts the frames reported as
// dropped.
class RecordingPostEncode : public EncodeCompleteCallback {
 public:
  Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo*,
                 const RTPFragmentationHeader*) override {
    timing_flags.push_back(image.is_timing_frame);
    return Result();
  }
  void OnFrameDropped() override { ++dropped; }
  std::vector<bool> timing_flags;
  int dropped = 0;
};

// Serves as both observers: the sent rates come from Process, the allocations from the observer
// passed to SetChannelParameters. The two lists stay apart so that a test can check one without
// the other.
class RecordingRates : public SendRateObserver, public AllocationUpdateObserver {
 public:
  void OnSendRatesUpdated(uint32_t bitrate_bps, uint32_t) override { sent.push_back(bitrate_bps); }
  void OnAllocationUpdated(const VideoBitrateAllocation& allocation) override {
    allocations.push_back(allocation.get_sum_bps());
  }
  std::vector<uint32_t> sent;
  std::vector<uint32_t> allocations;
};

VideoCodecSettings SendCodec(int width = 320, int height = 240) {
  VideoCodecSettings settings;
  settings.codec_type = kVideoCodecH264;
  strcpy(settings.payload_name, "H264");
  settings.payload_type = kSendPayloadType;
  settings.width = static_cast<uint16_t>(width);
  settings.height = static_cast<uint16_t>(height);
  settings.start_bitrate_kbps = 300;
  settings.max_bitrate_kbps = 1000;
  settings.max_framerate = 30;
  settings.codec_specific.H264.numTempLayer = 1;
  // A delay of 200 ms between timing frames, and an outlier size of 250 percent of the average
  // frame.
  settings.timing_frame_thresholds = {200, 250};
  return settings;
}

// The pixels are left as the buffer was created, since these tests depend on the size and the
// times, not the picture.
VideoFrame Picture(int width, int height, int64_t render_ms = 0) {
  return VideoFrame(I420Buffer::Create(width, height), 0, render_ms, kVideoRotation_0);
}

class VideoSenderTest : public ::testing::Test {
 protected:
  VideoSenderTest() {
    // The sender takes ownership of the dropper. The raw pointer is fetched before the move and is
    // valid only as long as sender_ lives.
    auto dropper = std::make_unique<ScriptedFrameDropper>();
    dropper_ = dropper.get();
    sender_ = std::make_unique<VideoSender>(&clock_, &post_encode_, &rates_, std::move(dropper));
  }
  // The encoder has to be known under the payload type before the codec naming that type is
  // registered. A failed ASSERT here leaves only this helper, not the calling test.
  void Register(const VideoCodecSettings& settings = SendCodec()) {
    sender_->RegisterExternalEncoder(&encoder_, kSendPayloadType, false);
    ASSERT_EQ(0, sender_->RegisterSendCodec(&settings, 1, 1200));
  }

  rtc::ScopedFakeClock fake_clock_;
  // In microseconds, so the clock starts at 5,000,000 ms. The product is 5,000,000,000, past a
  // 32-bit int, hence the int64_t operand.
  SimulatedClock clock_{int64_t{5000000} * 1000};
  RecordingPostEncode post_encode_;
  RecordingRates rates_;
  FakeCodecCounts counts_;
  EchoEncoder encoder_{&counts_};  // outlives the sender, which releases it
  ScriptedFrameDropper* dropper_;
  std::unique_ptr<VideoSender> sender_;
};

TEST_F(VideoSenderTest, TheGenericEncodersOperationsAndItsOutputAreTraced) {
  kiv_test::RecordedTraceEvents events;
  Register();
  VideoFrame frame = Picture(320, 240);
  // A value with the top bit set shows that the trace prints the timestamp unsigned: 4294967280,
  // where a signed print would give -16.
  frame.set_timestamp(0xFFFFFFF0u);
  ASSERT_EQ(0, sender_->AddVideoFrame(frame, nullptr));
  // Deregistering releases the generic encoder while events is still recording, which yields the
  // last two entries.
  sender_->RegisterExternalEncoder(nullptr, kSendPayloadType, false);
  // The Encoded entry lies between the begin and end of Encode because the callback runs inside
  // the call. Its timestamp is 0 because EchoEncoder does not set one on the image.
  EXPECT_EQ((std::vector<std::string>{"B webrtc VCMGenericEncoder::InitEncode",
                                      "E webrtc VCMGenericEncoder::InitEncode",
                                      "B webrtc VCMGenericEncoder::Encode timestamp:u=4294967280",
                                      "I webrtc VCMEncodedFrameCallback::Encoded timestamp:u=0",
                                      "E webrtc VCMGenericEncoder::Encode",
                                      "B webrtc VCMGenericEncoder::Release",
                                      "E webrtc VCMGenericEncoder::Release"}),
            events.Texts());
}

TEST_F(VideoSenderTest, RefusesAbsentOrRejectedCodecsAndFramesWithoutEncoder) {
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-4, sender_->RegisterSendCodec(nullptr, 1, 1200));
  EXPECT_EQ(-7, sender_->AddVideoFrame(Picture(320, 240), nullptr));
  sender_->RegisterExternalEncoder(&encoder_, kSendPayloadType, false);
  encoder_.init_result = -1;
  const VideoCodecSettings settings = SendCodec();
  EXPECT_EQ(-6, sender_->RegisterSendCodec(&settings, 1, 1200));
  EXPECT_TRUE(log.Contains("Failed to initialize set encoder with payload name 'H264'."));
  EXPECT_TRUE(log.Contains("Failed to initialize video encoder."));
  // A refused initialisation leaves no encoder behind, so frames get the same answer as before any
  // registration.
  EXPECT_EQ(-7, sender_->AddVideoFrame(Picture(320, 240), nullptr));
  // The next registration rebuilds.
  encoder_.init_result = 0;
  EXPECT_EQ(0, sender_->RegisterSendCodec(&settings, 1, 1200));
  EXPECT_EQ(0, sender_->AddVideoFrame(Picture(320, 240), nullptr));
  sender_->RegisterExternalEncoder(nullptr, kSendPayloadType, false);
  EXPECT_EQ(-7, sender_->AddVideoFrame(Picture(320, 240), nullptr));
}

TEST_F(VideoSenderTest, EveryStreamAsksAKeyFrameAfterRegistration) {
  VideoCodecSettings two_streams = SendCodec();
  two_streams.number_of_simulcast_streams = 2;
  Register(two_streams);
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_EQ((std::vector<VideoFrameType>{VideoFrameType::kKey, VideoFrameType::kKey}),
            encoder_.last_frame_types);
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_EQ((std::vector<VideoFrameType>{VideoFrameType::kDelta, VideoFrameType::kDelta}),
            encoder_.last_frame_types);
  // Only the entry of stream 1 changes, so the next frame carries delta for stream 0 and key for
  // stream 1. With two streams index 2 is the first one out of range, for key requests and
  // feedback alike.
  EXPECT_EQ(0, sender_->IntraFrameRequest(1));
  EXPECT_EQ(-1, sender_->IntraFrameRequest(2));
  EXPECT_EQ(-1, sender_->SetLtrFeedback(2, 1));
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_EQ((std::vector<VideoFrameType>{VideoFrameType::kDelta, VideoFrameType::kKey}),
            encoder_.last_frame_types);
}

TEST_F(VideoSenderTest, ScreenSharingWithTemporalLayersRunsWithoutTheDropper) {
  VideoCodecSettings screen = SendCodec();
  screen.mode = kScreensharing;
  screen.codec_specific.H264.numTempLayer = 3;
  Register(screen);
  EXPECT_FALSE(dropper_->enabled);
  // Registering again without screen sharing has to switch the dropper back on; the earlier
  // setting must not stick.
  Register(SendCodec());
  EXPECT_TRUE(dropper_->enabled);
}

TEST_F(VideoSenderTest, AtMost45FramesInARowAreDropped) {
  kiv_test::CapturingLogSink log;
  Register();
  dropper_->drop = true;
  // Frames 1 to 45 are dropped, the 46th is encoded despite the dropper and restarts the count,
  // and 47 to 50 are dropped: 45 + 4 = 49 drops and one encode. A dropped frame still returns 0.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(0, sender_->AddVideoFrame(Picture(320, 240), nullptr));
  EXPECT_EQ(1, counts_.calls);  // the 46th
  EXPECT_EQ(49, post_encode_.dropped);
  EXPECT_TRUE(log.Contains("Drop Frame target bitrate "));
}

TEST_F(VideoSenderTest, RefusesFramesOfAnotherSizeButNotAccessUnits) {
  kiv_test::CapturingLogSink log;
  Register();
  EXPECT_EQ(-4, sender_->AddVideoFrame(Picture(640, 480), nullptr));
  EXPECT_TRUE(log.Contains("Incoming frame doesn't match set resolution. Dropping."));
  static const uint8_t kUnit[1] = {0};
  // This frame wraps a raw pointer instead of an I420 buffer. It declares 1280x720 against a
  // 320x240 codec and is accepted all the same, so the single encode counted below is this one.
  const VideoFrame unit(const_cast<uint8_t*>(kUnit), 0, 0, kVideoRotation_0, 1280, 720);
  EXPECT_EQ(0, sender_->AddVideoFrame(unit, nullptr));
  EXPECT_EQ(1, counts_.calls);
}

TEST_F(VideoSenderTest, EncoderResultsReachTheCaller) {
  kiv_test::CapturingLogSink log;
  Register();
  // A negative result goes back to the caller and leaves the key-frame request pending, because no
  // key frame was made.
  encoder_.encode_result = -1;
  EXPECT_EQ(-1, sender_->AddVideoFrame(Picture(320, 240), nullptr));
  EXPECT_TRUE(log.Contains("Failed to encode frame. Error code: -1"));
  // The key frame asked at registration is asked again.
  encoder_.encode_result = 1;  // no output
  // A positive result counts as a dropped frame, not as an error: the caller sees 0 and
  // OnFrameDropped is called. It also uses up the key-frame request, which is why the next frame
  // is a delta frame.
  EXPECT_EQ(0, sender_->AddVideoFrame(Picture(320, 240), nullptr));
  EXPECT_EQ(VideoFrameType::kKey, encoder_.last_frame_types[0]);
  EXPECT_EQ(1, post_encode_.dropped);
  encoder_.encode_result = 0;
  EXPECT_EQ(0, sender_->AddVideoFrame(Picture(320, 240), nullptr));
  EXPECT_EQ(VideoFrameType::kDelta, encoder_.last_frame_types[0]);
  EXPECT_EQ(1, post_encode_.dropped);
}

TEST_F(VideoSenderTest, AKeyRequestDuringAnEncodeSurvivesIt) {
  Register();
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  // The hook runs on the thread that is inside AddVideoFrame, which holds the encoder lock. This
  // works because rtc::CriticalSection may be entered again by the thread holding it.
  encoder_.during_encode = [this] { sender_->IntraFrameRequest(0); };
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  // The types of this frame were fixed before the hook ran. Resetting them after the encode must
  // not wipe the request that arrived meanwhile; it belongs to the next frame.
  EXPECT_EQ(VideoFrameType::kDelta, encoder_.last_frame_types[0]);
  encoder_.during_encode = nullptr;
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_EQ(VideoFrameType::kKey, encoder_.last_frame_types[0]);
}

TEST_F(VideoSenderTest, LongTermFeedbackFillsTheFrameInformationOnce) {
  Register();
  const uint64_t marking = 0x30004;
  // The recovery bit decides which of the stream's two slots a word goes to. The marking word
  // lacks it, so one of each kind can wait together.
  const uint64_t recovery = kRpsiRecoveryRequestBit | (uint64_t{5} << 32) | 0x20002;
  CodecSpecificFrameInfo info;
  info.codec_type = kVideoCodecH264;
  ASSERT_EQ(0, sender_->SetLtrFeedback(0, recovery));
  sender_->AddVideoFrame(Picture(320, 240), &info);
  ASSERT_EQ(0, sender_->SetLtrFeedback(0, marking));
  ASSERT_EQ(0, sender_->SetLtrFeedback(0, recovery));
  sender_->AddVideoFrame(Picture(320, 240), &info);
  sender_->AddVideoFrame(Picture(320, 240), &info);
  ASSERT_EQ(3u, encoder_.infos.size());
  EXPECT_TRUE(encoder_.infos[0].h264.has_ltr_feedback);
  EXPECT_EQ(1, encoder_.infos[0].h264.ltr_feedback_count);
  EXPECT_EQ(recovery, encoder_.infos[0].h264.ltr_feedback[0]);
  // Both words waited for the second frame: marking at index 0, recovery at index 1. The third
  // frame finds nothing new and must carry no feedback, although the same info object is passed
  // again.
  EXPECT_EQ(2, encoder_.infos[1].h264.ltr_feedback_count);
  EXPECT_EQ(marking, encoder_.infos[1].h264.ltr_feedback[0]);
  EXPECT_EQ(recovery, encoder_.infos[1].h264.ltr_feedback[1]);
  EXPECT_FALSE(encoder_.infos[2].h264.has_ltr_feedback);
  EXPECT_EQ(0, encoder_.infos[2].h264.ltr_feedback_count);
}

TEST_F(VideoSenderTest, RatesReachTheEncoderOnlyWhenTheyChange) {
  Register();
  EXPECT_EQ(0, sender_->SetChannelParameters(0, 0, 0, nullptr, &rates_));
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_TRUE(encoder_.rate_sums.empty());  // a zero target is not pushed
  EXPECT_TRUE(rates_.allocations.empty());
  sender_->SetChannelParameters(500000, 10, 50, nullptr, &rates_);
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  // The second frame at an unchanged rate pushes nothing, so one entry is expected for two frames
  // in the rates, the channel parameters and the allocations.
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_EQ((std::vector<uint32_t>{500000}), encoder_.rate_sums);
  EXPECT_EQ((std::vector<uint32_t>{30}), encoder_.rate_framerates);
  EXPECT_EQ(1, encoder_.channel_parameter_calls);
  EXPECT_EQ((std::vector<uint32_t>{500000}), rates_.allocations);
  // Capped at the codec's maximum.
  sender_->SetChannelParameters(5000000, 10, 50, nullptr, nullptr);
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_EQ(1000000u, encoder_.rate_sums.back());
}

TEST(DefaultLayerBitrateAllocatorTest, KeepsTheTargetWithinTheCodecLimits) {
  VideoCodecSettings codec;
  codec.min_bitrate_kbps = 30;
  // A maximum of 0 means no upper limit, so 5,000,000 passes unchanged, while 10,000 is raised to
  // the minimum of 30,000. A target of 0 stays 0 and is not lifted to the minimum.
  codec.max_bitrate_kbps = 0;
  DefaultLayerBitrateAllocator allocator(codec);
  EXPECT_EQ(30000u, allocator.GetAllocation(10000, 30).get_sum_bps());
  EXPECT_EQ(5000000u, allocator.GetAllocation(5000000, 30).get_sum_bps());
  EXPECT_EQ(0u, allocator.GetAllocation(0, 30).get_sum_bps());
  codec.max_bitrate_kbps = 1000;
  EXPECT_EQ(1000000u, DefaultLayerBitrateAllocator(codec).GetAllocation(5000000, 30).get_sum_bps());
  EXPECT_EQ(1000000u, DefaultLayerBitrateAllocator(codec).GetPreferredBitrate(30));
}

TEST_F(VideoSenderTest, AScreenFrameTheEncoderOvershotOnIsCodedOnceMore) {
  VideoCodecSettings screen = SendCodec();
  screen.mode = kScreensharing;
  Register(screen);
  encoder_.encode_result = kVideoCodecTargetBitrateOvershoot;
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  // The second attempt overshoots as well, since encode_result stays set; a count of 2 shows that
  // the retry happens once and does not loop.
  EXPECT_EQ(2, counts_.calls);
  Register(SendCodec());
  counts_.calls = 0;
  sender_->AddVideoFrame(Picture(320, 240), nullptr);
  EXPECT_EQ(1, counts_.calls);
}

TEST_F(VideoSenderTest, TimingFramesEveryDelayAndForOutliers) {
  Register();  // thresholds {200 ms, 250 %}
  sender_->SetChannelParameters(240000, 0, 0, nullptr, nullptr);  // 1000 bytes a frame at 30 fps
  const struct {
    int64_t capture_ms;
    size_t length;
    bool timing;
  } frames[] = {{0, 100, true},   {33, 100, false},  {100, 2499, false}, {133, 2500, true},
                {166, 100, false}, {200, 100, true}, {233, 100, false}};
  for (const auto& f : frames) {
    encoder_.image_length = f.length;
    sender_->AddVideoFrame(Picture(320, 240, f.capture_ms), nullptr);
  }
  ASSERT_EQ(7u, post_encode_.timing_flags.size());
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(frames[i].timing, post_encode_.timing_flags[i]) << i;
}

TEST_F(VideoSenderTest, ReportsTheSentRatesEverySecond) {
  Register();
  EXPECT_EQ(1000, sender_->TimeUntilNextProcess());
  // One millisecond short of the period nothing is reported; at exactly 1000 ms the report comes
  // and the period starts anew.
  clock_.AdvanceTimeMilliseconds(999);
  sender_->Process();
  EXPECT_TRUE(rates_.sent.empty());
  clock_.AdvanceTimeMilliseconds(1);
  sender_->Process();
  EXPECT_EQ(1u, rates_.sent.size());
  EXPECT_EQ(1000, sender_->TimeUntilNextProcess());
}

// Key requests, feedback, rates and process runs from another thread while
// frames are added: every frame reaches the encoder, and a request made
// after both threads are done still makes the next frame a key frame.
TEST_F(VideoSenderTest, RequestsFromAnotherThreadDuringFramesKeepEveryFrame) {
  Register();
  constexpr int kFrames = 300;
  std::atomic<bool> done{false};
  std::thread requests([&] {
    for (uint32_t i = 0; !done.load(); ++i) {
      sender_->IntraFrameRequest(0);
      sender_->SetLtrFeedback(0, 0x30004 + (i & 0xFF));
      // The target steps through 300,000 to 349,000 bps, so successive calls differ and rate
      // updates keep meeting the frames.
      sender_->SetChannelParameters(300000 + 1000 * (i % 50), 0, 20, nullptr, &rates_);
      sender_->Process();
      std::this_thread::yield();
    }
  });
  CodecSpecificFrameInfo info;
  info.codec_type = kVideoCodecH264;
  for (int i = 0; i < kFrames; ++i) {
    // 300 steps of 33 ms make 9.9 s, so the one-second report can fall due repeatedly during the
    // run.
    clock_.AdvanceTimeMilliseconds(33);
    sender_->AddVideoFrame(Picture(320, 240, i * 33), &info);
  }
  done = true;
  // Joining first means no request can still arrive, so the count is final. It is checked before
  // the extra frame below, which would make it 301.
  requests.join();
  EXPECT_EQ(kFrames, counts_.calls);
  sender_->IntraFrameRequest(0);
  sender_->AddVideoFrame(Picture(320, 240), &info);
  EXPECT_EQ(VideoFrameType::kKey, encoder_.last_frame_types[0]);
}

// The real boundary: testsrc2 through the sender and the H.264 encoder
// over a core that replays an x264 stream; the fragments rebuild it.
TEST_F(VideoSenderTest, H264OutputRebuildsTheCodedStream) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir("kiv_video_sender_");
  // The delimiters asked for with --aud are what the splitter cuts at, giving one access unit per
  // picture to replay.
  const std::string source =
      kiv_test::MakeX264Stream(dir.path(), "s.h264", "320x240", 10, {"--aud", "--keyint", "5"});
  ASSERT_FALSE(source.empty());
  const std::vector<std::vector<uint8_t>> units =
      PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(source));
  ScriptedEncoderCore core;
  for (const std::vector<uint8_t>& unit : units) {
    core.script.push_back(ScriptedEncoderCore::ReplayStep(unit));
  }
  // The static pointer passes this core to the Create function given to the encoder below. It is
  // set before the codec is registered and cleared before the local core goes away.
  ScriptedEncoderCore::next = &core;
  struct Rebuild : public EncodeCompleteCallback {
    Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo*,
                   const RTPFragmentationHeader* fragmentation) override {
      for (int i = 0; i < fragmentation->fragmentation_count; ++i) {
        const uint8_t* start = image.buffer.get() + fragmentation->fragmentation_offset[i];
        // The fragments cover the NAL units without their start codes, so one is put back before
        // each.
        stream.insert(stream.end(), {0, 0, 0, 1});
        stream.insert(stream.end(), start, start + fragmentation->fragmentation_length[i]);
      }
      return Result();
    }
    std::vector<uint8_t> stream;
  } rebuild;
  VideoSender sender(&clock_, &rebuild, nullptr);
  H264EncoderImpl encoder(
      "H264", {}, &clock_,
      CodecEncoderEntryPoints{&ScriptedEncoderCore::Create, &ScriptedEncoderCore::Destroy});
  sender.RegisterExternalEncoder(&encoder, kSendPayloadType, false);
  const VideoCodecSettings settings = SendCodec();
  ASSERT_EQ(0, sender.RegisterSendCodec(&settings, 1, 1200));
  sender.SetChannelParameters(300000, 0, 0, nullptr, nullptr);
  for (size_t i = 0; i < units.size(); ++i) {
    ASSERT_EQ(0, sender.AddVideoFrame(Picture(320, 240, static_cast<int64_t>(33 * i)), nullptr));
  }
  // The encoder is declared after the sender and so destroyed before it; it must be deregistered
  // while both exist.
  sender.RegisterExternalEncoder(nullptr, kSendPayloadType, false);
  ScriptedEncoderCore::next = nullptr;
  const std::string path = dir.File("rebuilt.h264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(path, rebuild.stream));
  // Decoded pictures are compared, not bytes, because the source may hold three-byte start codes
  // where the rebuild writes four. This also catches a dropped frame, for which AddVideoFrame
  // returns 0 too.
  EXPECT_EQ(kiv_test::FrameMd5(source), kiv_test::FrameMd5(path));
  // The key frame asked at registration; x264's own IDRs need no forcing.
  EXPECT_EQ(1u, core.forced_intra_layers.size());
}

}  // namespace
}  // namespace webrtc
