/*
 * Runs the encoder proxy, its sink and its factory between a stub application encoder and a
 * recording engine callback. Encode on the proxy reaches the stub, which notes the request and may
 * hand a scripted frame to the sink; the sink's image then arrives in the callback before Encode
 * returns. Tests of the sink alone skip the proxy's Encode and call the stub's Deliver, which
 * needs a sink registered first; the fixture sees to that. The last tests go further, decoding a
 * real x264 stream after its trip through the sink and plugging the factory into the video engine.
 */
#include "ua/provider/modules/video_encoder_proxy.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/media/engine/webrtcvideoengine.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

// An application encoder: keeps what it is told and, on each Encode, hands
// the next scripted frame to its sink.
class StubEncoder : public ExternalVideoEncoder {
 public:
  struct Frame {
    std::vector<uint8_t> bytes;
    // The application's number for the type: the tests use 3 for key frames and 4 for delta
    // frames.
    int frame_type;
  };

  int32_t Init(const ExternalVideoCodecSettings* settings, int32_t cores, uint64_t) override {
    init_settings = *settings;
    // Stays 0 until Init is called, so the tests can tell a refusal by the proxy from one by the
    // encoder.
    init_cores = cores;
    return init_result;
  }
  int32_t Encode(const ExternalVideoFrame* frame, bool key_frame) override {
    key_requests.push_back(key_frame);
    // Copies the record but not the pixels. The plane pointers may be stale once Encode has
    // returned, so tests may compare them with null but must not read through them.
    last_frame = *frame;
    // With nothing scripted the encoder accepts the picture and produces no output, which suits
    // tests that look only at the requests.
    if (script.empty()) return 0;
    // Copied out first, because pop_front destroys the queued element.
    Frame next = script.front();
    script.pop_front();
    // The sink's answer is kept here and not returned, so Encode succeeds even if the sink refuses
    // the frame.
    sink_results.push_back(Deliver(next));
    return 0;
  }
  int32_t RegisterSink(ExternalEncoderSink* new_sink) override {
    sink = new_sink;
    return 0;
  }
  int32_t SetChannelParameters(uint32_t, int64_t) override { return 0; }
  int32_t SetRates(uint32_t bitrate_kbps, uint32_t) override {
    rates.push_back(bitrate_kbps);
    return rates_result;
  }
  int32_t Release() override { return 0; }

  // Hands one frame straight to the sink and returns its answer. The sink pointer is not checked,
  // so a proxy must have registered one. The timestamp 3000 and capture time 77 are fixed because
  // RecordingCallback expects them in each image.
  int32_t Deliver(const Frame& frame) {
    ExternalEncodedFrame record;
    record.data = frame.bytes.data();
    record.size = frame.bytes.size();
    record.length = 0;  // not read in this direction
    record.width = 176;
    record.height = 144;
    record.rtp_timestamp = 3000;
    record.frame_type = frame.frame_type;
    record.capture_time_ms = 77;
    return sink->OnEncoded(&record);
  }

  int32_t init_result = 0;
  int32_t rates_result = 0;
  ExternalVideoCodecSettings init_settings;
  int32_t init_cores = 0;
  ExternalEncoderSink* sink = nullptr;
  std::vector<bool> key_requests;
  ExternalVideoFrame last_frame;
  std::vector<uint32_t> rates;
  std::deque<Frame> script;
  std::vector<int32_t> sink_results;
};

