/*
 * Runs the video receiver against a scripted fake decoder and against decoders from its own codec
 * database, and checks what arrives at the receive callback. The fixture ties a simulated clock,
 * recording callbacks and an external decoder for payload type 96 to one receiver. Frames enter
 * through DecodeFrame; the fake decoder's pictures are injected by hand through the callback it
 * was given, while the database decoders deliver by themselves. Tests of the pass-through decoder
 * turn a process-wide switch on before their first decode and off after the last, so that later
 * tests get the real decoder.
 */
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"

#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/recorded_trace_events.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/modules/video_coding/test/frame_planes.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint8_t kPayloadType = 96;
// Initialised at namespace scope, so the hooks are in place before the first test body runs.
const bool kVideoReceiverTraceHooks = kiv_test::InstallTraceRecordingHooks();

// What the video stream decoder would get: frames (bytes of access units
// copied while their holder lives), payload types and decoder names.
class RecordingReceiveCallback : public VCMReceiveCallback {
 public:
  int32_t FrameToRender(VideoFrame& frame, std::optional<uint8_t> qp,
                        uint8_t content_type) override {
    timestamps.push_back(frame.timestamp());
    render_times_us.push_back(frame.timestamp_us());
    content_types.push_back(content_type);
    qps.push_back(qp);
    // A frame carries either encoded bytes or a picture. Each kind goes to its own list, so in a
    // test that mixes them the indices of units and picture_md5s don't line up with timestamps.
    if (auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data())) {
      units.emplace_back(holder->data(), holder->data() + frame.encoded_size());
      holder->Release();
    } else if (frame.video_frame_buffer()) {
      picture_md5s.push_back(kiv_test::Md5Hex(FramePlanes(frame)));
    }
    return 0;
  }
  int32_t ReceivedDecodedReferenceFrame(uint64_t) override { return 0; }
  void OnIncomingPayloadType(int payload_type) override { payload_types.push_back(payload_type); }
  void OnDecoderImplementationName(const char* name) override { implementation = name; }

  std::vector<uint32_t> timestamps;
  std::vector<int64_t> render_times_us;
  std::vector<uint8_t> content_types;
  std::vector<std::optional<uint8_t>> qps;
  std::vector<std::vector<uint8_t>> units;
  std::vector<std::string> picture_md5s;
  std::vector<int> payload_types;
  std::string implementation;
};

class CountingKeyFrameRequests : public VCMFrameTypeCallback {
 public:
  int32_t RequestKeyFrame() override {
    // Counted before the result is returned, so refused requests count too.
    ++requests;
    return result;
  }
  int requests = 0;
  // What the next request answers; a test sets a negative value to play a refusal.
  int32_t result = 0;
};

// Keeps calls apart from the sum of lengths, so that a call with an empty list would still show.
class CountingPacketRequests : public VCMPacketRequestCallback {
 public:
  int32_t ResendPackets(const uint16_t*, uint16_t length) override {
    sent += length;
    ++calls;
    return 0;
  }
  int calls = 0;
  int sent = 0;
};

// The size is only a setting: the 640x360 streams further down are decoded under these 320x240
// settings as well.
VideoCodecSettings ReceiveCodec(VideoCodecType type, uint8_t payload_type) {
  VideoCodecSettings settings;
  settings.codec_type = type;
  settings.payload_type = payload_type;
  settings.width = 320;
  settings.height = 240;
  return settings;
}

// A frame as the frame buffer hands it over.
struct TestFrame {
  explicit TestFrame(const std::vector<uint8_t>& bytes, uint32_t timestamp,
                     uint8_t payload_type = kPayloadType) {
    record.image = MakeEncodedImage(bytes, timestamp);
    record.payload_type = payload_type;
    record.codec_type = kVideoCodecH264;
    // From 90 kHz ticks to milliseconds: timestamp 9000 becomes 100 ms.
    record.render_time_ms = timestamp / 90;
  }
  EncodedFrameRecord record;
};

