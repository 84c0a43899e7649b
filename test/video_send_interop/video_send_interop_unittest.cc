// A video send stream made by the production call carries our H.264
// encoder's pictures as RTP over loopback UDP to ffmpeg, which decodes them
// equal to its decoding of the encoder's own output (a key frame, then
// predicted ones), and tshark reads its payload types and media-extension
// header, ffprobe its IVF recording; the stream answers the PLIs and NACKs delivered to the
// call with key-frame requests and RTX retransmissions, the allocator's
// bitrate reaches the encoder, network down turns its RTCP off and an
// encoder without frames leaves the allocator until frames come again. A
// scripted encoder replays x264 files: ffmpeg decodes the replay to the
// file's pictures, and a PLI flood gets IDR pictures on the wire no more
// often than the feedback's 300 ms. Transport-wide feedback reporting loss
// puts ULPFEC or RS-FEC in RED on the wire.

#include <fcntl.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/ffmpeg_rtp_receiver.h"
#include "test/support/loopback_udp_socket.h"
#include "test/support/pcap_writer.h"
#include "test/support/poll_until.h"
#include "test/support/recording_frame_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "test/support/video_tools.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/api/media_extension_ring_buffer.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/call/call.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/common_video/include/encoded_frame_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/video_coding/codecs/h264/h264_encoder_impl.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/rtc_base/file.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSsrc = 0x51DE0001;
constexpr uint32_t kRtxSsrc = 0x51DE0002;
constexpr uint32_t kRemoteSsrc = 0x0BAD0001;
constexpr int kH264Type = 96;
constexpr int kRtxType = 97;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 20;
constexpr int kMaxBitrateBps = 2000000;
constexpr int kTimeoutMs = 20000;
constexpr size_t kFfmpegBuffer = 4 << 20;

// One stream of the frame's size.
class OneLayerFactory : public VideoStreamFactoryInterface {
 public:
  std::vector<VideoStreamLayer> CreateEncoderStreams(int width, int height, size_t) override {
    VideoStreamLayer layer;
    layer.width = static_cast<size_t>(width);
    layer.height = static_cast<size_t>(height);
    layer.max_framerate = 30;
    layer.min_bitrate_bps = 30000;
    layer.target_bitrate_bps = kMaxBitrateBps / 2;
    layer.max_bitrate_bps = kMaxBitrateBps;
    layer.max_qp = 51;
    return {layer};
  }
};

// Our H.264 encoder, with what the send stream asked of it on record: the
// key-frame requests and the rates it was given.
class WatchedEncoder : public VideoEncoder {
 public:
  WatchedEncoder()
      : encoder_(new H264EncoderImpl("H264", {{"packetization-mode", "1"}}, Clock::GetRealTimeClock())) {}

  int32_t InitEncode(const VideoCodecSettings* settings, int32_t cores, size_t max_payload) override {
    return encoder_->InitEncode(settings, cores, max_payload);
  }
  int32_t RegisterEncodeCompleteCallback(EncodeCompleteCallback* callback) override {
    return encoder_->RegisterEncodeCompleteCallback(callback);
  }
  int32_t Release() override { return encoder_->Release(); }
  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo* info,
                 const std::vector<VideoFrameType>* frame_types) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (frame_types != nullptr && !frame_types->empty() && frame_types->front() == VideoFrameType::kKey)
        ++key_requests_;
    }
    return encoder_->Encode(frame, info, frame_types);
  }
  int32_t SetChannelParameters(uint32_t loss, int64_t rtt_ms) override {
    return encoder_->SetChannelParameters(loss, rtt_ms);
  }
  int32_t SetRates(uint32_t kbps, uint32_t fps) override { return encoder_->SetRates(kbps, fps); }
  int32_t SetRateAllocation(const VideoBitrateAllocation& allocation, uint32_t fps) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rates_bps_.push_back(allocation.get_sum_bps());
    }
    return encoder_->SetRateAllocation(allocation, fps);
  }
  ScalingSettings GetScalingSettings() const override { return encoder_->GetScalingSettings(); }
  bool SupportsNativeHandle() const override { return false; }
  const char* ImplementationName() const override { return encoder_->ImplementationName(); }

  int key_requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_requests_;
  }
  std::vector<uint32_t> rates_bps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rates_bps_;
  }

 private:
  const std::unique_ptr<VideoEncoder> encoder_;
  std::mutex mutex_;
  int key_requests_ = 0;
  std::vector<uint32_t> rates_bps_;
};

// A scripted encoder: each frame it is given comes out as the next of its
// access units (an x264 stream's), a key frame where it holds an IDR slice,
// with one fragment per NAL unit. Given key units, it answers each
// key-frame request with the next of them (round and round); past its last
// unit it gives nothing.
class ReplayEncoder : public FakeVideoEncoder {
 public:
  explicit ReplayEncoder(std::vector<Bytes> units, std::vector<Bytes> key_units = {})
      : FakeVideoEncoder(&counts_), units_(std::move(units)), key_units_(std::move(key_units)) {}

  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo*,
                 const std::vector<VideoFrameType>* frame_types) override {
    const bool key_asked = frame_types != nullptr && !frame_types->empty() &&
                           frame_types->front() == VideoFrameType::kKey && !key_units_.empty();
    if ((!key_asked && next_ >= units_.size()) || callback == nullptr) return kVideoCodecOk;
    const Bytes& unit = key_asked ? key_units_[next_key_++ % key_units_.size()] : units_[next_++];
    EncodedVideoImage image = EncodedImageOf(frame, unit.data(), unit.size(), kWidth, kHeight);
    RTPFragmentationHeader fragmentation;
    const std::vector<H264NaluIndex> nalus = H264FindNaluIndices(unit.data(), unit.size());
    fragmentation.VerifyAndAllocateFragmentationHeader(nalus.size());
    fragmentation.fragmentation_count = static_cast<uint16_t>(nalus.size());
    for (size_t i = 0; i < nalus.size(); ++i) {
      fragmentation.fragmentation_offset[i] = nalus[i].payload_start_offset;
      fragmentation.fragmentation_length[i] = nalus[i].payload_size;
      if (H264ParseNaluType(unit[nalus[i].payload_start_offset]) == 5)
        image.frame_type = VideoFrameType::kKey;
    }
    CodecSpecificFrameInfo info;
    info.codec_type = kVideoCodecH264;
    info.h264.packetization_mode = static_cast<int>(H264PacketizationMode::NonInterleaved);
    info.h264.tid = 3;
    info.h264.picture_id = static_cast<uint16_t>((next_ + next_key_) & 0x7FFF);
    callback->Encoded(image, &info, &fragmentation);
    return kVideoCodecOk;
  }

 private:
  FakeCodecCounts counts_;
  const std::vector<Bytes> units_;
  const std::vector<Bytes> key_units_;
  size_t next_ = 0;
  size_t next_key_ = 0;
};