// Every image the sink hands on: its fragments as offsets and lengths and
// rebuilt as Annex B behind four-byte start codes.
class RecordingCallback : public webrtc::EncodeCompleteCallback {
 public:
  struct Image {
    webrtc::VideoFrameType type;
    uint16_t picture_id;
    std::vector<size_t> offsets;
    std::vector<size_t> lengths;
  };
  Result Encoded(const webrtc::EncodedVideoImage& image, const webrtc::CodecSpecificFrameInfo* info,
                 const webrtc::RTPFragmentationHeader* fragmentation) override {
    Image recorded{image.frame_type, info->h264.picture_id, {}, {}};
    for (int i = 0; i < fragmentation->fragmentation_count; ++i) {
      const size_t offset = fragmentation->fragmentation_offset[i];
      const size_t length = fragmentation->fragmentation_length[i];
      recorded.offsets.push_back(offset);
      recorded.lengths.push_back(length);
      // A four-byte start code goes in front of each unit whatever the stream had, so the rebuilt
      // bytes can differ from the original while the units stay the same.
      annex_b.insert(annex_b.end(), {0, 0, 0, 1});
      annex_b.insert(annex_b.end(), image.buffer.get() + offset, image.buffer.get() + offset + length);
    }
    // These checks run for each delivered image, so a test that delivers frames also covers the
    // fields the sink fills the same way each time.
    EXPECT_EQ(webrtc::kVideoCodecH264, info->codec_type);
    EXPECT_EQ(255, info->h264.tid);
    EXPECT_EQ(255, info->h264.rpicdelta);
    EXPECT_EQ(77, image.capture_time_ms);
    EXPECT_EQ(3000u, image.timestamp);
    // Recorded before the refusal is decided, so a refused image still counts in `images`.
    images.push_back(recorded);
    Result result;
    result.error = refuse ? Result::kErrorSendFailed : Result::kOk;
    return result;
  }
  std::vector<Image> images;
  std::vector<uint8_t> annex_b;
  bool refuse = false;
};

// Units of the given payload sizes, each behind a start code of
// `start_code` bytes.
std::vector<uint8_t> Units(const std::vector<size_t>& payload_sizes,
                           const std::vector<int>& start_codes) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < payload_sizes.size(); ++i) {
    // A fourth byte is just a zero ahead of the three-byte code. Sizes {10, 4} with start codes
    // {4, 3} make 4 + 10 + 3 + 4 = 21 bytes.
    if (start_codes[i] == 4) bytes.push_back(0);
    bytes.insert(bytes.end(), {0, 0, 1});
    // Payload bytes run from 0x41 to 0x47 and are never zero, so no start code can turn up inside
    // a unit and split it.
    for (size_t b = 0; b < payload_sizes[i]; ++b) bytes.push_back(static_cast<uint8_t>(0x41 + b % 7));
  }
  return bytes;
}

webrtc::VideoCodecSettings H264Settings() {
  webrtc::VideoCodecSettings settings;
  settings.codec_type = webrtc::kVideoCodecH264;
  settings.width = 176;
  settings.height = 144;
  // The four bitrates all differ, so a value copied into the wrong field shows up in the
  // comparison.
  settings.start_bitrate_kbps = 300;
  settings.max_bitrate_kbps = 900;
  settings.min_bitrate_kbps = 30;
  settings.target_bitrate_kbps = 500;
  settings.qp_max = 51;
  settings.max_framerate = 30;
  settings.mode = webrtc::kScreensharing;
  settings.codec_specific.H264.key_frame_interval = 90;
  return settings;
}

webrtc::VideoFrame Picture() {
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Create(176, 144);
  webrtc::I420Buffer::SetBlack(buffer.get());
  // RTP timestamp 3000 and render time 1234 differ on purpose of the check: the timestamp the
  // encoder receives tells which of the two was passed on.
  webrtc::VideoFrame frame(buffer, 3000, 1234, webrtc::kVideoRotation_90);
  return frame;
}

class VideoEncoderProxyTest : public ::testing::Test {
 protected:
  VideoEncoderProxyTest() {
    const webrtc::VideoCodecSettings settings = H264Settings();
    // Runs after all members are built, so the callback exists when it is registered and each test
    // starts with `encoder_.sink` set.
    EXPECT_EQ(0, proxy_.InitEncode(&settings, 2, 1200));
    EXPECT_EQ(0, proxy_.RegisterEncodeCompleteCallback(&callback_));
  }

  // Declared ahead of the proxy, which keeps a pointer to it: members are built in this order and
  // destroyed in reverse, so the encoder outlives the proxy.
  StubEncoder encoder_;
  VideoEncoderProxy proxy_{&encoder_};
  RecordingCallback callback_;
};