class VideoReceiverTest : public ::testing::Test {
 protected:
  VideoReceiverTest() {
    // The fixture owns the decoder and deletes it itself; the receiver must never do so.
    decoder_ = new FakeVideoDecoder(&counts_);
    receiver_.SetReceiveCallback(&receive_);
    receiver_.SetKeyFrameRequestCallback(&key_requests_);
    const VideoCodecSettings h264 = ReceiveCodec(kVideoCodecH264, kPayloadType);
    EXPECT_EQ(0, receiver_.SetReceiveCodec(&h264, 1, false));
    receiver_.SetExternalDecoder(decoder_, kPayloadType);
  }
  ~VideoReceiverTest() override {
    // The receiver is a member and outlives this body, so it has to let go of the decoder before
    // the delete, or it would keep a dangling pointer.
    receiver_.SetExternalDecoder(nullptr, kPayloadType);
    delete decoder_;
  }

  // Decodes a frame; the fake decoder outputs it through its callback when
  // `output` is set.
  int32_t DecodeAndOutput(uint32_t timestamp, bool output = true) {
    // A start code and 0x65, the header byte of an IDR slice.
    TestFrame frame({0, 0, 0, 1, 0x65}, timestamp);
    const int32_t result = receiver_.DecodeFrame(frame.record);
    // The output is injected even after a failed decode. The failed-decode test needs this to
    // deliver a picture whose frame the receiver has already forgotten.
    if (output && decoder_->callback) {
      VideoFrame decoded(I420Buffer::Create(2, 2), timestamp, 0, kVideoRotation_0);
      decoder_->callback->Decoded(decoded, std::optional<int32_t>(5), std::optional<uint8_t>(30));
    }
    return result;
  }

  // The clock is declared first because the timing and the receiver are handed its address when
  // they are constructed.
  SimulatedClock clock_{int64_t{1000000} * 1000};
  VCMRenderTiming timing_{&clock_};
  VideoReceiver receiver_{&clock_, &timing_};
  FakeCodecCounts counts_;
  FakeVideoDecoder* decoder_;
  RecordingReceiveCallback receive_;
  CountingKeyFrameRequests key_requests_;
};

// Pop walks from the oldest entry: older timestamps are thrown away, an equal one is returned, and
// a newer one stops the search and stays. Asking for 1002 after 1003 therefore meets 1004, returns
// null and leaves 1004 for the next call.
TEST(VCMDecodeInfoMapTest, KeepsTenFramesAndPopsInOrder) {
  VCMDecodeInfoMap map;
  DecodeFrameInfo infos[11];
  for (uint32_t i = 0; i < 11; ++i) map.Add(1000 + i, &infos[i]);
  EXPECT_EQ(nullptr, map.Pop(1000));  // overwritten by the 11th
  EXPECT_EQ(&infos[3], map.Pop(1003));  // 1001 and 1002 dropped on the way
  EXPECT_EQ(nullptr, map.Pop(1002));    // a newer entry ends the search
  EXPECT_EQ(&infos[4], map.Pop(1004));
  EXPECT_EQ(&infos[10], map.Pop(1010));
  EXPECT_EQ(nullptr, map.Pop(1010));
}

// The picture handed to the decoder callback knows only its timestamp. Render time and content
// type must come from what DecodeFrame recorded under that timestamp.
TEST_F(VideoReceiverTest, HandsEachDecodedFrameOnWithItsRecordedRenderFacts) {
  TestFrame key({0, 0, 0, 1, 0x65}, 9000);
  key.record.image.frame_type = VideoFrameType::kKey;
  key.record.image.content_type = 1;
  key.record.render_time_ms = 1000123;
  ASSERT_EQ(0, receiver_.DecodeFrame(key.record));
  // Built with render time 0, so the value checked below can't come from the picture itself.
  VideoFrame decoded(I420Buffer::Create(2, 2), 9000, 0, kVideoRotation_0);
  decoder_->callback->Decoded(decoded, std::nullopt, std::optional<uint8_t>(27));
  DecodeAndOutput(12000);  // a delta frame
  ASSERT_EQ(2u, receive_.timestamps.size());
  // Milliseconds from the record arrive as microseconds: 1000123 becomes 1000123000.
  EXPECT_EQ(1000123 * 1000, receive_.render_times_us[0]);
  // The second frame sets no content type of its own and is still expected to carry the key
  // frame's 1.
  EXPECT_EQ((std::vector<uint8_t>{1, 1}), receive_.content_types);
  EXPECT_EQ(27, receive_.qps[0]);
  EXPECT_EQ("fake", receive_.implementation);
  // Two frames of one payload type are reported once, when the decoder changes and not per frame.
  EXPECT_EQ((std::vector<int>{kPayloadType}), receive_.payload_types);
  TimingFigures figures;
  EXPECT_TRUE(timing_.GetTimingFigures(&figures));
}

