#ifndef WEBRTC_PC_AUDIOTRACK_H_
#define WEBRTC_PC_AUDIOTRACK_H_

#include <string>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/pc/mediastreamtrack.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

// A local or remote audio track over an audio source; ended while its
// source is. Signalling thread.
class AudioTrack : public MediaStreamTrack<AudioTrackInterface>,
                   public ChangeObserver {
 public:
  // Over |source| (may be null); a track made on an ended source starts
  // ended.
  static rtc::scoped_refptr<AudioTrack> Create(const std::string& id,
                                               AudioSourceInterface* source);

  std::string kind() const override { return kAudioKind; }
  AudioSourceInterface* GetSource() const override { return source_.get(); }
  // Passed on to the source; nothing without one.
  void AddSink(AudioTrackSink* sink) override;
  void RemoveSink(AudioTrackSink* sink) override;
  // No level is measured here.
  bool GetSignalLevel(int* /* level */) override { return false; }
  rtc::scoped_refptr<AudioProcessorInterface> GetAudioProcessor() override {
    return nullptr;
  }

 protected:
  AudioTrack(const std::string& id, AudioSourceInterface* source);
  // Ends the track (telling its observers) and lets go of the source.
  ~AudioTrack() override;

 private:
  // The source's state changed.
  void OnChanged() override;

  const rtc::scoped_refptr<AudioSourceInterface> source_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_AUDIOTRACK_H_
