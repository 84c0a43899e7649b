// A video call between two media channels, each over a production call,
// joined by loopback UDP: the sender's engine holds an application's encoder
// factory, the receiver's an application's decoder factory, whose codecs
// wrap ours and count their calls. ffmpeg's testsrc2 at 320x240 and 30 fps,
// each picture stamped with its number, is pushed in real time; every
// picture the receiver shows is matched by its number to the one pushed,
// for the share shown and ffmpeg's PSNR against it. The same call with our
// own codecs alone is the reference. The application's codecs must code and
// decode the call; an encoder that asks for the fallback on its third frame
// or hands on an oversize access unit for it, and a decoder that asks for
// the fallback from its third frame on or hands on a picture without pixels
// for it, must leave the call to the fallback, with one line for each but
// the encoder's request, and the pictures must go on as with our codecs.

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/frame_number_code.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/recording_frame_sink.h"
#include "test/support/sanitizer_profile.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/rtputils.h"
#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/media/engine/webrtcvideochannel.h"
#include "webrtc/media/engine/webrtcvideoengine.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Sanitized builds code a picture several times slower and start the
// encoder seconds late: they push half the pictures a second, for longer.
constexpr int kFrames = kiv_test::kSanitizedBuild ? 200 : 150;
constexpr int kFrameIntervalMs = kiv_test::kSanitizedBuild ? 66 : 33;
constexpr uint32_t kSsrc = 0xC0DEC;
constexpr int kFailingFrame = 3;
// Four raw 320x240 pictures.
constexpr size_t kOversizeAccessUnitBytes = 4 * kWidth * kHeight * 3 / 2;

// What the application's codecs of one run counted.
struct CodecCounts {
  std::atomic<int> encoders_made{0};
  std::atomic<int> encoders_destroyed{0};
  std::atomic<int> frames_encoded{0};
  std::atomic<int> decoders_made{0};
  std::atomic<int> decoders_destroyed{0};
  std::atomic<int> frames_decoded{0};
};

// How an application's codec fails: it asks for the fallback (answers
// -13) from its failing frame on, or on that frame alone (answering 0)
// hands on an access unit larger than any picture of the call's size codes
// to, or a picture without pixels.
enum class Failure { kNone, kFallbackRequest, kOversizeAccessUnit, kPictureWithoutPixels };

// How one application codec fails: `failure` on its `failing_frame`-th
// frame (counted from 1; never when 0), its counts in `counts`.
struct FailureScript {
  // Counts a frame; whether it fails.
  bool FailsNow() {
    ++frames;
    if (failing_frame == 0) return false;
    return failure == Failure::kFallbackRequest ? frames >= failing_frame : frames == failing_frame;
  }

  CodecCounts* counts;
  int failing_frame;
  Failure failure;
  int frames = 0;
};