TEST_F(VideoReceiverTest, DecodesOutputsAndKeyFrameRequestsAreTraced) {
  kiv_test::RecordedTraceEvents events;
  DecodeAndOutput(9000);
  receiver_.RequestKeyFrame();
  // The Decoded event stands after the end of Decode because the fixture injects the picture once
  // DecodeFrame has returned. A decoder that delivers from inside its decode call would put it
  // between the two.
  EXPECT_EQ((std::vector<std::string>{"B webrtc VideoReceiver::Decode",
                                      "E webrtc VideoReceiver::Decode",
                                      "I webrtc VCMDecodedFrameCallback::Decoded timestamp:u=9000",
                                      "B webrtc RequestKeyFrame", "E webrtc RequestKeyFrame"}),
            events.Texts());
}

TEST(VCMJitterBufferTest, ANackListSearchForAKeyFrameIsTraced) {
  kiv_test::RecordedTraceEvents events;
  VCMJitterBuffer jitter_buffer;
  // Starts as true, so the false expected at the end must have been written by GetNackList.
  bool request_key_frame = true;
  EXPECT_TRUE(jitter_buffer.GetNackList(&request_key_frame).empty());  // NACK mode off
  EXPECT_TRUE(events.Texts().empty());
  // With NACK on, even an empty buffer searches for a key frame and leaves the trace event; with
  // it off the call above returned without one.
  jitter_buffer.SetNackMode(kNack, -1, -1);
  EXPECT_TRUE(jitter_buffer.GetNackList(&request_key_frame).empty());
  EXPECT_FALSE(request_key_frame);
  EXPECT_EQ((std::vector<std::string>{"I webrtc JB::RecycleFramesUntilKeyFrame"}), events.Texts());
}

TEST_F(VideoReceiverTest, AFailedDecodeForgetsTheFrameAndSchedulesAKeyFrame) {
  kiv_test::CapturingLogSink log;
  // A positive result is handed back to the caller and drops the frame's record, so the picture
  // injected afterwards has no entry and is not delivered.
  decoder_->decode_result = 1;
  EXPECT_EQ(1, DecodeAndOutput(3000));
  EXPECT_TRUE(log.Contains("Failed to decode frame with timestamp 3000, error code: 1"));
  EXPECT_TRUE(log.Contains("Too many frames backed up in the decoder, dropping this one."));
  EXPECT_TRUE(receive_.timestamps.empty());
  EXPECT_FALSE(receiver_.key_request_scheduled());  // 1 is no error

  // A negative result schedules a key frame request, and a request that succeeds clears the
  // schedule again.
  decoder_->decode_result = -1;
  EXPECT_EQ(-1, DecodeAndOutput(6000, false));
  EXPECT_TRUE(receiver_.key_request_scheduled());
  EXPECT_EQ(0, receiver_.RequestKeyFrame());
  EXPECT_FALSE(receiver_.key_request_scheduled());

  // A missing frame decodes as 0 and asks for a key frame too.
  decoder_->decode_result = 0;
  TestFrame missing({0, 0, 0, 1, 0x41}, 9000);
  missing.record.missing_frame = true;
  decoder_->decode_result = -2;
  // The decoder fails with -2 but the caller sees 0, unlike the -1 passed through above. The
  // scheduled request is the remaining sign of the failure.
  EXPECT_EQ(0, receiver_.DecodeFrame(missing.record));
  EXPECT_TRUE(receiver_.key_request_scheduled());
}

