#include "webrtc/pc/remoteaudiosource.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "webrtc/media/base/mediachannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

// The sink the voice channel owns for one SSRC. Its destruction means that
// the channel let go of the source.
class RemoteAudioSource::AudioDataAdapter : public AudioSinkInterface {
 public:
  explicit AudioDataAdapter(RemoteAudioSource* source) : source_(source) {}
  ~AudioDataAdapter() override {
    rtc::scoped_refptr<RemoteAudioSource> source = source_;
    source_->main_thread_->PostTask(
        RTC_FROM_HERE_WITH_FUNCTION("OnAudioChannelGone"),
        [source] { source->OnAudioChannelGone(); });
  }

  void OnData(const int16_t* samples, size_t samples_per_channel,
              int sample_rate, size_t channels,
              uint32_t /* timestamp */) override {
    source_->OnData(samples, samples_per_channel, sample_rate, channels);
  }

 private:
  const rtc::scoped_refptr<RemoteAudioSource> source_;
};

rtc::scoped_refptr<RemoteAudioSource> RemoteAudioSource::Create(
    uint32_t ssrc, cricket::VoiceChannel* channel) {
  rtc::scoped_refptr<RemoteAudioSource> source(
      new rtc::RefCountedObject<RemoteAudioSource>());
  if (channel) {
    channel->SetRawAudioSink(ssrc,
                             std::make_unique<AudioDataAdapter>(source.get()));
  }
  return source;
}

RemoteAudioSource::RemoteAudioSource() : main_thread_(rtc::Thread::Current()) {}

void RemoteAudioSource::SetVolume(double volume) {
  std::list<AudioObserver*> observers = audio_observers_;
  for (AudioObserver* observer : observers)
    observer->OnSetVolume(volume);
}

void RemoteAudioSource::RegisterAudioObserver(AudioObserver* observer) {
  audio_observers_.push_back(observer);
}

void RemoteAudioSource::UnregisterAudioObserver(AudioObserver* observer) {
  audio_observers_.remove(observer);
}

void RemoteAudioSource::AddSink(AudioTrackSink* sink) {
  if (state_ != kLive) {
    RTC_LOG(LS_ERROR) << "Can't register sink as the source isn't live.";
    return;
  }
  rtc::CritScope lock(&sink_lock_);
  sinks_.push_back(sink);
}

void RemoteAudioSource::RemoveSink(AudioTrackSink* sink) {
  rtc::CritScope lock(&sink_lock_);
  sinks_.remove(sink);
}

void RemoteAudioSource::OnData(const int16_t* samples,
                               size_t samples_per_channel, int sample_rate,
                               size_t channels) {
  rtc::CritScope lock(&sink_lock_);
  // A sink may remove itself or others from inside its OnData (the lock is
  // recursive): walk a copy, and skip what is no longer listed, so that the
  // walk never steps on an erased entry nor calls a removed sink.
  const std::vector<AudioTrackSink*> snapshot(sinks_.begin(), sinks_.end());
  for (AudioTrackSink* sink : snapshot) {
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
      continue;
    sink->OnData(samples, 16, sample_rate, channels, samples_per_channel);
  }
}

void RemoteAudioSource::OnAudioChannelGone() {
  {
    rtc::CritScope lock(&sink_lock_);
    sinks_.clear();
  }
  state_ = kEnded;
  FireOnChanged();
}

}  // namespace webrtc