TEST_F(VideoEncoderProxyTest, SettingsAndFramesReachTheApplicationEncoder) {
  const ExternalVideoCodecSettings& s = encoder_.init_settings;
  EXPECT_EQ(176, s.width);
  EXPECT_EQ(144, s.height);
  EXPECT_EQ(300u, s.start_bitrate_kbps);
  EXPECT_EQ(900u, s.max_bitrate_kbps);
  EXPECT_EQ(30u, s.min_bitrate_kbps);
  EXPECT_EQ(500u, s.target_bitrate_kbps);
  EXPECT_EQ(90, s.key_frame_interval);
  EXPECT_EQ(51u, s.max_qp);
  EXPECT_EQ(30u, s.max_framerate);
  EXPECT_EQ(2, s.codec_type);
  // The settings ask for kScreensharing, which the application sees as 1.
  EXPECT_EQ(1, s.mode);
  EXPECT_EQ(2, encoder_.init_cores);
  ASSERT_NE(nullptr, encoder_.sink);

  EXPECT_EQ(0, proxy_.Encode(Picture(), nullptr, nullptr));
  const ExternalVideoFrame& frame = encoder_.last_frame;
  EXPECT_EQ(176, frame.width);
  EXPECT_EQ(144, frame.height);
  EXPECT_EQ(176, frame.strides[0]);
  // Chroma rows are half as wide as luma rows: 176 / 2 = 88.
  EXPECT_EQ(88, frame.strides[1]);
  EXPECT_EQ(1234, frame.timestamp);
  EXPECT_EQ(90, frame.rotation);
  EXPECT_NE(nullptr, frame.planes[2]);
  EXPECT_STREQ("unknown", proxy_.ImplementationName());
}

TEST(VideoEncoderProxySettingsTest, RefusesSettingsItCannotUse) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, which lets each row carry
    // its own change to otherwise valid settings.
    void (*change)(webrtc::VideoCodecSettings*);
    bool present;
  } const kCases[] = {{"missing", [](webrtc::VideoCodecSettings*) {}, false},
                      {"VP8", [](webrtc::VideoCodecSettings* s) { s->codec_type = webrtc::kVideoCodecVP8; }, true},
                      {"no frame rate", [](webrtc::VideoCodecSettings* s) { s->max_framerate = 0; }, true},
                      {"no width", [](webrtc::VideoCodecSettings* s) { s->width = 0; }, true},
                      {"no height", [](webrtc::VideoCodecSettings* s) { s->height = 0; }, true}};
  for (const Case& c : kCases) {
    StubEncoder encoder;
    VideoEncoderProxy proxy(&encoder);
    webrtc::VideoCodecSettings settings = H264Settings();
    c.change(&settings);
    // A row with `present` false passes a null pointer instead of the settings. The expected -4 is
    // kVideoCodecErrParameter.
    EXPECT_EQ(-4, proxy.InitEncode(c.present ? &settings : nullptr, 1, 1200)) << c.what;
    // The core count would be 1 had Init been reached, so 0 shows that the proxy refused by
    // itself.
    EXPECT_EQ(0, encoder.init_cores) << c.what;
  }
  kiv_test::CapturingLogSink log;
  StubEncoder encoder;
  encoder.init_result = 5;
  VideoEncoderProxy proxy(&encoder);
  const webrtc::VideoCodecSettings settings = H264Settings();
  // Valid settings this time: the encoder's own 5 turns into the same -4 and survives only in the
  // log line.
  EXPECT_EQ(-4, proxy.InitEncode(&settings, 1, 1200));
  EXPECT_EQ(1, log.CountExact("VideoEncoderProxy::InitEncode failed: 5"));
}