TEST_F(VideoReceiverTest, ALongTermRecoveryRequestReplacesTheKeyFrameRequest) {
  decoder_->decode_result = -1;
  decoder_->need_to_send_rpsi = true;
  // Bit 47 makes the word a recovery request. The low part, 0x30004, is used again below without
  // that bit.
  decoder_->rpsi_nat_str = (uint64_t{1} << 47) | 0x30004;
  decoder_->frame_num = 7;
  decoder_->idr_nr = 3;
  DecodeAndOutput(3000, false);
  // The recovery word takes the place of the key frame request, so a failed decode must not
  // schedule both.
  EXPECT_FALSE(receiver_.key_request_scheduled());
  EXPECT_TRUE(receiver_.need_to_send_rpsi());
  EXPECT_EQ(decoder_->rpsi_nat_str, receiver_.rpsi_nat_str());
  EXPECT_EQ(7, receiver_.cur_frame_num());
  EXPECT_EQ(3, receiver_.idr_nr());
  // A marking word is no recovery.
  decoder_->rpsi_nat_str = 0x30004;
  // The same failure with bit 47 clear falls back to an ordinary key frame request.
  DecodeAndOutput(6000, false);
  EXPECT_TRUE(receiver_.key_request_scheduled());
}

TEST_F(VideoReceiverTest, KeyFrameRequestsWithoutCallbackStayScheduled) {
  receiver_.SetKeyFrameRequestCallback(nullptr);
  decoder_->decode_result = -1;
  DecodeAndOutput(3000, false);
  // Without a callback the answer is 1 and the schedule stays, so the request is not lost and can
  // be made once a callback is set.
  EXPECT_EQ(1, receiver_.RequestKeyFrame());
  EXPECT_TRUE(receiver_.key_request_scheduled());
  receiver_.SetKeyFrameRequestCallback(&key_requests_);
  key_requests_.result = -3;
  // The callback's own error comes back unchanged, and a refused request stays scheduled as well.
  EXPECT_EQ(-3, receiver_.RequestKeyFrame());
  EXPECT_TRUE(receiver_.key_request_scheduled());
  key_requests_.result = 0;
  // 500 ms is the period of the key-frame timer, so this Process run repeats the request without
  // anyone asking for it.
  clock_.AdvanceTimeMilliseconds(500);
  receiver_.Process();
  // The refused request and the timer's repeat; the attempt without a callback reached nobody.
  EXPECT_EQ(2, key_requests_.requests);
  EXPECT_FALSE(receiver_.key_request_scheduled());
}

TEST_F(VideoReceiverTest, RefusesFramesWithoutDecoderOrCallback) {
  kiv_test::CapturingLogSink log;
  // No codec was registered for payload type 100.
  TestFrame unknown({0, 0, 0, 1, 0x65}, 3000, 100);
  EXPECT_EQ(-8, receiver_.DecodeFrame(unknown.record));
  EXPECT_TRUE(log.Contains("Can't find a decoder associated with payload type: 100"));
  EXPECT_TRUE(log.Contains("decoder is nullptr"));

  // Without a receive callback a decoded access unit is let go.
  ASSERT_EQ(0, DecodeAndOutput(3000, false));
  receiver_.SetReceiveCallback(nullptr);
  int releases = 0;
  static const uint8_t kUnit[2] = {1, 2};
  // The release function counts through its opaque pointer. With no receiver to take the unit
  // over, the receiver must release it itself, exactly once.
  VideoFrame unit(CreateEncodedDataHolder(
                      kUnit, [](const uint8_t*, void* count) { ++*static_cast<int*>(count); },
                      &releases),
                  3000, 0, kVideoRotation_0, 16, 16);
  decoder_->callback->Decoded(unit, std::nullopt, std::nullopt);
  EXPECT_TRUE(log.Contains("Callback must not be null at this point"));
  EXPECT_EQ(1, releases);
}