// The encoder's output as it left it (an Annex B stream), frame by frame.
class EncodedRecorder : public EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const EncodedFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_.insert(stream_.end(), frame.data, frame.data + frame.length);
    types_.push_back(frame.frame_type);
    timestamps_.push_back(frame.timestamp);
    ++frames_;
    changed_.notify_all();
  }
  void OnEncodeTiming(int64_t, int) override {}
  bool WaitFor(int frames, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return frames_ >= frames; });
  }
  int frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  Bytes stream() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_;
  }
  std::vector<VideoFrameType> types() {
    std::lock_guard<std::mutex> lock(mutex_);
    return types_;
  }
  std::vector<uint32_t> timestamps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timestamps_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Bytes stream_;
  std::vector<VideoFrameType> types_;
  std::vector<uint32_t> timestamps_;
  int frames_ = 0;
};

// Every RTP packet the stream sends, kept, and those of the media SSRC
// passed on to a UDP port.
class LoopbackTransport : public Transport {
 public:
  explicit LoopbackTransport(int port) : port_(port) {}
  // Also hands every RTP packet to `peer` (a receiving call).
  void SetPeer(MediaPacketReceiver* peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    peer_ = peer;
  }
  bool SendRtp(const uint8_t* data, size_t length, const PacketOptions&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.emplace_back(data, data + length);
    changed_.notify_all();
    if (peer_ != nullptr) peer_->DeliverPacket(CallMediaType::kVideo, data, length, -1, false);
    if (length < 12 || Ssrc(packets_.back()) != kSsrc) return true;
    return socket_.SendTo(data, length, port_);
  }
  bool SendRtcp(const uint8_t*, size_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++rtcp_packets_;
    return true;
  }

  int rtcp_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtcp_packets_;
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.size();
  }
  static uint32_t Ssrc(const Bytes& packet) {
    return static_cast<uint32_t>(packet[8]) << 24 | packet[9] << 16 | packet[10] << 8 | packet[11];
  }
  std::vector<Bytes> packets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
  }
  // The first packet of `ssrc` sent after the first `after` packets.
  bool WaitForPacketOf(uint32_t ssrc, size_t after, Bytes* packet) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kTimeoutMs), [&] {
      for (size_t i = after; i < packets_.size(); ++i) {
        if (packets_[i].size() >= 12 && Ssrc(packets_[i]) == ssrc) {
          *packet = packets_[i];
          return true;
        }
      }
      return false;
    });
  }

 private:
  const int port_;
  kiv_test::LoopbackUdpSocket socket_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Bytes> packets_;
  int rtcp_packets_ = 0;
  MediaPacketReceiver* peer_ = nullptr;
};

// A receiving call's RTCP, delivered to the sending call.
class FeedbackTransport : public Transport {
 public:
  explicit FeedbackTransport(Call* sender) : sender_(sender) {}
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t* data, size_t length) override {
    sender_->GetPacketReceiver()->DeliverPacket(CallMediaType::kVideo, data, length, -1, false);
    return true;
  }

 private:
  Call* const sender_;
};

// The application's frames: the stream's encoder controller registers as
// the sink.
class PushedSource : public rtc::VideoSourceInterface<VideoFrame> {
 public:
  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink, const rtc::VideoSinkWants&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
  }
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = nullptr;
  }
  // A moving gradient; frame n's NTP time is n frames of 33 ms after the
  // first.
  void Push(int n) {
    rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(kWidth, kHeight);
    I420Buffer::SetBlack(buffer.get());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        buffer->MutableDataY()[y * buffer->StrideY() + x] = static_cast<uint8_t>(x + y + 4 * n);
    }
    VideoFrame frame(buffer, kVideoRotation_0, rtc::TimeMicros());
    frame.set_ntp_time_ms(1000000 + 33 * n);
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_ != nullptr) sink_->OnFrame(frame);
  }

 private:
  std::mutex mutex_;
  rtc::VideoSinkInterface<VideoFrame>* sink_ = nullptr;
};