// An application's encoder: ours, counting the frames it codes, failing as
// scripted.
class CountingEncoder : public webrtc::VideoEncoder {
 public:
  CountingEncoder(const VideoCodec& codec, const FailureScript& script)
      : encoder_(webrtc::CreateH264Encoder(codec.name, codec.params)), script_(script) {}
  int32_t InitEncode(const webrtc::VideoCodecSettings* settings, int32_t cores,
                     size_t max_payload_size) override {
    return encoder_->InitEncode(settings, cores, max_payload_size);
  }
  int32_t RegisterEncodeCompleteCallback(webrtc::EncodeCompleteCallback* callback) override {
    callback_ = callback;
    return encoder_->RegisterEncodeCompleteCallback(callback);
  }
  int32_t Release() override { return encoder_->Release(); }
  int32_t Encode(const webrtc::VideoFrame& frame, const webrtc::CodecSpecificFrameInfo* info,
                 const std::vector<webrtc::VideoFrameType>* frame_types) override {
    if (script_.FailsNow()) {
      if (script_.failure == Failure::kFallbackRequest) return webrtc::kVideoCodecFallbackSoftware;
      if (!callback_) return webrtc::kVideoCodecError;
      webrtc::EncodedVideoImage image;
      image.encoded_width = kWidth;
      image.encoded_height = kHeight;
      image.timestamp = frame.timestamp();
      image.capacity = image.length = kOversizeAccessUnitBytes;
      image.buffer.reset(new uint8_t[image.capacity]());
      image.complete = true;
      callback_->Encoded(image, nullptr, nullptr);
      return webrtc::kVideoCodecOk;
    }
    const int32_t result = encoder_->Encode(frame, info, frame_types);
    if (result == webrtc::kVideoCodecOk) ++script_.counts->frames_encoded;
    return result;
  }
  int32_t SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) override {
    return encoder_->SetChannelParameters(packet_loss, rtt_ms);
  }
  int32_t SetRates(uint32_t bitrate_kbps, uint32_t framerate) override {
    return encoder_->SetRates(bitrate_kbps, framerate);
  }
  int32_t SetRateAllocation(const webrtc::VideoBitrateAllocation& allocation,
                            uint32_t framerate) override {
    return encoder_->SetRateAllocation(allocation, framerate);
  }
  ScalingSettings GetScalingSettings() const override { return encoder_->GetScalingSettings(); }
  bool SupportsNativeHandle() const override { return encoder_->SupportsNativeHandle(); }
  const char* ImplementationName() const override { return "ApplicationEncoder"; }

 private:
  const std::unique_ptr<webrtc::VideoEncoder> encoder_;
  FailureScript script_;
  webrtc::EncodeCompleteCallback* callback_ = nullptr;
};

// An application's decoder: ours, counting the frames it decodes, failing
// as scripted.
class CountingDecoder : public webrtc::VideoDecoder {
 public:
  explicit CountingDecoder(const FailureScript& script)
      : decoder_(webrtc::CreateH264Decoder()), script_(script) {}
  int32_t InitDecode(const webrtc::VideoCodecSettings* settings, int32_t cores) override {
    return decoder_->InitDecode(settings, cores);
  }
  int32_t Decode(const webrtc::EncodedVideoImage& image, bool missing_frames,
                 const webrtc::RTPFragmentationHeader* fragmentation,
                 const webrtc::CodecSpecificFrameInfo* info, int64_t render_time_ms) override {
    if (script_.FailsNow()) {
      if (script_.failure == Failure::kFallbackRequest) return webrtc::kVideoCodecFallbackSoftware;
      if (!callback_) return webrtc::kVideoCodecError;
      webrtc::VideoFrame empty(rtc::scoped_refptr<webrtc::VideoFrameBuffer>(), webrtc::kVideoRotation_0, 0);
      empty.set_timestamp(image.timestamp);
      callback_->Decoded(empty);
      return webrtc::kVideoCodecOk;
    }
    const int32_t result = decoder_->Decode(image, missing_frames, fragmentation, info, render_time_ms);
    if (result == webrtc::kVideoCodecOk) ++script_.counts->frames_decoded;
    return result;
  }
  int32_t RegisterDecodeCompleteCallback(webrtc::DecodeCompleteCallback* callback) override {
    callback_ = callback;
    return decoder_->RegisterDecodeCompleteCallback(callback);
  }
  int32_t Release() override { return decoder_->Release(); }
  bool PrefersLateDecoding() const override { return decoder_->PrefersLateDecoding(); }
  const char* ImplementationName() const override { return "ApplicationDecoder"; }
  uint32_t GetIdrNr() override { return decoder_->GetIdrNr(); }
  int32_t GetFrameNum() override { return decoder_->GetFrameNum(); }
  uint64_t GetRpsiNatStr() override { return decoder_->GetRpsiNatStr(); }
  bool NeedtoSendRpsi() override { return decoder_->NeedtoSendRpsi(); }

 private:
  const std::unique_ptr<webrtc::VideoDecoder> decoder_;
  FailureScript script_;
  webrtc::DecodeCompleteCallback* callback_ = nullptr;
};

