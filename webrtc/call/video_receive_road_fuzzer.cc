// The video receive road as a peer drives it, on one thread and a fake
// clock: RTP and RTCP datagrams go through the SSRC demultiplexer into the
// RTP video stream receiver (RTX, RED with ULPFEC or RS-FEC, the packet
// buffer, H.264 depacketising of single NAL units, STAP-A and FU-A, the
// reference finder), its complete frames into the frame buffer, and every
// frame the buffer hands out to our H.264 decoder through the video
// receiver and the decode bridge, as the receive stream's decoding thread
// does. The stream is configured as a call's is: NACK, RTX, RED, FEC and
// five header extensions.
//
// Input: one configuration byte (bit 0: RS-FEC in ULPFEC's place; bit 1:
// NACK off), then datagrams, each a kind byte, a 2-byte big-endian length
// and its bytes (cut at the end of the input). The kind's low two bits say
// what the datagram is: 0 RTP as it is, 1 RTP with the media SSRC written
// in, 2 RTP with the RTX SSRC written in, 3 RTCP; its upper six bits how
// many milliseconds the clock moves before it arrives.
//
// The seeds (test/fixtures/video_receive_road/) are what the production
// call's video send stream put on the wire in the video send interop
// tests (our encoder's pictures: STAP-A, FU-A and single NAL units, RTX
// retransmissions and padding, RED with ULPFEC or RS-FEC, header
// extensions), cut into inputs of up to 48 datagrams with their real gaps
// (up to 63 ms); in two of them every fifth media packet is lost once FEC
// flows, one has its neighbours swapped.
//
// Each picture the decoder gives must have a size within the level's
// limit; the buffers' bounds are those of the classes themselves.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "webrtc/call/call_test_fakes.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"
#include "webrtc/call/rtp_video_stream_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/modules/video_coding/frame_buffer.h"
#include "webrtc/modules/video_coding/frame_jitter_estimator.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"
#include "webrtc/video/video_decode_bridge.h"

namespace {

constexpr uint32_t kMediaSsrc = 0x51DE0001;
constexpr uint32_t kRtxSsrc = 0x51DE0002;
constexpr int kH264Type = 96;
constexpr int kRtxType = 97;
constexpr int kRedType = 100;
constexpr int kUlpfecType = 101;
constexpr int kRedRtxType = 98;
constexpr int kRsfecType = 127;
// Frames decoded after one datagram at most: the frame buffer holds 600.
constexpr int kMaxDecodesPerDatagram = 600;
// A picture of level 5.2: 36864 macroblocks.
constexpr int kMaxPictureMacroblocks = 36864;

class CheckedRenderer : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame& frame) override {
    const int width = frame.width();
    const int height = frame.height();
    if (width <= 0 || height <= 0 ||
        static_cast<int64_t>((width + 15) / 16) * ((height + 15) / 16) > kMaxPictureMacroblocks) {
      abort();
    }
  }
};