void Put32(Bytes* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// A receiver report followed by the feedback message `fmt` of `pt` about
// `media_ssrc`, with `fci` as its feedback control information.
Bytes RtcpFeedback(uint8_t pt, uint8_t fmt, uint32_t media_ssrc, const Bytes& fci) {
  Bytes packet = {0x80, 201, 0, 1};
  Put32(&packet, kRemoteSsrc);
  const uint16_t words = static_cast<uint16_t>(2 + fci.size() / 4);
  packet.insert(packet.end(), {static_cast<uint8_t>(0x80 | fmt), pt, static_cast<uint8_t>(words >> 8),
                               static_cast<uint8_t>(words)});
  Put32(&packet, kRemoteSsrc);
  Put32(&packet, media_ssrc);
  packet.insert(packet.end(), fci.begin(), fci.end());
  return packet;
}

Bytes Pli() { return RtcpFeedback(206, 1, kSsrc, {}); }

// A FIR names the stream in its entry (SSRC, sequence number, 3 reserved).
Bytes Fir(uint8_t sequence_number) {
  Bytes entry;
  Put32(&entry, kSsrc);
  entry.insert(entry.end(), {sequence_number, 0, 0, 0});
  return RtcpFeedback(206, 4, 0, entry);
}

Bytes Nack(uint16_t seq) {
  return RtcpFeedback(205, 1, kSsrc, {static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0});
}

uint16_t SequenceNumber(const Bytes& packet) { return static_cast<uint16_t>(packet[2] << 8 | packet[3]); }

// Where an RTP packet's payload starts: after the CSRCs and extensions.
size_t PayloadOffset(const Bytes& packet) {
  size_t offset = 12 + 4 * (packet[0] & 0x0F);
  if ((packet[0] & 0x10) != 0 && packet.size() >= offset + 4)
    offset += 4 + 4 * (packet[offset + 2] << 8 | packet[offset + 3]);
  return offset;
}

class VideoSendInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg is needed";
    ffmpeg_ = std::make_unique<kiv_test::FfmpegRtpReceiver>(
        dir_, "H264/90000", kH264Type,
        "a=fmtp:96 packetization-mode=1\n",
        kFfmpegBuffer);
    ASSERT_TRUE(ffmpeg_->Listening());
    transport_ = std::make_unique<LoopbackTransport>(ffmpeg_->port());
    factory_ = CreateCallFactory(CallFactoryServices());
    Call::Config call_config;
    call_config.bitrate_config.start_bitrate_bps = 1500000;
    call_config.bitrate_config.max_bitrate_bps = 5000000;
    call_ = factory_->CreateCall(call_config);
    ASSERT_NE(nullptr, call_);
    call_->SetMediaNetworkState(CallMediaType::kVideo, 0);

    VideoSendStream::Config config;
    config.encoder_settings.payload_name = "H264";
    config.encoder_settings.payload_type = kH264Type;
    config.encoder_settings.encoder = replay_ ? static_cast<VideoEncoder*>(replay_.get()) : &encoder_;
    config.rtp.ssrcs = {kSsrc};
    config.rtp.rtx_ssrcs = {kRtxSsrc};
    config.rtp.rtx_payload_type = kRtxType;
    config.rtp.nack.rtp_history_ms = nack_history_ms_;
    config.rtp.ulpfec.red_payload_type = red_type_;
    config.rtp.ulpfec.ulpfec_payload_type = ulpfec_type_;
    config.rtp.rsfec.rsfec_payload_type = rsfec_type_;
    config.rtp.c_name = "send@loopback";
    config.send_transport = transport_.get();
    config.post_encode_callback = &recorder_;
    config.track_label = "quorix_video_camera_large";
    config.rtp.extensions = extensions_;
    VideoEncoderSettings encoder_config;
    encoder_config.video_stream_factory = new rtc::RefCountedObject<OneLayerFactory>();
    encoder_config.number_of_streams = 1;
    encoder_config.max_bitrate_bps = kMaxBitrateBps;
    stream_ = call_->CreateVideoSendStream(std::move(config), std::move(encoder_config));
    ASSERT_NE(nullptr, stream_);
    stream_->SetSource(&source_, VideoDegradationPreference::kMaintainResolution);
    stream_->Start();
  }

  void TearDown() override {
    if (call_ && stream_) call_->DestroyVideoSendStream(stream_);
  }

  // Pushes frames until `count` more left the encoder, each once the
  // previous one did or 100 ms passed (the controller drops frames, the
  // first ones until the allocator's rate arrived), as a camera would.
  void PushFrames(int count) {
    const int target = recorder_.frames() + count;
    const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
    while (recorder_.frames() < target && rtc::TimeMillis() < deadline) {
      source_.Push(pushed_++);
      recorder_.WaitFor(recorder_.frames() + 1, 100);
    }
    ASSERT_GE(recorder_.frames(), target) << pushed_ << " pushed";
  }

  void Deliver(const Bytes& rtcp) {
    call_->GetPacketReceiver()->DeliverPacket(CallMediaType::kVideo, rtcp.data(), rtcp.size(), -1, false);
  }

  // NACKs the stream's first media packet and awaits its RTX copy.
  void NackFirstPacket(Bytes* original, Bytes* rtx) {
    ASSERT_TRUE(transport_->WaitForPacketOf(kSsrc, 0, original));
    const size_t sent = transport_->count();
    Deliver(Nack(SequenceNumber(*original)));
    ASSERT_TRUE(transport_->WaitForPacketOf(kRtxSsrc, sent, rtx));
  }

  kiv_test::ScopedTempDir dir_;
  std::unique_ptr<kiv_test::FfmpegRtpReceiver> ffmpeg_;
  std::unique_ptr<LoopbackTransport> transport_;
  WatchedEncoder encoder_;
  EncodedRecorder recorder_;
  PushedSource source_;
  std::unique_ptr<CallFactoryInterface> factory_;
  std::unique_ptr<Call> call_;
  VideoSendStream* stream_ = nullptr;
  // Set before SetUp: the stream's encoder replays this file.
  std::unique_ptr<ReplayEncoder> replay_;
  int pushed_ = 0;
  // The protection the stream is configured with.
  int nack_history_ms_ = 1000;
  int red_type_ = -1;
  int ulpfec_type_ = -1;
  int rsfec_type_ = -1;
  std::vector<RtpExtension> extensions_;
};

// A protection configuration and the payload type the media then goes out
// under on the wire.
struct ProtectionCase {
  int nack_history_ms;
  int red_type;
  int ulpfec_type;
  int media_type;
};

class VideoSendProtectionTest : public VideoSendInteropTest,
                                public ::testing::WithParamInterface<ProtectionCase> {
 protected:
  void SetUp() override {
    nack_history_ms_ = GetParam().nack_history_ms;
    red_type_ = GetParam().red_type;
    ulpfec_type_ = GetParam().ulpfec_type;
    VideoSendInteropTest::SetUp();
  }
};