TEST_F(VideoReceiverTest, DecodersComeFromTheDatabaseByPayloadType) {
  kiv_test::CapturingLogSink log;
  KivGlobalConfig::EnableFake264Decoder(true);
  const VideoCodecSettings h264 = ReceiveCodec(kVideoCodecH264, 97);
  const VideoCodecSettings i420 = ReceiveCodec(kVideoCodecI420, 98);
  const VideoCodecSettings vp8 = ReceiveCodec(kVideoCodecVP8, 99);
  const VideoCodecSettings unknown = ReceiveCodec(kVideoCodecUnknown, 100);
  ASSERT_EQ(0, receiver_.SetReceiveCodec(&h264, 1, false));
  ASSERT_EQ(0, receiver_.SetReceiveCodec(&i420, 1, false));
  // Registering VP8 succeeds although no decoder exists for it; the failure shows only when its
  // first frame arrives.
  ASSERT_EQ(0, receiver_.SetReceiveCodec(&vp8, 1, false));
  // Three ways to be refused: an unknown codec type and a negative count give -1, a null pointer
  // gives -4.
  EXPECT_EQ(-1, receiver_.SetReceiveCodec(&unknown, 1, false));
  EXPECT_EQ(-1, receiver_.SetReceiveCodec(&h264, -1, false));
  // Setting a payload type that was set before is accepted.
  ASSERT_EQ(0, receiver_.SetReceiveCodec(&h264, 1, false));
  EXPECT_EQ(-4, receiver_.SetReceiveCodec(nullptr, 1, false));

  DecodeAndOutput(3000);  // the external decoder of 96
  EXPECT_EQ(1, counts_.inits);
  // A new payload type makes the receiver change decoders, which releases the external decoder of
  // 96 and starts the one for 97.
  TestFrame pass_through({0, 0, 0, 1, 0x65, 7}, 6000, 97);
  pass_through.record.image.encoded_width = 640;
  pass_through.record.image.encoded_height = 360;
  EXPECT_EQ(0, receiver_.DecodeFrame(pass_through.record));
  EXPECT_TRUE(log.Contains("Initializing decoder with payload type '97'."));
  EXPECT_EQ(1, counts_.releases);   // the external decoder released
  EXPECT_EQ(0, counts_.deletions);  // never deleted
  EXPECT_EQ("FFmpeg", receive_.implementation);
  ASSERT_EQ(1u, receive_.units.size());
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 1, 0x65, 7}), receive_.units[0]);

  // Payload type 0 keeps the current decoder.
  TestFrame no_type({0, 0, 0, 1, 0x41}, 9000, 0);
  EXPECT_EQ(0, receiver_.DecodeFrame(no_type.record));
  EXPECT_EQ(2u, receive_.units.size());
  KivGlobalConfig::EnableFake264Decoder(false);

  // Two 16-bit numbers give 2 x 2, then four luma bytes and one byte for each chroma plane: 4 + 4
  // + 1 + 1 = 10 bytes.
  TestFrame raw({0, 2, 0, 2, 1, 2, 3, 4, 5, 6}, 12000, 98);
  raw.record.codec_type = kVideoCodecI420;
  EXPECT_EQ(0, receiver_.DecodeFrame(raw.record));
  EXPECT_EQ("unknown", receive_.implementation);
  TestFrame vp8_frame({1, 2, 3}, 15000, 99);
  EXPECT_EQ(-8, receiver_.DecodeFrame(vp8_frame.record));
  EXPECT_TRUE(log.Contains("No internal decoder of this type exists."));
  // Neither payload type 0 nor 99 appears: the first changed no decoder and the second found none.
  EXPECT_EQ((std::vector<int>{kPayloadType, 97, 98}), receive_.payload_types);
}

TEST_F(VideoReceiverTest, ProcessTimersAndThePassThroughKeyFrames) {
  // What remains is the 500 ms key-frame timer, counted from construction.
  EXPECT_EQ(500, receiver_.TimeUntilNextProcess());  // NACK off: no 10 ms timer
  receiver_.SetProtection(kProtectionNack, true);
  EXPECT_TRUE(receiver_.legacy_receiver().jitter_buffer().NackModeOn());
  // NACK on, but the legacy buffer misses nothing: its 10 ms NACK lists
  // would be empty, and the next run is the key-frame timer's.
  EXPECT_FALSE(receiver_.legacy_receiver().jitter_buffer().HasPacketsToNack());
  EXPECT_EQ(500, receiver_.TimeUntilNextProcess());
  clock_.AdvanceTimeMilliseconds(500);
  receiver_.Process();
  // The run restarts the period, so a full 500 ms lie ahead again.
  EXPECT_EQ(500, receiver_.TimeUntilNextProcess());

  // While the pass-through decoder is on, the receiver asks for key frames by itself, though no
  // decode has failed here.
  KivGlobalConfig::EnableFake264Decoder(true);
  std::vector<int64_t> request_times;
  for (int step = 0; step < 800; ++step) {  // 8 s in 10 ms steps
    clock_.AdvanceTimeMilliseconds(10);
    const int before = key_requests_.requests;
    receiver_.Process();
    // A changed count tells that this step's Process made the request, which gives its time to
    // within 10 ms.
    if (key_requests_.requests != before) request_times.push_back(clock_.TimeInMilliseconds());
  }
  KivGlobalConfig::EnableFake264Decoder(false);
  // Even with the widest gap of 2500 ms, requests at 2500, 5000 and 7500 ms fit into the 8 s.
  ASSERT_GE(request_times.size(), 3u);
  for (size_t i = 1; i < request_times.size(); ++i) {
    const int64_t gap = request_times[i] - request_times[i - 1];
    // Requests keep at least 2 s apart; the upper bound leaves one 500 ms timer period of slack.
    EXPECT_GE(gap, 2000);
    EXPECT_LE(gap, 2500);
  }
}

