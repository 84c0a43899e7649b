// Feeds arbitrary datagrams to a call's packet receiver, with an audio and
// a video receive stream and an audio send stream registered (so that RTP
// of a known SSRC reaches a sink and RTCP every stream). The input is a run
// of datagrams, each a media-type byte, a 2-byte length and its bytes (cut
// at the end of the input). Every answer must be one of the three results.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "webrtc/call/call_impl.h"
#include "webrtc/call/call_test_fakes.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

struct FuzzedCall {
  FuzzedCall() : clock(1000000) {
    webrtc::CallImpl::Dependencies deps;
    deps.clock = &clock;
    deps.transport = std::make_unique<webrtc::SendTransportController>(
        std::make_unique<webrtc::RtpModuleRouter>(),
        std::make_unique<webrtc::call_test::ScriptedSendSideController>(),
        std::make_unique<webrtc::call_test::ScriptedSendSideController>(), false);
    deps.stream_factory = &streams;
    deps.module_process_thread = std::make_unique<webrtc::call_test::HeldProcessThread>(&modules);
    deps.pacer_thread = std::make_unique<webrtc::call_test::HeldProcessThread>(&modules);
    call = std::make_unique<webrtc::CallImpl>(webrtc::Call::Config(), std::move(deps));
    webrtc::AudioReceiveStream::Config audio;
    audio.rtp.remote_ssrc = 0x01020304;
    audio.rtp.transport_cc = true;
    audio.rtp.extensions = {{webrtc::RtpExtension::kTransportSequenceNumberUri, 5},
                            {webrtc::RtpExtension::kAudioLevelUri, 1}};
    call->CreateAudioReceiveStream(audio);
    webrtc::VideoReceiveStream::Config video;
    video.rtp.remote_ssrc = 0x05060708;
    video.rtp.rtx_ssrc = 0x05060709;
    video.rtp.extensions = {{webrtc::RtpExtension::kAbsSendTimeUri, 3}};
    call->CreateVideoReceiveStream(std::move(video));
    webrtc::AudioSendStream::Config send;
    send.rtp.ssrc = 0x11111111;
    call->CreateAudioSendStream(send);
  }

  webrtc::SimulatedClock clock;
  webrtc::call_test::ScriptedStreamFactory streams;
  std::vector<webrtc::Module*> modules;
  std::unique_ptr<webrtc::CallImpl> call;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzedCall* fuzzed = new FuzzedCall();
  size_t at = 0;
  while (at + 3 <= size) {
    const auto media_type = static_cast<webrtc::CallMediaType>(data[at] & 3);
    const bool header_only = (data[at] & 4) != 0;
    size_t length = static_cast<size_t>(data[at + 1] << 8 | data[at + 2]);
    at += 3;
    if (length > size - at) length = size - at;
    // Exactly the datagram's bytes, as the transport gives them.
    std::vector<uint8_t> packet(data + at, data + at + length);
    at += length;
    const int result = fuzzed->call->GetPacketReceiver()->DeliverPacket(
        media_type, packet.data(), packet.size(), -1, header_only);
    if (result < 0 || result > 2) abort();
  }
  return 0;
}