// tshark reads every media packet under the payload type the protection
// rules leave: RED wraps the media while configured, ULPFEC without RED or
// beside NACK for H.264 is dropped.
TEST_P(VideoSendProtectionTest, TsharkSeesThePayloadTypeTheRulesLeave) {
  PushFrames(5);
  // The pacer may still hold the last frames' packets.
  const auto media_packets = [&] {
    const std::vector<Bytes> sent = transport_->packets();
    return std::count_if(sent.begin(), sent.end(),
                         [](const Bytes& packet) { return LoopbackTransport::Ssrc(packet) == kSsrc; });
  };
  ASSERT_TRUE(kiv_test::PollUntil([&] { return media_packets() >= 5; }, kTimeoutMs, 5));
  const std::string pcap = dir_.File("protected.pcap");
  const std::vector<Bytes> packets = transport_->packets();
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(pcap, packets, 5004));
  const std::vector<std::vector<std::string>> rows =
      kiv_test::TsharkFieldTable(pcap, "rtp.ssrc == " + std::to_string(kSsrc), {"rtp.p_type"},
                                 {"udp.port==5004,rtp"});
  ASSERT_GE(rows.size(), 5u);
  for (const std::vector<std::string>& row : rows) EXPECT_EQ(std::to_string(GetParam().media_type), row[0]);
}

INSTANTIATE_TEST_SUITE_P(Rules, VideoSendProtectionTest,
                         ::testing::Values(ProtectionCase{1000, 100, 101, 100}, ProtectionCase{0, -1, 101, kH264Type},
                                           ProtectionCase{1000, -1, -1, kH264Type}));

// The transport-wide sequence number (extension id 5) of an RTP packet; -1
// without one.
int TransportSequenceNumber(const Bytes& packet) {
  size_t at = 12 + 4 * (packet[0] & 0x0F);
  if ((packet[0] & 0x10) == 0 || packet.size() < at + 4 || packet[at] != 0xBE || packet[at + 1] != 0xDE)
    return -1;
  const size_t end = at + 4 + 4 * (packet[at + 2] << 8 | packet[at + 3]);
  for (at += 4; at < end && at < packet.size();) {
    if (packet[at] == 0) {
      ++at;
      continue;
    }
    const int id = packet[at] >> 4;
    const size_t length = (packet[at] & 0x0F) + 1u;
    if (id == 5 && length == 2 && at + 3 <= packet.size()) return packet[at + 1] << 8 | packet[at + 2];
    at += 1 + length;
  }
  return -1;
}

class FeedbackBytes : public rtcp::PacketReadyCallback {
 public:
  void OnPacketReady(uint8_t* data, size_t length) override { bytes.assign(data, data + length); }
  Bytes bytes;
};

// With RED and ULPFEC (or RS-FEC, which takes ULPFEC's place), no NACK,
// and transport-wide feedback that reports a quarter of the packets lost,
// FEC turns on: tshark reads every packet of the stream under RED, with RED
// blocks of the FEC beside those of H.264.
class VideoSendFecTest : public VideoSendInteropTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    nack_history_ms_ = 0;
    red_type_ = 100;
    ulpfec_type_ = 101;
    if (GetParam() != ulpfec_type_) rsfec_type_ = GetParam();
    extensions_ = {RtpExtension(RtpExtension::kTransportSequenceNumberUri, 5)};
    VideoSendInteropTest::SetUp();
  }
};

// Whether a packet of the stream carries a RED block of |block_type|.
bool CarriesRedBlock(const Bytes& packet, int block_type) {
  const size_t offset = PayloadOffset(packet);
  return LoopbackTransport::Ssrc(packet) == kSsrc && offset < packet.size() &&
         (packet[offset] & 0x7F) == block_type;
}

TEST_P(VideoSendFecTest, ReportedLossPutsFecPacketsOnTheWire) {
  PushFrames(2);
  size_t reported = 0;
  uint8_t feedback_count = 0;
  // The loss reaches the protection through the call's threads: on a loaded
  // machine the first FEC may come many frames after the first report, and
  // the pacer's packets after their frames, so frames and reports go on
  // until both are on the wire (for at most 20 s).
  bool fec_sent = false;
  int media_sent = 0;
  const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
  for (int i = 0; i < 60 || ((!fec_sent || media_sent <= 30) && rtc::TimeMillis() < deadline); ++i) {
    PushFrames(1);
    const std::vector<Bytes> sent = transport_->packets();
    rtcp::TransportFeedback feedback;
    feedback.SetSenderSsrc(kRemoteSsrc);
    feedback.SetMediaSsrc(kSsrc);
    feedback.SetFeedbackSequenceNumber(feedback_count++);
    bool based = false;
    const int64_t now_us = rtc::TimeMicros();
    for (; reported < sent.size(); ++reported) {
      fec_sent = fec_sent || CarriesRedBlock(sent[reported], GetParam());
      media_sent += CarriesRedBlock(sent[reported], kH264Type);
      const int seq = TransportSequenceNumber(sent[reported]);
      if (seq < 0) continue;
      if (!based) {
        feedback.SetBase(static_cast<uint16_t>(seq), now_us);
        based = true;
      }
      if (seq % 4 != 0) feedback.AddReceivedPacket(static_cast<uint16_t>(seq), now_us);
    }
    FeedbackBytes bytes;
    if (based && feedback.Build(1500, &bytes)) Deliver(bytes.bytes);
  }
  const std::string pcap = dir_.File("fec.pcap");
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(pcap, transport_->packets(), 5004));
  const std::vector<std::vector<std::string>> rows = kiv_test::TsharkFieldTable(
      pcap, "rtp.ssrc == " + std::to_string(kSsrc), {"rtp.p_type", "rtp.payload"}, {"udp.port==5004,rtp"});
  int media = 0, fec = 0;
  for (const std::vector<std::string>& row : rows) {
    ASSERT_EQ(2u, row.size());
    EXPECT_EQ("100", row[0]);
    const Bytes payload = kiv_test::HexBytes(row[1]);
    ASSERT_FALSE(payload.empty());
    // One primary block: its header is the block's payload type alone.
    EXPECT_EQ(0, payload[0] & 0x80);
    media += (payload[0] & 0x7F) == kH264Type;
    fec += (payload[0] & 0x7F) == GetParam();
  }
  printf("RED blocks on the wire: %d of H.264, %d of FEC type %d\n", media, fec, GetParam());
  EXPECT_GT(media, 30);
  EXPECT_GT(fec, 0);
  EXPECT_EQ(static_cast<int>(rows.size()), media + fec);
}

