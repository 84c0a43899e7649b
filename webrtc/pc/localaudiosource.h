#ifndef WEBRTC_PC_LOCALAUDIOSOURCE_H_
#define WEBRTC_PC_LOCALAUDIOSOURCE_H_

#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"
#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/notifier.h"
#include "webrtc/media/base/audiooptions.h"

namespace webrtc {

// The source of local audio tracks: the audio options the sender applies.
// Local audio reaches the engine through the audio device, not through
// this source, so it is always live and its sink and volume calls do
// nothing.
class LocalAudioSource : public Notifier<AudioSourceInterface> {
 public:
  // Options from the constraints; unset without.
  static rtc::scoped_refptr<LocalAudioSource> Create(
      const MediaConstraintsInterface* constraints);
  // A copy of |options|; unset without.
  static rtc::scoped_refptr<LocalAudioSource> Create(
      const cricket::AudioOptions* options);

  SourceState state() const override { return kLive; }
  bool remote() const override { return false; }
  void SetVolume(double /* volume */) override {}
  void RegisterAudioObserver(AudioObserver* /* observer */) override {}
  void UnregisterAudioObserver(AudioObserver* /* observer */) override {}
  void AddSink(AudioTrackSink* /* sink */) override {}
  void RemoveSink(AudioTrackSink* /* sink */) override {}

  const cricket::AudioOptions& options() const { return options_; }

 protected:
  LocalAudioSource() = default;
  ~LocalAudioSource() override = default;

 private:
  cricket::AudioOptions options_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_LOCALAUDIOSOURCE_H_