class CountingEncoderFactory : public WebRtcVideoEncoderFactory {
 public:
  explicit CountingEncoderFactory(const FailureScript& script)
      : codecs_({InternalEncoderFactory(true).supported_codecs().front()}), script_(script) {}
  webrtc::VideoEncoder* CreateVideoEncoder(const VideoCodec& codec) override {
    ++script_.counts->encoders_made;
    return new CountingEncoder(codec, script_);
  }
  const std::vector<VideoCodec>& supported_codecs() const override { return codecs_; }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override {
    ++script_.counts->encoders_destroyed;
    delete encoder;
  }

 private:
  const std::vector<VideoCodec> codecs_;
  const FailureScript script_;
};

class CountingDecoderFactory : public WebRtcVideoDecoderFactory {
 public:
  explicit CountingDecoderFactory(const FailureScript& script) : script_(script) {}
  webrtc::VideoDecoder* CreateVideoDecoder(webrtc::VideoCodecType type) override {
    if (type != webrtc::kVideoCodecH264) return nullptr;
    ++script_.counts->decoders_made;
    return new CountingDecoder(script_);
  }
  void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) override {
    ++script_.counts->decoders_destroyed;
    delete decoder;
  }

 private:
  const FailureScript script_;
};

// One end of the loopback link: the channel's RTP and RTCP go to the peer's
// port; what comes to this end's port goes into the channel, on a thread of
// the link's own.
class LinkEnd : public MediaChannel::NetworkInterface {
 public:
  explicit LinkEnd(WebRtcVideoChannel* channel) : channel_(channel) {}
  ~LinkEnd() override { Stop(); }
  void Start(int peer_port) {
    peer_port_ = peer_port;
    reader_ = std::thread([this] {
      std::vector<uint8_t> datagram;
      while (!stopping_) {
        if (!socket_.Receive(&datagram, 50)) continue;
        rtc::CopyOnWriteBuffer packet(datagram.data(), datagram.size());
        int rtcp_type = 0;
        if (GetRtcpType(datagram.data(), datagram.size(), &rtcp_type) && rtcp_type >= 192 &&
            rtcp_type <= 223)
          channel_->OnRtcpReceived(&packet, rtc::PacketTime());
        else
          channel_->OnPacketReceived(&packet, rtc::PacketTime(), false);
      }
    });
  }
  void Stop() {
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
  }
  int port() const { return socket_.port(); }
  bool ok() const { return socket_.ok(); }

  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    return socket_.SendTo(packet->data(), packet->size(), peer_port_);
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    return socket_.SendTo(packet->data(), packet->size(), peer_port_);
  }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

 private:
  WebRtcVideoChannel* const channel_;
  kiv_test::LoopbackUdpSocket socket_;
  std::atomic<int> peer_port_{0};
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

class NumberedSource : public rtc::VideoSourceInterface<webrtc::VideoFrame> {
 public:
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
  }
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = nullptr;
  }
  void Push(const std::string& i420) {
    rtc::scoped_refptr<webrtc::I420Buffer> buffer = webrtc::I420Buffer::Copy(
        kWidth, kHeight, reinterpret_cast<const uint8_t*>(i420.data()), kWidth,
        reinterpret_cast<const uint8_t*>(i420.data()) + kWidth * kHeight, kWidth / 2,
        reinterpret_cast<const uint8_t*>(i420.data()) + kWidth * kHeight * 5 / 4, kWidth / 2);
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_) sink_->OnFrame(webrtc::VideoFrame(buffer, webrtc::kVideoRotation_0, rtc::TimeMicros()));
  }

 private:
  std::mutex mutex_;
  rtc::VideoSinkInterface<webrtc::VideoFrame>* sink_ = nullptr;
};