INSTANTIATE_TEST_SUITE_P(UlpfecAndRsfec, VideoSendFecTest, ::testing::Values(101, 127));

// The pictures ffmpeg decodes from our RTP equal those it decodes from the
// encoder's own output, a key frame and then predicted ones; one marker per
// frame.
TEST_F(VideoSendInteropTest, FfmpegDecodesTheStreamEqualToTheEncodersOutput) {
  PushFrames(kFrames);
  // A frame pushed while the one before was still encoding may follow.
  while (recorder_.WaitFor(recorder_.frames() + 1, 300)) {
  }
  const std::vector<VideoFrameType> types = recorder_.types();
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(VideoFrameType::kKey, types.front());
  EXPECT_GE(std::count(types.begin(), types.end(), VideoFrameType::kDelta), kFrames / 2);
  const std::string encoded = dir_.File("encoded.264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(encoded, recorder_.stream()));
  const std::vector<std::string> reference = kiv_test::FrameMd5(encoded, {"-f", "h264"});
  ASSERT_EQ(static_cast<size_t>(recorder_.frames()), reference.size());

  // The last frame's packets leave the pacer before ffmpeg's quiet time ends.
  EXPECT_EQ(reference, ffmpeg_->Finish());
  int markers = 0;
  for (const Bytes& packet : transport_->packets()) {
    if (LoopbackTransport::Ssrc(packet) != kSsrc) continue;
    EXPECT_EQ(kH264Type, packet[1] & 0x7F);
    markers += (packet[1] & 0x80) != 0;
  }
  EXPECT_EQ(recorder_.frames(), markers);
}

// A scripted encoder replays an x264 file through the stream: ffmpeg
// decodes our RTP to the file's own pictures, every access unit sent.
class VideoSendReplayTest : public VideoSendInteropTest {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264 and ffmpeg are needed";
    std::vector<Bytes> units = MakeX264AccessUnits(kFrames, std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                                   "--keyint 10 --bframes 0 --slices 2");
    ASSERT_EQ(static_cast<size_t>(kFrames), units.size());
    for (const Bytes& unit : units) stream_bytes_.insert(stream_bytes_.end(), unit.begin(), unit.end());
    file_ = dir_.File("in.h264");
    ASSERT_TRUE(kiv_test::WriteFileBytes(file_, stream_bytes_));
    replay_ = std::make_unique<ReplayEncoder>(std::move(units));
    VideoSendInteropTest::SetUp();
  }
  std::string file_;
  Bytes stream_bytes_;
};

TEST_F(VideoSendReplayTest, FfmpegDecodesTheReplayedX264FileEqualToTheFile) {
  const std::vector<std::string> reference = kiv_test::FrameMd5(file_, {"-f", "h264"});
  ASSERT_EQ(static_cast<size_t>(kFrames), reference.size());
  PushFrames(kFrames);
  EXPECT_EQ(stream_bytes_, recorder_.stream());
  EXPECT_EQ(reference, ffmpeg_->Finish());
  int markers = 0;
  for (const Bytes& packet : transport_->packets())
    markers += LoopbackTransport::Ssrc(packet) == kSsrc && (packet[1] & 0x80) != 0;
  EXPECT_EQ(kFrames, markers);
}

// A PLI and a FIR each reach the encoder as a key-frame request with the
// next frame; Start asked for the first one.
TEST_F(VideoSendInteropTest, PliAndFirAskTheEncoderForKeyFrames) {
  PushFrames(3);
  const int after_start = encoder_.key_requests();
  EXPECT_GE(after_start, 1);
  Deliver(Pli());
  PushFrames(3);
  EXPECT_EQ(after_start + 1, encoder_.key_requests());
  // Past the feedback's 300 ms between two requests of a stream.
  const int64_t until = rtc::TimeMillis() + 400;
  while (rtc::TimeMillis() < until) PushFrames(1);
  Deliver(Fir(1));
  PushFrames(3);
  EXPECT_EQ(after_start + 2, encoder_.key_requests());
}

// PLIs every 50 ms while a camera's frames flow at 30 fps, the scripted
// encoder answering every key-frame request it gets with an IDR picture
// (ours keeps its own minimum interval): the requests the feedback lets
// through arrive at least 300 ms apart, tshark reads no more IDR pictures
// on the wire than that allows over the flood's span, and the requests are
// answered, not ignored.
class VideoSendPliTest : public VideoSendInteropTest {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264 and ffmpeg are needed";
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    // The predicted pictures after the first one's IDR, and IDR pictures.
    std::vector<Bytes> predicted = MakeX264AccessUnits(80, size, "--keyint 1000 --bframes 0");
    std::vector<Bytes> keys = MakeX264AccessUnits(4, size, "--keyint 1");
    ASSERT_EQ(80u, predicted.size());
    ASSERT_EQ(4u, keys.size());
    predicted.erase(predicted.begin());
    replay_ = std::make_unique<ReplayEncoder>(std::move(predicted), std::move(keys));
    VideoSendInteropTest::SetUp();
  }
};

