#include "ua/provider/modules/voice_engine_background_audio.h"

#include "webrtc/audio/audio_transport_proxy.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/voice_engine/include/voe_base.h"

int VoiceEngineBackgroundAudio::CreateChannel() {
  webrtc::VoEBase* base = base_();
  return base ? base->CreateChannel() : -1;
}

int VoiceEngineBackgroundAudio::DeleteChannel(int channel) {
  webrtc::VoEBase* base = base_();
  return base ? base->DeleteChannel(channel) : -1;
}

int VoiceEngineBackgroundAudio::StartBackgroundSend(int channel, int flag) {
  webrtc::VoEBase* base = base_();
  return base ? base->StartSendWithEncoding(channel, flag != 0) : -1;
}

int VoiceEngineBackgroundAudio::StopSend(int channel) {
  webrtc::VoEBase* base = base_();
  return base ? base->StopSend(channel) : -1;
}

int VoiceEngineBackgroundAudio::StartPlayout(int channel) {
  webrtc::VoEBase* base = base_();
  return base ? base->StartBackgroundPlayout(channel) : -1;
}

int VoiceEngineBackgroundAudio::StopPlayout(int channel) {
  webrtc::VoEBase* base = base_();
  return base ? base->StopPlayout(channel) : -1;
}

bool VoiceEngineBackgroundAudio::Sending(int channel) {
  webrtc::VoEBase* base = base_();
  return base && base->IsSending(channel);
}

bool VoiceEngineBackgroundAudio::Playing(int channel) {
  webrtc::VoEBase* base = base_();
  return base && base->IsPlaying(channel);
}

webrtc::AudioTransportProxy* VoiceEngineBackgroundAudio::Transport(const char* operation) {
  webrtc::AudioTransportProxy* transport = transport_ ? transport_() : nullptr;
  if (!transport) RTC_LOG(LS_WARNING) << operation << ", the voice engine gives no audio state";
  return transport;
}

void VoiceEngineBackgroundAudio::EnableRecordedData(bool enable) {
  if (webrtc::AudioTransportProxy* transport = Transport("SetRecordedDataEnabled"))
    transport->EnableRecordedData(enable);
}

void VoiceEngineBackgroundAudio::EnablePlayoutData(bool enable) {
  if (webrtc::AudioTransportProxy* transport = Transport("SetPlayoutDataEnabled"))
    transport->EnablePlayoutData(enable);
}
