// Feeds arbitrary datagrams to an RTP video stream receiver with RTX, RED
// and NACK on, and ULPFEC or RS-FEC as the first byte chooses (with five
// header extensions registered). Each datagram is a 2-byte length and its
// bytes (cut at the end of the input); one that parses as RTP goes to the
// RTP path, any other to RTCP. Frames the reference finder completes are
// "decoded" at once, so the buffers are cleared behind them.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/call/rtp_video_stream_receiver.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

// Reports each send as successful and discards the bytes, so nothing the receiver sends leaves the
// process.
class NullRtcp : public webrtc::Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const webrtc::PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// Starts no thread: it records registered modules in order, and the fuzz loop calls their Process
// itself, which keeps a run repeatable.
class HeldModules : public webrtc::ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(webrtc::Module*) override {}
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(webrtc::Module* module, const rtc::Location&) override {
    modules.push_back(module);
  }
  void DeRegisterModule(webrtc::Module* module) override {
    for (auto it = modules.begin(); it != modules.end(); ++it) {
      if (*it == module) {
        // The erase invalidates the iterator, hence the immediate return; a module that was never
        // registered leaves the list as it is.
        modules.erase(it);
        return;
      }
    }
  }
  std::vector<webrtc::Module*> modules;
};

class Owner : public webrtc::NackListSender,
              public webrtc::KeyFrameRequester,
              public webrtc::ResolvedFrameCallback {
 public:
  void SendNackList(const std::vector<uint16_t>&) override {}
  void RequestKeyFrame() override {}
  void SendLtrRecoveryRequest(uint64_t) override {}
  int IdrNumber() override { return 0; }
  int LastCorrectFrameNumber() override { return -1; }
  void OnResolvedFrame(std::unique_ptr<webrtc::FrameObject> frame) override {
    // Only the id is kept and the frame is freed on return. The loop reports the id as decoded
    // later, outside this callback.
    decoded.push_back(frame->picture_id);
  }
  std::vector<uint16_t> decoded;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is read below as the mode, so an empty input has nothing to run.
  if (size < 1) return 0;
  webrtc::SimulatedClock clock(100000000);
  NullRtcp rtcp;
  HeldModules process_thread;
  Owner owner;
  webrtc::VideoReceiveStream::Config config;
  config.rtp.remote_ssrc = 0x1234;
  config.rtp.rtx_ssrc = 0x5678;
  config.rtp.rtx_payload_types[96] = 97;
  config.rtp.nack.rtp_history_ms = 1000;
  config.rtp.ulpfec.red_payload_type = 116;
  config.rtp.ulpfec.ulpfec_payload_type = 117;
  config.rtp.ulpfec.red_rtx_payload_type = 118;
  // Only the lowest bit counts: 0x03 sets the RS-FEC payload type, 0x02 leaves it at its default.
  if (data[0] & 1) config.rtp.rsfec.rsfec_payload_type = 127;
  config.rtp.extensions = {{webrtc::RtpExtension::kAbsSendTimeUri, 3},
                           {webrtc::RtpExtension::kTimestampOffsetUri, 2},
                           {webrtc::RtpExtension::kVideoRotationUri, 4},
                           {webrtc::RtpExtension::kTransportSequenceNumberUri, 5},
                           {webrtc::RtpExtension::kPictureIdUri, 6}};
  webrtc::RtpVideoStreamReceiver::Dependencies deps;
  deps.clock = &clock;
  deps.rtcp_transport = &rtcp;
  deps.config = &config;
  deps.process_thread = &process_thread;
  deps.nack_sender = &owner;
  deps.keyframe_request_sender = &owner;
  deps.complete_frame_callback = &owner;
  // Declared after everything it borrows, so it is destroyed first, while the clock, config,
  // module list and owner still exist.
  webrtc::RtpVideoStreamReceiver receiver(deps);
  webrtc::VideoCodecSettings h264;
  h264.codec_type = webrtc::kVideoCodecH264;
  h264.payload_name[0] = 'H';
  h264.payload_name[1] = '2';
  h264.payload_name[2] = '6';
  h264.payload_name[3] = '4';
  h264.payload_type = 96;
  receiver.AddReceiveCodec(h264, {});
  receiver.StartReceiving();
  // Starts past the mode byte. A single trailing byte cannot hold a length and ends the loop; a
  // zero length still advances by two.
  for (size_t offset = 1; offset + 2 <= size;) {
    // Big-endian: bytes 0x01 0x2C give 300.
    size_t length = static_cast<size_t>(data[offset] << 8 | data[offset + 1]);
    offset += 2;
    // The loop condition keeps this subtraction from wrapping. With size 10 and offset now 3, a
    // length of 300 becomes 7.
    if (length > size - offset) length = size - offset;
    webrtc::rtp::ReceivedPacket packet;
    if (packet.Parse(data + offset, length)) {
      packet.set_arrival_time_ms(clock.TimeInMilliseconds());
      receiver.OnRtpPacket(packet);
    } else {
      receiver.DeliverRtcp(data + offset, length);
    }
    offset += length;
    // Runs after delivery has returned, so the receiver is not re-entered from its own callback.
    for (uint16_t picture_id : owner.decoded) receiver.OnFrameDecoded(picture_id);
    owner.decoded.clear();
    clock.AdvanceTimeMilliseconds(7);
    // Process must not register or deregister modules here, as changing the vector would
    // invalidate this iteration.
    for (webrtc::Module* module : process_thread.modules) module->Process();
  }
  return 0;
}
