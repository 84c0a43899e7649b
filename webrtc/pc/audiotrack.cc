/*
 * Keeps a track's state in step with its audio source by observing it, and hands sinks straight on
 * to that source.
 */
#include "webrtc/pc/audiotrack.h"

#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

rtc::scoped_refptr<AudioTrack> AudioTrack::Create(
    const std::string& id, AudioSourceInterface* source) {
  return new rtc::RefCountedObject<AudioTrack>(id, source);
}

AudioTrack::AudioTrack(const std::string& id, AudioSourceInterface* source)
    : MediaStreamTrack<AudioTrackInterface>(id), source_(source) {
  if (source_) {
    source_->RegisterObserver(this);
    // Takes over the state the source already has, rather than waiting for its next change.
    OnChanged();
  }
}

AudioTrack::~AudioTrack() {
  set_state(kEnded);
  if (source_)
    source_->UnregisterObserver(this);
}

void AudioTrack::AddSink(AudioTrackSink* sink) {
  if (source_)
    source_->AddSink(sink);
}

void AudioTrack::RemoveSink(AudioTrackSink* sink) {
  if (source_)
    source_->RemoveSink(sink);
}

// Reads source_ unchecked: the constructor calls this, and registers for it, only when there is a
// source.
void AudioTrack::OnChanged() {
  set_state(source_->state() == MediaSourceInterface::kEnded ? kEnded
                                                             : kLive);
}

}  // namespace webrtc