TEST_F(VideoSendPliTest, PliFloodGivesKeyFramesOnTheWireAtMostEvery300Ms) {
  PushFrames(1);
  constexpr int kFrameMs = 33;
  constexpr int64_t kThrottleMs = 300;
  // The frame index each loop pushes, and the clock just before and just
  // after the PLI delivered ahead of it: the feedback reads the same clock
  // between the two, on this thread (delivery is synchronous).
  struct Delivery {
    int64_t before_ms;
    int64_t after_ms;
  };
  std::map<int, Delivery> plis;
  const int first_frame = pushed_;
  int64_t next_pli = 0;
  for (int i = 0; i < 48; ++i) {
    const int64_t frame_start = rtc::TimeMillis();
    if (frame_start >= next_pli) {
      const int64_t before = rtc::TimeMillis();
      Deliver(Pli());
      plis[pushed_] = {before, rtc::TimeMillis()};
      next_pli = frame_start + 50;
    }
    source_.Push(pushed_++);
    recorder_.WaitFor(recorder_.frames() + 1, kFrameMs);
    const int64_t left = frame_start + kFrameMs - rtc::TimeMillis();
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
  }
  while (recorder_.WaitFor(recorder_.frames() + 1, 300)) {
  }
  const int encoded = recorder_.frames();
  ASSERT_TRUE(kiv_test::PollUntil(
      [&] {
        int markers = 0;
        for (const Bytes& packet : transport_->packets())
          markers += LoopbackTransport::Ssrc(packet) == kSsrc && (packet[1] & 0x80) != 0;
        return markers >= encoded;
      },
      kTimeoutMs, 5));
  // The encoder's frames, frame n stamped 90 x (1000000 + 33 n) (its NTP
  // time), each of them on the wire.
  const std::vector<uint32_t> stamps = recorder_.timestamps();
  const std::vector<VideoFrameType> types = recorder_.types();
  std::vector<int> sent_frames, key_frames;
  for (size_t i = 0; i < stamps.size(); ++i) {
    const int frame = static_cast<int>((stamps[i] / 90 - 1000000) / kFrameMs);
    sent_frames.push_back(frame);
    if (frame >= first_frame && types[i] == VideoFrameType::kKey) key_frames.push_back(frame);
  }
  const std::string pcap = dir_.File("pli.pcap");
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(pcap, transport_->packets(), 5004));
  const std::vector<std::vector<std::string>> rows = kiv_test::TsharkFieldTable(
      pcap, "rtp.ssrc == " + std::to_string(kSsrc) + " && h264.nal_unit_type == 5", {"rtp.timestamp"},
      {"udp.port==5004,rtp", "rtp.pt==96,h264"});
  std::set<std::string> idr_pictures;
  for (const std::vector<std::string>& row : rows) idr_pictures.insert(row[0]);
  // Start's and the flood's.
  EXPECT_EQ(1 + key_frames.size(), idr_pictures.size());
  // The frames' stamps count frames, not time: a loaded machine pushes
  // them late, so IDR stamps may lie nearer together than the requests
  // that asked for them. The request each IDR answers is found instead: the
  // encoder queue takes a request before the frame pushed after it, so an
  // IDR answers the first PLI delivered after the frame sent before it (the
  // frames between, if any, were dropped).
  ASSERT_GE(key_frames.size(), 4u) << "the PLIs were not answered";
  std::vector<Delivery> accepted;
  for (int key : key_frames) {
    const auto sent = std::lower_bound(sent_frames.begin(), sent_frames.end(), key);
    const int previous = sent == sent_frames.begin() ? first_frame - 1 : *(sent - 1);
    const auto pli = plis.upper_bound(previous);
    ASSERT_TRUE(pli != plis.end() && pli->first <= key) << "an IDR of frame " << key << " no PLI asked for";
    accepted.push_back(pli->second);
  }
  for (size_t i = 1; i < accepted.size(); ++i) {
    EXPECT_GE(accepted[i].after_ms - accepted[i - 1].before_ms, kThrottleMs) << "requests " << i - 1 << " and " << i;
  }
  const int64_t span_ms = plis.rbegin()->second.after_ms - plis.begin()->second.before_ms;
  EXPECT_LE(static_cast<int64_t>(key_frames.size()), 1 + span_ms / kThrottleMs) << "over " << span_ms << " ms";
}

// A NACK for a sent media packet comes back as RTX on the RTX SSRC with
// the original sequence number and payload.
TEST_F(VideoSendInteropTest, NackIsAnsweredWithAnRtxRetransmission) {
  PushFrames(5);
  Bytes original, rtx;
  ASSERT_NO_FATAL_FAILURE(NackFirstPacket(&original, &rtx));
  const uint16_t seq = SequenceNumber(original);
  EXPECT_EQ(kRtxType, rtx[1] & 0x7F);
  const size_t offset = PayloadOffset(rtx);
  ASSERT_GE(rtx.size(), offset + 2);
  EXPECT_EQ(seq, static_cast<uint16_t>(rtx[offset] << 8 | rtx[offset + 1]));
  EXPECT_EQ(Bytes(original.begin() + PayloadOffset(original), original.end()),
            Bytes(rtx.begin() + offset + 2, rtx.end()));
}

// The allocator's share of the call's estimate reaches the encoder as its
// rate, within the stream's maximum, and shows as the stream's target.
TEST_F(VideoSendInteropTest, AllocatedBitrateReachesTheEncoder) {
  PushFrames(5);
  const std::vector<uint32_t> rates = encoder_.rates_bps();
  ASSERT_FALSE(rates.empty());
  EXPECT_GT(rates.back(), 0u);
  EXPECT_LE(rates.back(), static_cast<uint32_t>(kMaxBitrateBps));
  EXPECT_GT(stream_->GetStats().target_bps, 0);
  EXPECT_LE(stream_->GetStats().target_bps, kMaxBitrateBps);
}