TEST_F(VideoReceiverTest, ProtectionSetsTheLegacyNackModeAndItsListsStayEmpty) {
  // A reference to the receiver's own buffer, so the checks below see each change of protection at
  // once.
  VCMJitterBuffer& jitter_buffer = receiver_.legacy_receiver().jitter_buffer();
  EXPECT_FALSE(jitter_buffer.NackModeOn());
  receiver_.SetProtection(kProtectionNackFEC, true);
  EXPECT_TRUE(jitter_buffer.NackModeOn());
  EXPECT_EQ(0, jitter_buffer.rtt_ms());
  // NACK waits for complete frames, hence kNoErrors; the modes without it accept frames with
  // errors.
  EXPECT_EQ(kNoErrors, jitter_buffer.decode_error_mode());
  for (VCMVideoProtection off : {kProtectionNone, kProtectionFEC}) {
    receiver_.SetProtection(off, true);
    EXPECT_FALSE(jitter_buffer.NackModeOn());
    EXPECT_EQ(kWithErrors, jitter_buffer.decode_error_mode());
  }
  receiver_.SetProtection(kProtectionNack, true);
  CountingPacketRequests packets;
  receiver_.SetPacketRequestCallback(&packets);
  receiver_.SetNackLimits(250, 450, 0);
  // Ten runs cover 100 ms: enough for the 10 ms NACK timer, but short of the 500 ms key-frame
  // timer.
  for (int i = 0; i < 10; ++i) {
    clock_.AdvanceTimeMilliseconds(10);
    receiver_.Process();
  }
  EXPECT_EQ(0, packets.calls);
  EXPECT_EQ(0, key_requests_.requests);

  receiver_.ShutdownDecoding();
  EXPECT_FALSE(jitter_buffer.Running());
  // Wait(0) doesn't block, so it reports a signal only if the shutdown has already set the event.
  EXPECT_EQ(kEventSignaled, receiver_.legacy_receiver().render_wait_event().Wait(0));
}

// Process runs, key requests and RTT updates from another thread during
// pass-through decodes: every access unit reaches the receive callback
// unchanged and in order.
TEST_F(VideoReceiverTest, ProcessRunsDuringDecodesLoseNoFrame) {
  KivGlobalConfig::EnableFake264Decoder(true);
  const VideoCodecSettings h264 = ReceiveCodec(kVideoCodecH264, 102);
  ASSERT_EQ(0, receiver_.SetReceiveCodec(&h264, 1, false));
  receiver_.SetProtection(kProtectionNack, true);
  // Atomic because the decode loop's thread sets it while the other thread polls it.
  std::atomic<bool> done{false};
  std::thread process([&] {
    for (int64_t i = 0; !done.load(); ++i) {
      receiver_.Process();
      receiver_.RequestKeyFrame();
      // Sweeps the RTT from 20 to 119 and starts over.
      receiver_.SetRtt(20 + i % 100);
      std::this_thread::yield();
    }
  });
  std::vector<std::vector<uint8_t>> sent;
  for (uint32_t i = 0; i < 300; ++i) {
    clock_.AdvanceTimeMilliseconds(33);
    // The last byte counts modulo 256, so frame 256 carries 0 again. Neighbours still differ,
    // which lets the final comparison notice a lost or swapped frame.
    sent.push_back({0, 0, 0, 1, static_cast<uint8_t>(i ? 0x41 : 0x65), static_cast<uint8_t>(i)});
    TestFrame frame(sent.back(), 3000 * (i + 1), 102);
    ASSERT_EQ(0, receiver_.DecodeFrame(frame.record));
  }
  done = true;
  // Joined before the switch is turned off and the results are read, so nothing runs beside them.
  process.join();
  KivGlobalConfig::EnableFake264Decoder(false);
  EXPECT_EQ(sent, receive_.units);
}

