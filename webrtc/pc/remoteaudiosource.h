#ifndef WEBRTC_PC_REMOTEAUDIOSOURCE_H_
#define WEBRTC_PC_REMOTEAUDIOSOURCE_H_

#include <stdint.h>

#include <list>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/notifier.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
class VoiceChannel;
}  // namespace cricket

namespace webrtc {

// The source of a remote audio track: the decoded audio of one SSRC of a
// voice channel, handed to the sinks its tracks register. Live from
// creation; ended once the channel lets go of it, after which sinks are
// refused.
class RemoteAudioSource : public Notifier<AudioSourceInterface> {
 public:
  // Hands the channel (when given) a sink for |ssrc| that feeds this
  // source; runs on the worker thread and waits.
  static rtc::scoped_refptr<RemoteAudioSource> Create(
      uint32_t ssrc, cricket::VoiceChannel* channel);

  SourceState state() const override { return state_; }
  bool remote() const override { return true; }
  // Tells every audio observer.
  void SetVolume(double volume) override;
  void RegisterAudioObserver(AudioObserver* observer) override;
  void UnregisterAudioObserver(AudioObserver* observer) override;
  // Refused unless live.
  void AddSink(AudioTrackSink* sink) override;
  // Removes every entry of |sink|; may be called from inside a sink's
  // OnData.
  void RemoveSink(AudioTrackSink* sink) override;

 protected:
  RemoteAudioSource();
  ~RemoteAudioSource() override = default;

 private:
  class AudioDataAdapter;

  // The decoded audio of the channel, on the engine's receive thread.
  void OnData(const int16_t* samples, size_t samples_per_channel,
              int sample_rate, size_t channels);
  // On the main thread, once the channel dropped the adapter.
  void OnAudioChannelGone();

  rtc::Thread* const main_thread_;
  SourceState state_ = kLive;
  std::list<AudioObserver*> audio_observers_;
  rtc::CriticalSection sink_lock_;
  std::list<AudioTrackSink*> sinks_ RTC_GUARDED_BY(sink_lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_PC_REMOTEAUDIOSOURCE_H_