// A stopped stream sends no media however many frames come; started again
// it sends once more.
TEST_F(VideoSendInteropTest, StoppedStreamSendsNoMedia) {
  PushFrames(2);
  stream_->Stop();
  // Stop only posts; once it ran, the stream's target is 0.
  ASSERT_TRUE(kiv_test::PollUntil([&] { return stream_->GetStats().target_bps == 0; }, kTimeoutMs, 5));
  // Frames already queued on the encoder may still go out.
  recorder_.WaitFor(recorder_.frames() + 1, 100);
  const size_t sent = transport_->count();
  const int encoded = recorder_.frames();
  for (int i = 0; i < 5; ++i) {
    source_.Push(pushed_++);
    recorder_.WaitFor(encoded + 1, 100);
  }
  EXPECT_EQ(encoded, recorder_.frames());
  EXPECT_EQ(sent, transport_->count());
  stream_->Start();
  PushFrames(2);
  Bytes packet;
  EXPECT_TRUE(transport_->WaitForPacketOf(kSsrc, sent, &packet));
}

// tshark reads the media packets under the codec's payload type and the
// retransmission under RTX's; each queued media-extension record rides
// once, as extension 14 on the last packet of a frame.
TEST_F(VideoSendInteropTest, TsharkSeesPayloadTypesAndTheMediaExtension) {
  MediaExtensionRingBuffer* const ring = MediaExtensionRingBuffer::Instance();
  ring->ReadToEnd();
  const MediaExtensionRecord record = {{1, 2, 3, 4, 5, 6, 7, 8}, 8, 3};
  ASSERT_EQ(0, ring->Write(&record));
  PushFrames(6);
  Bytes original, rtx;
  ASSERT_NO_FATAL_FAILURE(NackFirstPacket(&original, &rtx));
  ring->ReadToEnd();

  const std::string pcap = dir_.File("send.pcap");
  // The pacer may still hold the frames' packets: await them, then take
  // one snapshot (padding or a late packet may still go out meanwhile).
  const auto media_sent = [&] {
    const std::vector<Bytes> sent = transport_->packets();
    return std::count_if(sent.begin(), sent.end(), [](const Bytes& packet) {
      return packet.size() >= 12 && LoopbackTransport::Ssrc(packet) == kSsrc;
    });
  };
  kiv_test::PollUntil([&] { return media_sent() > 6; }, 20000, 5);
  const std::vector<Bytes> packets = transport_->packets();
  ASSERT_TRUE(kiv_test::WriteLoopbackCapture(pcap, packets, 5004));
  const std::vector<std::vector<std::string>> rows = kiv_test::TsharkFieldTable(
      pcap, "rtp", {"rtp.ssrc", "rtp.p_type", "rtp.marker", "rtp.ext.rfc5285.id", "rtp.ext.rfc5285.data"},
      {"udp.port==5004,rtp"});
  ASSERT_EQ(packets.size(), rows.size());
  int media = 0, retransmitted = 0, carried = 0;
  for (const std::vector<std::string>& row : rows) {
    ASSERT_EQ(5u, row.size());
    const uint32_t ssrc = static_cast<uint32_t>(std::stoul(row[0], nullptr, 16));
    if (ssrc == kSsrc) {
      ++media;
      EXPECT_EQ(std::to_string(kH264Type), row[1]);
    } else {
      EXPECT_EQ(kRtxSsrc, ssrc);
      ++retransmitted;
      EXPECT_EQ(std::to_string(kRtxType), row[1]);
    }
    // A retransmission repeats its packet's extensions.
    if (ssrc != kSsrc || row[3].find("14") == std::string::npos) continue;
    ++carried;
    EXPECT_EQ("1", row[2]) << "extension 14 off a frame's last packet";
    EXPECT_NE(std::string::npos, row[4].find("0102030405060708")) << row[4];
  }
  EXPECT_GT(media, 6);
  EXPECT_GE(retransmitted, 1);
  EXPECT_EQ(3, carried);
}