// What the receiver showed of one call. The encoder's and decoder's third
// frame is the third picture from the first shown on: the switch.
struct CallFigures {
  int shown = 0;           // distinct pushed pictures shown
  int first_shown = -1;    // the number of the first
  int shown_after_switch = 0;
  int pushed_after_switch = 0;
  double psnr_db = -1;     // ffmpeg's, over the pictures shown
  bool encoder_external = false;
  int external_decoders = 0;

  double share_after_switch() const {
    return pushed_after_switch > 0 ? static_cast<double>(shown_after_switch) / pushed_after_switch : 0;
  }
};

class ApplicationCodecsCallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!kiv_test::HaveVideoTools()) return;
    material_ = new kiv_test::ScopedTempDir();
    std::string why;
    const std::string path = kiv_test::MakeNumberedVideo(material_->path(), "testsrc2.yuv", "testsrc2",
                                                         kWidth, kHeight, kFrames, &why);
    const std::vector<uint8_t> bytes = path.empty() ? std::vector<uint8_t>() : kiv_test::ReadFileBytes(path);
    if (bytes.empty()) {
      fprintf(stderr, "no material: %s\n", why.c_str());
      return;
    }
    const size_t frame_bytes = kWidth * kHeight * 3 / 2;
    for (size_t at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes)
      frames_.emplace_back(bytes.begin() + at, bytes.begin() + at + frame_bytes);
  }
  static void TearDownTestSuite() {
    delete material_;
    material_ = nullptr;
    frames_.clear();
  }
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
    ASSERT_EQ(static_cast<size_t>(kFrames), frames_.size());
  }

  // One call of kFrames pictures; the factories may be null (our codecs).
  CallFigures RunCall(WebRtcVideoEncoderFactory* encoder_factory,
                      WebRtcVideoDecoderFactory* decoder_factory) {
    CallFigures figures;
    std::unique_ptr<webrtc::CallFactoryInterface> factory =
        webrtc::CreateCallFactory(webrtc::CallFactoryServices());
    // A peer connection's call starts at 300 kbps.
    webrtc::Call::Config config;
    config.bitrate_config.start_bitrate_bps = 300000;
    std::unique_ptr<webrtc::Call> send_call = factory->CreateCall(config);
    std::unique_ptr<webrtc::Call> receive_call = factory->CreateCall(config);
    send_call->SetMediaNetworkState(webrtc::CallMediaType::kVideo, 0);
    receive_call->SetMediaNetworkState(webrtc::CallMediaType::kVideo, 0);

    WebRtcVideoEngine send_engine;
    send_engine.SetExternalEncoderFactory(encoder_factory);
    WebRtcVideoEngine receive_engine;
    receive_engine.SetExternalDecoderFactory(decoder_factory);
    std::unique_ptr<VideoMediaChannel> send_media =
        send_engine.CreateChannel(send_call.get(), MediaConfig(), VideoOptions());
    std::unique_ptr<VideoMediaChannel> receive_media =
        receive_engine.CreateChannel(receive_call.get(), MediaConfig(), VideoOptions());
    auto* sender = static_cast<WebRtcVideoChannel*>(send_media.get());
    auto* receiver = static_cast<WebRtcVideoChannel*>(receive_media.get());

    // The first H.264 codec the engine offers, with its feedback.
    std::vector<VideoCodec> codecs;
    for (const VideoCodec& codec : send_engine.codecs()) {
      if (CodecNamesEq(codec.name, "H264")) {
        codecs.push_back(codec);
        break;
      }
    }
    EXPECT_EQ(1u, codecs.size());
    if (codecs.empty()) return figures;
    VideoSendParameters send;
    send.codecs = codecs;
    VideoRecvParameters recv;
    recv.codecs = codecs;
    EXPECT_TRUE(sender->SetSendParameters(send));
    EXPECT_TRUE(receiver->SetRecvParameters(recv));
    StreamParams stream;
    stream.add_ssrc(kSsrc);
    stream.id = "quorix_video_camera_large";
    stream.cname = "send@loopback";
    EXPECT_TRUE(sender->AddSendStream(stream));
    EXPECT_TRUE(receiver->AddRecvStream(stream));

    kiv_test::RecordingFrameSink sink;
    EXPECT_TRUE(receiver->SetSink(kSsrc, &sink));
    LinkEnd send_end(sender), receive_end(receiver);
    EXPECT_TRUE(send_end.ok() && receive_end.ok());
    send_end.Start(receive_end.port());
    receive_end.Start(send_end.port());
    sender->SetInterface(&send_end);
    receiver->SetInterface(&receive_end);
    NumberedSource source;
    EXPECT_TRUE(sender->SetVideoSend(kSsrc, true, nullptr, &source));
    EXPECT_TRUE(sender->SetSend(true));

    // A camera's 30 pictures a second (15 in sanitized builds).
    auto next = std::chrono::steady_clock::now();
    for (const std::string& frame : frames_) {
      source.Push(frame);
      next += std::chrono::milliseconds(kFrameIntervalMs);
      std::this_thread::sleep_until(next);
    }
    // The last pictures are on their way.
    sink.WaitUntil(
        [](const std::vector<kiv_test::RecordingFrameSink::Record>& records) {
          return !records.empty() &&
                 kiv_test::ReadFrameNumber(reinterpret_cast<const uint8_t*>(records.back().bytes.data()),
                                           records.back().width, records.back().height, kWidth,
                                           kHeight) == kFrames - 1;
        },
        3000);
    figures.encoder_external = sender->send_stream(kSsrc)->encoder_is_external();
    figures.external_decoders = receiver->receive_stream(kSsrc)->external_decoder_count();
    EXPECT_TRUE(sender->SetVideoSend(kSsrc, false, nullptr, nullptr));
    EXPECT_TRUE(sender->SetSend(false));
    send_end.Stop();
    receive_end.Stop();
    sender->SetInterface(nullptr);
    receiver->SetInterface(nullptr);
    send_media.reset();
    receive_media.reset();

    std::set<int> shown;
    std::string received, pushed;
    for (const kiv_test::RecordingFrameSink::Record& record : sink.records()) {
      if (record.width != kWidth || record.height != kHeight) continue;
      const std::optional<uint16_t> number = kiv_test::ReadFrameNumber(
          reinterpret_cast<const uint8_t*>(record.bytes.data()), kWidth, kHeight, kWidth, kHeight);
      if (!number || *number >= kFrames || !shown.insert(*number).second) continue;
      received += record.bytes;
      pushed += frames_[*number];
    }
    figures.shown = static_cast<int>(shown.size());
    if (shown.empty()) return figures;
    figures.first_shown = *shown.begin();
    const int switch_picture = figures.first_shown + kFailingFrame - 1;
    figures.shown_after_switch =
        static_cast<int>(std::distance(shown.lower_bound(switch_picture), shown.end()));
    figures.pushed_after_switch = kFrames - switch_picture;
    if (!received.empty()) figures.psnr_db = kiv_test::FfmpegPsnr(kWidth, kHeight, received, pushed);
    return figures;
  }

  static kiv_test::ScopedTempDir* material_;
  static std::vector<std::string> frames_;
};

