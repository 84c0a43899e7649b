// Feeds arbitrary datagrams to a playing voice channel: RTP through the
// header parser, the RED split, RTX restore, the payload registry and the
// RTP receiver into a scripted coding module; RTCP into the RTP/RTCP
// module; and a playout pull after each.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/output_mixer.h"
#include "webrtc/voice_engine/scripted_channel_audio_coding.h"

namespace {

struct Harness {
  Harness()
      : statistics(1),
        output_mixer(webrtc::OutputMixer::Create(1)),
        adm(webrtc::AudioDeviceModuleImpl::Create(99,
                                                  webrtc::AudioDeviceModuleImpl::kPlatformLinux)),
        encoder_queue("AudioEncoderQueue") {
    webrtc::ChannelConfig config;
    config.audio_coding_factory = webrtc::test::ScriptedChannelAudioCoding::Factory(&coding);
    channel.reset(new webrtc::voe::Channel(0, 1, config));
    channel->SetEngineInformation(statistics, *output_mixer, process_thread, *adm, nullptr,
                                  nullptr, &encoder_queue);
    channel->Init();
    channel->RegisterDefaultReceiveCodecs();
    channel->SetReceiveAudioLevelIndicationStatus(true, 1);
    channel->SetReceiveAudioRankingLevelStatus(true, 2);
    channel->EnableReceiveTransportSequenceNumber(3);
    // RTX from SSRC 0x22 on type 105 restores to PCMU.
    channel->payload_registry().SetRtxSsrc(0x22);
    channel->payload_registry().SetRtxPayloadType(105, 0);
    const webrtc::CodecInst rtx = {105, "rtx", 8000, 0, 1, 0};
    bool created = false;
    channel->payload_registry().RegisterReceivePayload(rtx, &created);
    channel->StartPlayout();
  }

  webrtc::test::ScriptedCodingLog coding;
  webrtc::VoiceStatistics statistics;
  std::unique_ptr<webrtc::OutputMixer> output_mixer;
  webrtc::test::RecordingProcessThread process_thread;
  rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm;
  rtc::TaskQueue encoder_queue;
  std::unique_ptr<webrtc::voe::Channel> channel;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();
  if (size < 1) return 0;
  // The first byte chooses RTP or RTCP; the rest is the datagram.
  if (data[0] & 1) {
    harness->channel->ReceivedRTCPPacket(data + 1, size - 1);
  } else {
    harness->channel->ReceivedRTPPacket(data + 1, size - 1, rtc::PacketTime());
  }
  webrtc::AudioFrame frame;
  harness->channel->GetAudioFrameWithInfo(16000, &frame);
  {
    std::lock_guard<std::mutex> lock(harness->coding.lock);
    harness->coding.incoming_sequence.clear();
  }
  return 0;
}
