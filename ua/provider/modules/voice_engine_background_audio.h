#ifndef UA_PROVIDER_MODULES_VOICE_ENGINE_BACKGROUND_AUDIO_H_
#define UA_PROVIDER_MODULES_VOICE_ENGINE_BACKGROUND_AUDIO_H_

#include <functional>

#include "ua/provider/modules/background_audio_engine.h"

namespace webrtc {
class AudioTransportProxy;
class VoEBase;
}  // namespace webrtc

// The background modes' engine over a voice engine's base interface; the
// data switches act on the audio state's transport proxy. Both getters are
// asked on each call (WorkerThread); a null base refuses, a null proxy
// leaves the data switch undone with a line.
class VoiceEngineBackgroundAudio : public BackgroundAudioEngine {
 public:
  using BaseGetter = std::function<webrtc::VoEBase*()>;
  using TransportGetter = std::function<webrtc::AudioTransportProxy*()>;

  VoiceEngineBackgroundAudio(BaseGetter base, TransportGetter transport)
      : base_(std::move(base)), transport_(std::move(transport)) {}
  ~VoiceEngineBackgroundAudio() override = default;

  // Whether a voice engine is there to act on.
  bool available() const { return base_() != nullptr; }

  int CreateChannel() override;
  int DeleteChannel(int channel) override;
  // Flag 0 captures through the engine without encoding.
  int StartBackgroundSend(int channel, int flag) override;
  int StopSend(int channel) override;
  int StartPlayout(int channel) override;
  int StopPlayout(int channel) override;
  bool Sending(int channel) override;
  bool Playing(int channel) override;
  void EnableRecordedData(bool enable) override;
  void EnablePlayoutData(bool enable) override;

 private:
  webrtc::AudioTransportProxy* Transport(const char* operation);

  const BaseGetter base_;
  const TransportGetter transport_;
};

#endif  // UA_PROVIDER_MODULES_VOICE_ENGINE_BACKGROUND_AUDIO_H_