kiv_test::ScopedTempDir* ApplicationCodecsCallTest::material_ = nullptr;
std::vector<std::string> ApplicationCodecsCallTest::frames_;

// The application's codecs code and decode the call as well as ours, and a
// fallback request or bad output of either from its third frame leaves the
// call to the fallback: the pictures after it keep coming as with our
// codecs.
TEST_F(ApplicationCodecsCallTest, ApplicationCodecsCarryTheCallAndTheFallbackTakesOver) {
  const CallFigures reference = RunCall(nullptr, nullptr);
  printf("our codecs: %d of %d pictures shown, the first %d; %d of %d from its third on; PSNR %.2f dB\n",
         reference.shown, kFrames, reference.first_shown, reference.shown_after_switch,
         reference.pushed_after_switch, reference.psnr_db);
  EXPECT_FALSE(reference.encoder_external);
  EXPECT_EQ(0, reference.external_decoders);
  // The reference itself shows the call: most pictures from its first on,
  // at a quality worth comparing with.
  ASSERT_GE(reference.share_after_switch(), 0.9);
  ASSERT_GE(reference.psnr_db, 30.0);

  struct Case {
    const char* name;
    Failure encoder_failure;
    Failure decoder_failure;
    const char* line;
  } const kCases[] = {
      {"application codecs", Failure::kNone, Failure::kNone, nullptr},
      {"encoder asks for the fallback on its third frame", Failure::kFallbackRequest, Failure::kNone,
       nullptr},
      {"encoder hands on an oversize access unit for its third frame", Failure::kOversizeAccessUnit,
       Failure::kNone, "External encoder handed on an oversize access unit (460800 bytes); the system's "
       "encoder takes over."},
      {"decoder asks for the fallback from its third frame on", Failure::kNone,
       Failure::kFallbackRequest, "Decoder falling back to software decoding."},
      {"decoder hands on a picture without pixels for its third frame", Failure::kNone,
       Failure::kPictureWithoutPixels,
       "External decoder handed on a picture without pixels; the system's decoder takes over."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const bool encoder_fails = c.encoder_failure != Failure::kNone;
    const bool decoder_fails = c.decoder_failure != Failure::kNone;
    CodecCounts counts;
    CountingEncoderFactory encoders({&counts, encoder_fails ? kFailingFrame : 0, c.encoder_failure});
    CountingDecoderFactory decoders({&counts, decoder_fails ? kFailingFrame : 0, c.decoder_failure});
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    const CallFigures figures = RunCall(&encoders, &decoders);
    printf("%s: %d of %d pictures shown, the first %d; %d of %d from its third on; PSNR %.2f dB; the "
           "application's encoder coded %d, its decoder decoded %d\n",
           c.name, figures.shown, kFrames, figures.first_shown, figures.shown_after_switch,
           figures.pushed_after_switch, figures.psnr_db, counts.frames_encoded.load(),
           counts.frames_decoded.load());

    // The streams took the application's codecs and gave them back.
    EXPECT_TRUE(figures.encoder_external);
    EXPECT_EQ(1, figures.external_decoders);
    EXPECT_EQ(counts.encoders_made.load(), counts.encoders_destroyed.load());
    EXPECT_EQ(counts.decoders_made.load(), counts.decoders_destroyed.load());
    EXPECT_GE(counts.encoders_made.load(), 1);
    EXPECT_GE(counts.decoders_made.load(), 1);
    // Each coded the whole call, or what came before its failure.
    if (encoder_fails)
      EXPECT_EQ(kFailingFrame - 1, counts.frames_encoded.load());
    else
      EXPECT_GE(counts.frames_encoded.load(), figures.shown);
    if (decoder_fails)
      EXPECT_EQ(kFailingFrame - 1, counts.frames_decoded.load());
    else
      EXPECT_GE(counts.frames_decoded.load(), figures.shown);
    if (c.line) EXPECT_EQ(1, log.CountExact(c.line));
    EXPECT_EQ(c.line ? 1 : 0, log.Count("takes over.") + log.Count("falling back to software"));

    // The pictures keep coming as with our codecs. The encoder's stand-in
    // codes the failing frame itself; the decoder's, starting on a
    // predicted frame whose references it lacks, waits for the key frame
    // the receiver asks for within its key-request period.
    const int key_frame_wait =
        decoder_fails ? static_cast<int>(webrtc::VideoReceiver::kKeyRequestPeriodMs / kFrameIntervalMs) : 0;
    EXPECT_GE(figures.shown_after_switch,
              0.9 * reference.share_after_switch() * figures.pushed_after_switch - key_frame_wait);
    EXPECT_GE(figures.psnr_db, reference.psnr_db - 1.0);
  }
}

}  // namespace
}  // namespace cricket