// Recording from before the first frame gives an IVF file that ffprobe
// reads as every encoded frame, the key frame first.
TEST_F(VideoSendInteropTest, RecordedIvfHoldsEveryFrameKeyFrameFirst) {
  const std::string path = dir_.File("send.ivf");
  std::vector<rtc::File> files;
  files.emplace_back(open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
  stream_->SetEncodedFrameRecording(std::move(files), 0);
  PushFrames(8);
  while (recorder_.WaitFor(recorder_.frames() + 1, 300)) {
  }
  stream_->SetEncodedFrameRecording({}, 0);
  const std::string flags = kiv_test::RunTool(
      {"ffprobe", "-v", "error", "-show_packets", "-show_entries", "packet=flags", "-of", "csv=p=0", path});
  std::vector<std::string> packets;
  rtc::split(flags, '\n', &packets);
  packets.erase(std::remove(packets.begin(), packets.end(), std::string()), packets.end());
  ASSERT_EQ(static_cast<size_t>(recorder_.frames()), packets.size()) << flags;
  EXPECT_EQ('K', packets.front().front());
  EXPECT_GE(std::count_if(packets.begin(), packets.end(), [](const std::string& f) { return f.front() != 'K'; }), 4);
}

// The stream's statistics text names the media SSRC as its one substream,
// the RTX SSRC left out, with the retransmission share under its kept name.
TEST_F(VideoSendInteropTest, StatsTextShowsTheMediaSubstreamOnly) {
  PushFrames(5);
  Bytes original, rtx;
  ASSERT_NO_FATAL_FAILURE(NackFirstPacket(&original, &rtx));
  const VideoSendStream::Stats stats = stream_->GetStats();
  ASSERT_EQ(1u, stats.substreams.count(kSsrc));
  const std::string text = stats.ToString(1234);
  EXPECT_EQ(0u, text.find("VideoSendStream stats: 1234, {input_fps: ")) << text;
  EXPECT_NE(std::string::npos, text.find("{ssrc: " + std::to_string(kSsrc) + ", ")) << text;
  EXPECT_EQ(std::string::npos, text.find("ssrc: " + std::to_string(kRtxSsrc))) << text;
  EXPECT_EQ(1u, static_cast<size_t>(std::count(text.begin(), text.end(), '{')) - 1) << text;
  EXPECT_NE(std::string::npos, text.find("nack_in_meida_perc: ")) << text;
}

// Network down turns the stream's RTCP off; back up, its reports return.
TEST_F(VideoSendInteropTest, NetworkDownTurnsRtcpOffAndUpRestoresIt) {
  const auto push_until_rtcp_after = [&](int count) {
    const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
    while (transport_->rtcp_count() <= count && rtc::TimeMillis() < deadline) {
      source_.Push(pushed_++);
      recorder_.WaitFor(recorder_.frames() + 1, 100);
    }
    return transport_->rtcp_count() > count;
  };
  PushFrames(2);
  ASSERT_TRUE(push_until_rtcp_after(0));
  call_->SetMediaNetworkState(CallMediaType::kVideo, 1);
  // The change is posted to the worker queue; Start's round trip follows it.
  stream_->Start();
  const int while_down = transport_->rtcp_count();
  // Longer than two of the video report intervals.
  EXPECT_FALSE(kiv_test::PollUntil([&] { return transport_->rtcp_count() > while_down; }, 2500, 20));
  call_->SetMediaNetworkState(CallMediaType::kVideo, 0);
  EXPECT_TRUE(push_until_rtcp_after(while_down));
}

// A whole watchdog period without a frame takes the stream, which has a
// rate, out of the allocator; the next frames bring it back.
TEST_F(VideoSendInteropTest, EncoderWithoutFramesTimesOutAndFramesRevive) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  PushFrames(3);
  ASSERT_GT(stream_->GetStats().target_bps, 0);
  // The watchdog's 4000 ms period runs on the stream's worker queue.
  ASSERT_TRUE(log.WaitFor("SignalEncoderTimedOut, Encoder timed out.", 3 * kTimeoutMs / 2));
  // The statistics follow the line on the worker queue.
  EXPECT_TRUE(kiv_test::PollUntil([&] { return stream_->GetStats().encoder_timed_out; }, kTimeoutMs, 5));
  const int64_t deadline = rtc::TimeMillis() + kTimeoutMs;
  while (!log.Contains("SignalEncoderActive, Encoder is active.") && rtc::TimeMillis() < deadline) PushFrames(1);
  EXPECT_TRUE(log.Contains("SignalEncoderActive, Encoder is active."));
  EXPECT_TRUE(kiv_test::PollUntil([&] { return !stream_->GetStats().encoder_timed_out; }, kTimeoutMs, 5));
}

// The transport's overhead shrinks the RTP packets to what an ethernet
// frame leaves; an overhead of a whole frame is refused.
TEST_F(VideoSendInteropTest, TransportOverheadShrinksThePackets) {
  constexpr int kOverhead = 500;
  call_->OnTransportOverhead(CallMediaType::kVideo, kOverhead);
  call_->OnTransportOverhead(CallMediaType::kVideo, 1500);
  // Posted to the worker queue before Start's round trip.
  stream_->Start();
  const size_t before = transport_->count();
  PushFrames(3);
  Bytes last;
  ASSERT_TRUE(transport_->WaitForPacketOf(kSsrc, before, &last));
  // The pacer may send the key frame's full-size packets after its first.
  size_t largest = 0;
  kiv_test::PollUntil(
      [&] {
        const std::vector<Bytes> packets = transport_->packets();
        for (size_t i = before; i < packets.size(); ++i) largest = std::max(largest, packets[i].size());
        return largest > static_cast<size_t>(1500 - kOverhead) / 2;
      },
      20000, 5);
  EXPECT_LE(largest, static_cast<size_t>(1500 - kOverhead));
  EXPECT_GT(largest, static_cast<size_t>(1500 - kOverhead) / 2);
}

// The receive stream of a second call, fed the packets on the way to
// ffmpeg, decodes every picture equal to ffmpeg's decoding of the
// encoder's output: the video path of a call between two of ours.
TEST_F(VideoSendInteropTest, AnotherCallsReceiveStreamDecodesTheStream) {
  std::unique_ptr<Call> receiver = factory_->CreateCall(Call::Config());
  receiver->SetMediaNetworkState(CallMediaType::kVideo, 0);
  kiv_test::RecordingFrameSink sink;
  FeedbackTransport feedback(call_.get());
  VideoReceiveStream::Config config;
  config.rtp.remote_ssrc = kSsrc;
  config.rtp.local_ssrc = kRemoteSsrc;
  config.rtp.rtx_ssrc = kRtxSsrc;
  config.rtp.rtx_payload_types[kH264Type] = kRtxType;
  config.rtp.nack.rtp_history_ms = 1000;
  config.decoders.push_back({nullptr, kH264Type, "H264", {}});
  config.renderer = &sink;
  config.rtcp_send_transport = &feedback;
  config.disable_prerenderer_smoothing = true;
  VideoReceiveStream* stream = receiver->CreateVideoReceiveStream(config);
  ASSERT_NE(nullptr, stream);
  stream->Start();
  transport_->SetPeer(receiver->GetPacketReceiver());

  constexpr int kCallFrames = 10;
  PushFrames(kCallFrames);
  while (recorder_.WaitFor(recorder_.frames() + 1, 300)) {
  }
  EXPECT_TRUE(sink.WaitForFrames(static_cast<size_t>(recorder_.frames()), kTimeoutMs));
  transport_->SetPeer(nullptr);
  receiver->DestroyVideoReceiveStream(stream);

  const std::string encoded = dir_.File("encoded.264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(encoded, recorder_.stream()));
  std::vector<std::string> reference = kiv_test::FrameMd5(encoded, {"-f", "h264"});
  for (std::string& md5 : reference) md5.erase(0, md5.find_first_not_of(' '));
  std::vector<std::string> decoded;
  for (const kiv_test::RecordingFrameSink::Record& record : sink.records())
    decoded.push_back(kiv_test::Md5Hex(record.bytes));
  EXPECT_EQ(reference, decoded);
}

}  // namespace
}  // namespace webrtc