TEST_F(VideoEncoderProxyTest, KeyFramesAreForcedAtMostOnceASecond) {
  rtc::ScopedFakeClock clock;
  // Puts the first request well over 1000 ms past the proxy's starting mark of -1, so that it is
  // forced.
  clock.AdvanceTimeMillis(10000);
  const std::vector<webrtc::VideoFrameType> key = {webrtc::VideoFrameType::kKey};
  EXPECT_EQ(0, proxy_.Encode(Picture(), nullptr, &key));
  clock.AdvanceTimeMillis(500);
  EXPECT_EQ(0, proxy_.Encode(Picture(), nullptr, &key));
  clock.AdvanceTimeMillis(500);
  EXPECT_EQ(0, proxy_.Encode(Picture(), nullptr, &key));  // 1000 ms after the forced one
  clock.AdvanceTimeMillis(1);
  EXPECT_EQ(0, proxy_.Encode(Picture(), nullptr, &key));
  const std::vector<webrtc::VideoFrameType> delta = {webrtc::VideoFrameType::kDelta};
  EXPECT_EQ(0, proxy_.Encode(Picture(), nullptr, &delta));
  // Requests at 10000, 10500, 11000 and 11001 ms, then a delta frame. The frames in between are
  // still encoded, only without the key flag, so five entries are expected rather than three.
  EXPECT_EQ((std::vector<bool>{true, false, false, true, false}), encoder_.key_requests);

  // An empty frame type codes nothing.
  const std::vector<webrtc::VideoFrameType> empty = {webrtc::VideoFrameType::kEmpty};
  EXPECT_EQ(0, proxy_.Encode(Picture(), nullptr, &empty));
  // Still five: the proxy reported success without calling the encoder.
  EXPECT_EQ(5u, encoder_.key_requests.size());
}

TEST_F(VideoEncoderProxyTest, FrameWithoutPictureIsRefused) {
  int access_unit = 0;
  // Built around a handle instead of a pixel buffer; the integer merely supplies a non-null
  // address.
  webrtc::VideoFrame encoded(&access_unit, 0, 7, webrtc::kVideoRotation_0, 176, 144);
  EXPECT_EQ(-4, proxy_.Encode(encoded, nullptr, nullptr));
  EXPECT_TRUE(encoder_.key_requests.empty());
}

TEST_F(VideoEncoderProxyTest, FragmentsStartWhereTheUnitsDo) {
  struct Case {
    int frame_type;
    std::vector<size_t> sizes;
    std::vector<int> start_codes;
    std::vector<size_t> offsets;
  };
  // Each offset is the end of the previous payload plus the next start code. In the first row: 4,
  // then 4 + 10 + 4 = 18, 18 + 4 + 4 = 26 and 26 + 20 + 4 = 50.
  const Case kCases[] = {
      {3, {10, 4, 20, 1000}, {4, 4, 4, 4}, {4, 18, 26, 50}},
      // A three-byte start code moves every later unit one byte nearer,
      // in key frames too.
      {3, {10, 4, 20}, {4, 3, 4}, {4, 17, 25}},
      {4, {10, 4, 20}, {3, 3, 4}, {3, 16, 24}},
  };
  for (const Case& c : kCases) {
    // The callback gathers images across calls, so it is emptied for each row.
    callback_.images.clear();
    EXPECT_EQ(0, encoder_.Deliver({Units(c.sizes, c.start_codes), c.frame_type}));
    ASSERT_EQ(1u, callback_.images.size());
    EXPECT_EQ(c.offsets, callback_.images[0].offsets);
    EXPECT_EQ(c.sizes, callback_.images[0].lengths);
    EXPECT_EQ(c.frame_type == 3 ? webrtc::VideoFrameType::kKey : webrtc::VideoFrameType::kDelta,
              callback_.images[0].type);
  }
}

TEST_F(VideoEncoderProxyTest, FramesWithoutStartCodesAreDropped) {
  kiv_test::CapturingLogSink log;
  // Four bytes without a start code, so the search finds no unit. The log text depends on the
  // frame type: this is a delta frame, the empty one below a key frame.
  EXPECT_EQ(-4, encoder_.Deliver({{0x65, 0x88, 0x84, 0x00}, 4}));
  EXPECT_EQ(1, log.CountExact("nalu_idxs is empty."));
  EXPECT_EQ(-4, encoder_.Deliver({{}, 3}));
  EXPECT_EQ(1, log.CountExact("VideoEncoderSinkImpl::OnEncodednalu_idxs_info is empty."));
  ExternalEncodedFrame no_data;
  no_data.size = 100;  // a size without bytes is not read
  EXPECT_EQ(-4, encoder_.sink->OnEncoded(&no_data));
  EXPECT_TRUE(callback_.images.empty());
}

