#ifndef WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_CONFERENCE_MIXER_H_
#define WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_CONFERENCE_MIXER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_device/include/audio_device_data_observer.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

// Whether a participant was mixed in the previous cycle; owned by the
// participant, written by the mixer.
class MixHistory {
 public:
  bool IsMixed() const { return is_mixed_; }
  void SetIsMixed(bool mixed) { is_mixed_ = mixed; }
  void ResetMixedStatus() { is_mixed_ = false; }

 private:
  bool is_mixed_ = false;
};

// A source of 10 ms frames for the conference mixer (a voice channel, or a
// file played locally).
class MixerParticipant {
 public:
  enum AudioFrameInfo { kNormal = 0, kMuted = 1, kError = 2 };

  // -1 on failure. A participant that keeps the default
  // GetAudioFrameWithMuted must override this; the default is a fatal error.
  virtual int32_t GetAudioFrame(int32_t id, AudioFrame* audio_frame);
  // The frame at audio_frame->sample_rate_hz_; kError when GetAudioFrame failed.
  virtual AudioFrameInfo GetAudioFrameWithMuted(int32_t id, AudioFrame* audio_frame);
  // The rate the participant needs to be mixed at, in Hz.
  virtual int32_t NeededFrequency(int32_t id) const = 0;

  MixHistory* mix_history() const { return mix_history_.get(); }

 protected:
  MixerParticipant();
  virtual ~MixerParticipant();

 private:
  std::unique_ptr<MixHistory> mix_history_;
};

// Receives each mixed frame on the mixing thread.
class AudioMixerOutputReceiver {
 public:
  virtual void NewMixedAudio(int32_t id, const AudioFrame& general_audio_frame,
                             const AudioFrame** unique_audio_frames, uint32_t size) = 0;

 protected:
  virtual ~AudioMixerOutputReceiver() = default;
};

// The playout tap kind of the mixer that sees the mix before anonymous and
// fading frames, limiting and muting.
constexpr int kMixerInnerPlayoutObserver = 258;

// Mixes up to three participants (chosen by voice activity and energy, with
// fades as they enter or leave the choice) and every anonymous participant
// into one frame per 10 ms cycle.
class AudioConferenceMixer : public Module {
 public:
  enum { kMaximumAmountOfMixedParticipants = 3 };
  enum Frequency {
    kNbInHz = 8000,
    kWbInHz = 16000,
    kSwbInHz = 32000,
    kFbInHz = 48000,
    kLowestPossible = -1,
    kDefaultFrequency = kWbInHz
  };

  // A new mixer whose traces carry `id`; none when its limiter or pool
  // cannot be made.
  static std::unique_ptr<AudioConferenceMixer> Create(int id);
  virtual ~AudioConferenceMixer() = default;

  // 0, or -1 when a receiver is already set.
  virtual int32_t RegisterMixedStreamReceiver(AudioMixerOutputReceiver* receiver) = 0;
  // 0, or -1 when none is set.
  virtual int32_t UnRegisterMixedStreamReceiver() = 0;
  // 0, or -1 when the participant already is in the asked state.
  virtual int32_t SetMixable(MixerParticipant* participant, bool mixable) = 0;
  virtual bool IsMixable(const MixerParticipant& participant) const = 0;
  // 0, or -1 when a participant must be mixable before it becomes anonymous.
  virtual int32_t SetAnonymous(MixerParticipant* participant, bool anonymous) = 0;
  virtual bool IsAnonymous(const MixerParticipant& participant) const = 0;
  // 0 for 8000, 12000, 16000, 24000, 32000 Hz or kLowestPossible; -1 otherwise.
  virtual int32_t SetMinimumMixingFrequency(Frequency frequency) = 0;
  // 0 when the requested state changed, 1 when it already held.
  virtual int32_t SetMixedAudioMute(bool mute) = 0;
  // 0 for the kinds SUB_OBSERVER, VOLUME_DATA_OBSERVER and
  // kMixerInnerPlayoutObserver, -1 for others. A null observer is fatal.
  virtual int32_t RegistDataOberver(int type, AudioDeviceDataObserver* observer) = 0;
  virtual int32_t UnRegistDataOberver(int type) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_CONFERENCE_MIXER_H_