// The real boundary: x264 access units as frames through the receiver and
// the pass-through decoder reach the receive callback unchanged.
TEST_F(VideoReceiverTest, PassThroughFramesKeepTheStream) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  kiv_test::ScopedTempDir dir("kiv_video_receiver_");
  // The stream needs access unit delimiters because the split below cuts at them. Four slices per
  // picture put several NAL units into one frame, which must stay together.
  const std::string source = kiv_test::MakeX264Stream(dir.path(), "s.h264", "640x360", 10,
                                                      {"--aud", "--slices", "4"});
  ASSERT_FALSE(source.empty());
  const std::vector<std::vector<uint8_t>> units =
      PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(source));
  KivGlobalConfig::EnableFake264Decoder(true);
  const VideoCodecSettings h264 = ReceiveCodec(kVideoCodecH264, 102);
  ASSERT_EQ(0, receiver_.SetReceiveCodec(&h264, 1, false));
  for (size_t i = 0; i < units.size(); ++i) {
    TestFrame frame(units[i], static_cast<uint32_t>(3000 * (i + 1)), 102);
    ASSERT_EQ(0, receiver_.DecodeFrame(frame.record));
  }
  KivGlobalConfig::EnableFake264Decoder(false);
  // Byte equality comes first; the decode of the rejoined stream below then shows that ffmpeg sees
  // the same pictures.
  EXPECT_EQ(units, receive_.units);
  std::vector<uint8_t> delivered;
  for (const std::vector<uint8_t>& unit : receive_.units) {
    delivered.insert(delivered.end(), unit.begin(), unit.end());
  }
  const std::string path = dir.File("delivered.h264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(path, delivered));
  EXPECT_EQ(kiv_test::FrameMd5(source), kiv_test::FrameMd5(path));
}

// The real decoder from the factory behind the receiver: x264 streams of a
// CAVLC and a CABAC profile come out as ffmpeg decodes them.
TEST_F(VideoReceiverTest, RealDecoderFramesAreFfmpegsPictures) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  struct Case {
    const char* profile;
    uint8_t payload_type;
  };
  // Different payload types make the receiver change to a new decoder for the second stream.
  const Case cases[] = {{"baseline", 102}, {"high", 104}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    kiv_test::ScopedTempDir dir("kiv_video_receiver_");
    // Without B-frames decoding order is display order, so picture and unit indices agree. A key
    // frame interval of 5 allows more than the opening key frame in the stream.
    const std::string source = kiv_test::MakeX264Stream(
        dir.path(), "s.h264", "640x360", 10,
        {"--aud", "--profile", c.profile, "--bframes", "0", "--slices", "4", "--keyint", "5"});
    ASSERT_FALSE(source.empty());
    const std::vector<std::vector<uint8_t>> units =
        PacketSequenceBuilder::SplitAtDelimiters(kiv_test::ReadFileBytes(source));
    const VideoCodecSettings h264 = ReceiveCodec(kVideoCodecH264, c.payload_type);
    ASSERT_EQ(0, receiver_.SetReceiveCodec(&h264, 1, false));
    // The fixture's callback is shared by both cases, so the first stream's hashes must go.
    receive_.picture_md5s.clear();
    for (size_t i = 0; i < units.size(); ++i) {
      TestFrame frame(units[i], static_cast<uint32_t>(3000 * (i + 1)), c.payload_type);
      ASSERT_EQ(0, receiver_.DecodeFrame(frame.record));
    }
    EXPECT_EQ("FFmpeg", receive_.implementation);
    std::vector<std::string> theirs = kiv_test::FrameMd5(source);
    // The hashes may come with leading spaces, which would spoil the comparison.
    for (std::string& hash : theirs) hash.erase(0, hash.find_first_not_of(' '));
    // One picture per access unit; a different count would mean that the split or the encoder
    // settings are off.
    ASSERT_EQ(units.size(), theirs.size());
    EXPECT_EQ(theirs, receive_.picture_md5s);
  }
}

}  // namespace
}  // namespace webrtc