TEST_F(VideoEncoderProxyTest, RefusedImagesAndMissingCallback) {
  callback_.refuse = true;
  // The callback's refusal comes back to the application as -1, after the image was recorded.
  EXPECT_EQ(-1, encoder_.Deliver({Units({5}, {4}), 4}));
  proxy_.RegisterEncodeCompleteCallback(nullptr);
  // Without a callback the sink stops before building an image, so the count below stays at 1 from
  // the refused one.
  EXPECT_EQ(-1, encoder_.Deliver({Units({5}, {4}), 4}));
  EXPECT_EQ(1u, callback_.images.size());
}

TEST_F(VideoEncoderProxyTest, PictureIdsCountInFifteenBits) {
  const std::vector<uint8_t> unit = Units({3}, {4});
  // The image at index i carries id i + 1, so 32768 frames are just enough to reach the step from
  // 32767 to 0.
  for (int i = 0; i < 32768; ++i) ASSERT_EQ(0, encoder_.Deliver({unit, 4}));
  EXPECT_EQ(1, callback_.images[0].picture_id);
  EXPECT_EQ(32767, callback_.images[32766].picture_id);
  EXPECT_EQ(0, callback_.images[32767].picture_id);
}

TEST_F(VideoEncoderProxyTest, RateAllocationRoundsToKilobits) {
  for (uint32_t bps : {1499u, 1500u}) {
    webrtc::VideoBitrateAllocation allocation;
    // One layer only, so the sum equals `bps`. 1499 + 500 = 1999 gives 1 after the division, 1500
    // + 500 = 2000 gives 2.
    allocation.SetBitrate(0, 0, bps);
    EXPECT_EQ(0, proxy_.SetRateAllocation(allocation, 30));
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), encoder_.rates);
  kiv_test::CapturingLogSink log;
  encoder_.rates_result = 3;
  EXPECT_EQ(-1, proxy_.SetRates(300, 30));
  EXPECT_EQ(1, log.CountExact("VideoEncoderProxy::SetRates failed: 3"));
}

TEST(VideoEncoderFactoryTest, H264ProfilesInOrderOfTheTrial) {
  VideoEncoderFactory factory(nullptr);
  // Asks the factory again on each call, so each list reflects the trial in force at that moment.
  auto profile_list = [&factory] {
    std::vector<std::string> list;
    for (const cricket::VideoCodec& codec : factory.supported_codecs()) {
      std::string profile;
      codec.GetParam("profile-level-id", &profile);
      list.push_back(codec.name + " " + profile);
    }
    return list;
  };
  EXPECT_EQ(std::vector<std::string>{"H264 42e01f"}, profile_list());
  {
    // Confined to this block: the trial ends with it, but the factory keeps the list built inside
    // until supported_codecs is called again.
    kiv_test::ScopedFieldTrials trials("WebRTC-H264HighProfile/Enabled/");
    EXPECT_EQ((std::vector<std::string>{"H264 640c1f", "H264 42e01f"}), profile_list());
  }
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(nullptr, factory.CreateVideoEncoder(cricket::VideoCodec(96, "VP8")));
  EXPECT_EQ(1, log.CountExact("no encoder find "));
  // The payload type 96 differs from the 0 in the factory's list, so the match cannot depend on
  // it.
  webrtc::VideoEncoder* encoder = factory.CreateVideoEncoder(cricket::VideoCodec(96, "H264"));
  ASSERT_NE(nullptr, encoder);
  // Without an application encoder every operation fails cleanly.
  const webrtc::VideoCodecSettings settings = H264Settings();
  // The missing encoder is part of the parameter check in InitEncode, hence -4; Encode reports it
  // as a general error, -1.
  EXPECT_EQ(-4, encoder->InitEncode(&settings, 1, 1200));
  EXPECT_EQ(-1, encoder->Encode(Picture(), nullptr, nullptr));
  factory.DestroyVideoEncoder(encoder);
  factory.DestroyVideoEncoder(nullptr);
}

