// Feeds a peer's packets to a voice media channel over a recording call:
// each input is a run of packets (a length byte, a replay flag byte, then
// the bytes). Checks what must hold for any input: the RTP helpers never
// claim more header than the packet has, unsignaled streams stay within
// their bound, and a replayed packet opens none.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/media/engine/fake_voice_call_for_test.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/media/engine/webrtcvoicemediachannel.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"
#include "webrtc/rtc_base/logging.h"

namespace {

cricket::WebRtcVoiceEngine* Engine() {
  static cricket::WebRtcVoiceEngine* engine = [] {
    auto* e = new cricket::WebRtcVoiceEngine(
        webrtc::AudioDeviceModuleImpl::Create(0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer),
        webrtc::CreateAudioEncoderFactory(), webrtc::CreateAudioDecoderFactory(), nullptr,
        webrtc::AudioProcessing::Create());
    if (!e->Init()) abort();
    return e;
  }();
  return engine;
}

void CheckHelpers(const uint8_t* data, size_t size) {
  size_t header_len = 0;
  if (cricket::GetRtpHeaderLen(data, size, &header_len) && header_len > size) abort();
  cricket::RtpHeader header;
  if (cricket::GetRtpHeader(data, size, &header) &&
      (header.payload_type > 127 || header.seq_num > 0xFFFF))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cricket::FakeVoiceCall call;
  std::unique_ptr<cricket::VoiceMediaChannel> channel =
      Engine()->CreateChannel(&call, cricket::MediaConfig(), cricket::AudioOptions());
  auto* voice = static_cast<cricket::WebRtcVoiceMediaChannel*>(channel.get());
  size_t pos = 0;
  while (pos + 2 <= size) {
    const size_t length = data[pos];
    const bool replay = data[pos + 1] & 1;
    pos += 2;
    const size_t take = length < size - pos ? length : size - pos;
    CheckHelpers(data + pos, take);
    const size_t unsignaled_before = voice->unsignaled_recv_ssrcs().size();
    const size_t streams_before = call.receive_streams.size();
    rtc::CopyOnWriteBuffer packet(data + pos, take);
    channel->OnPacketReceived(&packet, rtc::PacketTime(), replay);
    if (voice->unsignaled_recv_ssrcs().size() >
        cricket::WebRtcVoiceMediaChannel::kMaxUnsignaledRecvStreams)
      abort();
    if (replay && (voice->unsignaled_recv_ssrcs().size() != unsignaled_before ||
                   call.receive_streams.size() != streams_before))
      abort();
    pos += take;
  }
  return 0;
}