// The receive stream's own wiring of the road, decoding on the caller's
// thread in place of its decoding thread.
class ReceiveRoad : public webrtc::NackListSender,
                    public webrtc::KeyFrameRequester,
                    public webrtc::ResolvedFrameCallback {
 public:
  explicit ReceiveRoad(uint8_t configuration)
      : clock_(100000000),
        modules_(&registered_),
        config_(Config(configuration)),
        timing_(&clock_),
        video_receiver_(&clock_, &timing_),
        stats_proxy_(ProxyConfig(), &clock_),
        rtp_receiver_(Dependencies()),
        jitter_estimator_(&clock_),
        frame_buffer_(&clock_, &jitter_estimator_, &timing_, &stats_proxy_),
        decoder_(webrtc::CreateH264Decoder()) {
    const bool nack = config_.rtp.nack.rtp_history_ms > 0;
    frame_buffer_.Start();
    if (nack) frame_buffer_.SetProtectionMode(webrtc::FrameBuffer::kProtectionNackFec);
    webrtc::VideoCodecSettings codec;
    codec.codec_type = webrtc::kVideoCodecH264;
    codec.payload_type = kH264Type;
    codec.payload_name[0] = 'H';
    codec.payload_name[1] = '2';
    codec.payload_name[2] = '6';
    codec.payload_name[3] = '4';
    codec.width = 320;
    codec.height = 180;
    video_receiver_.SetExternalDecoder(decoder_.get(), kH264Type);
    if (!rtp_receiver_.AddReceiveCodec(codec, {}) ||
        video_receiver_.SetReceiveCodec(&codec, 1, false) != 0) {
      abort();
    }
    bridge_ = std::make_unique<webrtc::VideoDecodeBridge>(
        &video_receiver_, &rtp_receiver_, &rtp_receiver_, nack, true, &stats_proxy_, &renderer_,
        &clock_);
    modules_.RegisterModule(&video_receiver_, RTC_FROM_HERE);
    media_sink_ = controller_.CreateReceiver(kMediaSsrc, &rtp_receiver_);
    rtx_sink_ = controller_.CreateReceiver(kRtxSsrc, &rtp_receiver_);
    rtp_receiver_.StartReceiving();
  }

  ~ReceiveRoad() {
    rtp_receiver_.StopReceiving();
    frame_buffer_.Stop();
    modules_.DeRegisterModule(&video_receiver_);
    bridge_.reset();
    video_receiver_.SetExternalDecoder(nullptr, kH264Type);
  }

  void Deliver(uint8_t kind, const uint8_t* data, size_t length) {
    clock_.AdvanceTimeMilliseconds(kind >> 2);
    for (webrtc::Module* module : registered_) {
      if (module->TimeUntilNextProcess() <= 0) module->Process();
    }
    const int route = kind & 3;
    if (route == 3) {
      rtp_receiver_.DeliverRtcp(data, length);
    } else {
      std::vector<uint8_t> bytes(data, data + length);
      if (route != 0 && bytes.size() >= 12) {
        const uint32_t ssrc = route == 1 ? kMediaSsrc : kRtxSsrc;
        for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
      }
      webrtc::rtp::ReceivedPacket packet;
      if (packet.Parse(bytes.data(), bytes.size())) {
        packet.set_arrival_time_ms(clock_.TimeInMilliseconds());
        controller_.OnRtpPacket(packet);
      }
    }
    DecodeWhatIsReady();
  }

  // NackListSender, KeyFrameRequester: as the receive stream answers them.
  void SendNackList(const std::vector<uint16_t>& sequence_numbers) override {
    rtp_receiver_.RequestPacketRetransmit(sequence_numbers);
  }
  void RequestKeyFrame() override { rtp_receiver_.RequestKeyFrame(); }
  void SendLtrRecoveryRequest(uint64_t rpsi) override { rtp_receiver_.SendRpsi(rpsi); }
  int IdrNumber() override { return video_receiver_.idr_nr(); }
  int LastCorrectFrameNumber() override { return video_receiver_.cur_frame_num(); }

  // ResolvedFrameCallback.
  void OnResolvedFrame(std::unique_ptr<webrtc::FrameObject> frame) override {
    const int continuous = frame_buffer_.InsertFrame(std::move(frame));
    if (continuous != -1) rtp_receiver_.OnFrameContinuous(static_cast<uint16_t>(continuous));
  }

 private:
  static webrtc::VideoReceiveStream::Config Config(uint8_t configuration) {
    webrtc::VideoReceiveStream::Config config;
    config.rtp.remote_ssrc = kMediaSsrc;
    config.rtp.local_ssrc = 0x0BAD0001;
    config.rtp.rtx_ssrc = kRtxSsrc;
    config.rtp.rtx_payload_types[kH264Type] = kRtxType;
    config.rtp.nack.rtp_history_ms = (configuration & 2) ? 0 : 1000;
    config.rtp.ulpfec.red_payload_type = kRedType;
    config.rtp.ulpfec.ulpfec_payload_type = kUlpfecType;
    config.rtp.ulpfec.red_rtx_payload_type = kRedRtxType;
    if (configuration & 1) config.rtp.rsfec.rsfec_payload_type = kRsfecType;
    config.rtp.extensions = {{webrtc::RtpExtension::kAbsSendTimeUri, 3},
                             {webrtc::RtpExtension::kTimestampOffsetUri, 2},
                             {webrtc::RtpExtension::kVideoRotationUri, 4},
                             {webrtc::RtpExtension::kTransportSequenceNumberUri, 5},
                             {webrtc::RtpExtension::kPictureIdUri, 6}};
    return config;
  }

  webrtc::ReceiveStatisticsProxy::Config ProxyConfig() const {
    webrtc::ReceiveStatisticsProxy::Config proxy;
    proxy.remote_ssrc = config_.rtp.remote_ssrc;
    proxy.rtx_ssrc = config_.rtp.rtx_ssrc;
    proxy.ulpfec_payload_type = config_.rtp.ulpfec.ulpfec_payload_type;
    return proxy;
  }

  webrtc::RtpVideoStreamReceiver::Dependencies Dependencies() {
    webrtc::RtpVideoStreamReceiver::Dependencies receiver;
    receiver.clock = &clock_;
    receiver.rtcp_transport = &transport_;
    receiver.config = &config_;
    receiver.statistics_proxy = &stats_proxy_;
    receiver.process_thread = &modules_;
    receiver.nack_sender = this;
    receiver.keyframe_request_sender = this;
    receiver.complete_frame_callback = this;
    receiver.timing = &timing_;
    return receiver;
  }

  // What the decoding thread would take now: every decodable frame, due or
  // not (a wait of 0 hands out the next one at once).
  void DecodeWhatIsReady() {
    for (int i = 0; i < kMaxDecodesPerDatagram; ++i) {
      std::unique_ptr<webrtc::FrameObject> frame;
      if (frame_buffer_.NextFrame(0, &frame) != webrtc::FrameBuffer::kFrameFound || !frame) return;
      if (video_receiver_.DecodeFrame(*frame) == 0) rtp_receiver_.OnFrameDecoded(frame->picture_id);
    }
  }

  webrtc::SimulatedClock clock_;
  webrtc::test::CountingTransport transport_;
  std::vector<webrtc::Module*> registered_;
  webrtc::call_test::HeldProcessThread modules_;
  CheckedRenderer renderer_;
  const webrtc::VideoReceiveStream::Config config_;
  webrtc::VCMRenderTiming timing_;
  webrtc::VideoReceiver video_receiver_;
  webrtc::ReceiveStatisticsProxy stats_proxy_;
  webrtc::RtpVideoStreamReceiver rtp_receiver_;
  webrtc::VCMFrameJitterEstimator jitter_estimator_;
  webrtc::FrameBuffer frame_buffer_;
  std::unique_ptr<webrtc::VideoDecoder> decoder_;
  std::unique_ptr<webrtc::VideoDecodeBridge> bridge_;
  webrtc::RtpStreamReceiverController controller_;
  std::unique_ptr<webrtc::RtpSinkRegistration> media_sink_;
  std::unique_ptr<webrtc::RtpSinkRegistration> rtx_sink_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ReceiveRoad road(data[0]);
  for (size_t at = 1; at + 3 <= size;) {
    const uint8_t kind = data[at];
    size_t length = static_cast<size_t>(data[at + 1] << 8 | data[at + 2]);
    at += 3;
    if (length > size - at) length = size - at;
    road.Deliver(kind, data + at, length);
    at += length;
  }
  return 0;
}