// An x264 stream with three- and four-byte start codes through the sink:
// the fragments rebuilt as Annex B decode in ffmpeg to the stream's own
// frames.
TEST_F(VideoEncoderProxyTest, X264StreamThroughTheSinkKeepsItsFrames) {
  // The test needs outside programs and is skipped, not failed, where they are absent.
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // Three slices per frame put several units into each access unit, and a key interval of 3 gives
  // both key and delta frames among the six.
  const std::vector<std::vector<uint8_t>> units = webrtc::MakeX264AccessUnits(
      6, "176x144", "--slices 3 --bframes 0 --keyint 3 --min-keyint 3 --no-scenecut");
  ASSERT_EQ(6u, units.size());
  std::vector<uint8_t> original;
  // Guards the premise of the test: with four-byte start codes alone, offsets computed with a
  // fixed length of four would pass as well. The distance from `start_offset` to the payload is
  // the length of the start code.
  bool has_three_byte_start_code = false;
  for (const std::vector<uint8_t>& unit : units) {
    original.insert(original.end(), unit.begin(), unit.end());
    for (const webrtc::H264NaluIndex& nalu : webrtc::H264FindNaluIndices(unit.data(), unit.size()))
      has_three_byte_start_code |= nalu.payload_start_offset - nalu.start_offset == 3;
  }
  ASSERT_TRUE(has_three_byte_start_code);
  for (const std::vector<uint8_t>& unit : units) {
    // NAL type 5 is an IDR slice. One such unit marks the access unit as a key frame, 3 for the
    // sink; otherwise it goes out as 4.
    bool idr = false;
    for (const webrtc::H264NaluIndex& nalu : webrtc::H264FindNaluIndices(unit.data(), unit.size()))
      idr |= webrtc::H264ParseNaluType(unit[nalu.payload_start_offset]) == 5;
    encoder_.script.push_back({unit, idr ? 3 : 4});
  }
  // The black pictures only keep the script moving: each Encode makes the stub deliver one x264
  // access unit.
  for (size_t i = 0; i < units.size(); ++i) ASSERT_EQ(0, proxy_.Encode(Picture(), nullptr, nullptr));
  EXPECT_EQ(std::vector<int32_t>(6, 0), encoder_.sink_results);

  kiv_test::ScopedTempDir dir;
  ASSERT_TRUE(kiv_test::WriteFileBytes(dir.path() + "/original.h264", original));
  ASSERT_TRUE(kiv_test::WriteFileBytes(dir.path() + "/rebuilt.h264", callback_.annex_b));
  // Compares decoded frames, not bytes, because the rebuilt file has four-byte start codes
  // throughout.
  const std::vector<std::string> expected = kiv_test::FrameMd5(dir.path() + "/original.h264", {"-f", "h264"});
  // Keeps two empty lists from passing as equal if nothing could be decoded.
  ASSERT_EQ(6u, expected.size());
  EXPECT_EQ(expected, kiv_test::FrameMd5(dir.path() + "/rebuilt.h264", {"-f", "h264"}));
}

}  // namespace

namespace {

// The application's factory plugged into the video engine: its baseline
// profile is the engine's own and adds nothing; its high profile follows
// the engine's codecs with an rtx of its own.
TEST(VideoEncoderFactoryTest, PlugsIntoTheVideoEngine) {
  // No source is needed, since the test reads codec lists and never asks for an encoder.
  VideoEncoderFactory factory(nullptr);
  cricket::WebRtcVideoEngine engine;
  engine.SetExternalEncoderFactory(&factory);
  EXPECT_EQ(&factory, engine.external_encoder_factory());
  EXPECT_EQ(6u, engine.codecs().size());
  kiv_test::ScopedFieldTrials trials("WebRTC-H264HighProfile/Enabled/");
  // Read again under the trial: the six codecs from before, then the high profile at index 6 and
  // its rtx at 7, makes eight.
  const std::vector<cricket::VideoCodec> codecs = engine.codecs();
  ASSERT_EQ(8u, codecs.size());
  std::string profile;
  ASSERT_TRUE(codecs[6].GetParam("profile-level-id", &profile));
  EXPECT_EQ("640c1f", profile);
  // The factory lists its codecs with payload type 0, so 102 is a number the engine assigned.
  EXPECT_EQ(102, codecs[6].id);
  EXPECT_EQ("rtx", codecs[7].name);
}

}  // namespace
