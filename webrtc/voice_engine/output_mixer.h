#ifndef WEBRTC_VOICE_ENGINE_OUTPUT_MIXER_H_
#define WEBRTC_VOICE_ENGINE_OUTPUT_MIXER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"
#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/voice_engine/file_recorder.h"
#include "webrtc/voice_engine/voice_statistics.h"

namespace webrtc {

// The voice engine's playout stage: every 10 ms the conference mixer mixes
// the playing channels into the mixed frame, which then feeds the echo
// canceller's reverse stream, is recorded when playout recording is on, and
// is converted to the device's rate and channels and scaled by the playout
// volume. The playout calls run on the device's playout thread in the order
// MixActiveChannels, DoOperationsOnCombinedSignal, GetMixedAudio; recording
// starts and stops come from the engine's API under the file lock.
class OutputMixer : public AudioMixerOutputReceiver, public FileCallback {
 public:
  // A mixer over a new conference mixer; none when that cannot be made.
  static std::unique_ptr<OutputMixer> Create(uint32_t instance_id);
  // The same over the given conference mixer (for tests).
  OutputMixer(uint32_t instance_id, std::unique_ptr<AudioConferenceMixer> mixer);
  ~OutputMixer() override;
  OutputMixer(const OutputMixer&) = delete;
  OutputMixer& operator=(const OutputMixer&) = delete;

  int32_t SetEngineInformation(VoiceStatistics* engine_statistics);
  int32_t SetAudioProcessingModule(AudioProcessing* audio_processing_module);

  // The conference mixer's answers: channels start and stop playing.
  int32_t SetMixabilityStatus(MixerParticipant* participant, bool mixable);
  int32_t SetAnonymousMixabilityStatus(MixerParticipant* participant, bool mixable);

  // One mixing pass; the conference mixer calls NewMixedAudio. 0.
  int32_t MixActiveChannels();
  // Feeds the mixed frame to the audio processing module when asked. 0.
  int32_t DoOperationsOnCombinedSignal(bool feed_data_to_apm);
  // The mixed frame at the device's rate and channels, volume applied. 0.
  int GetMixedAudio(int sample_rate_hz, size_t num_channels, AudioFrame* frame);

  // 0 (also when already recording: the first recorder stays), or -1 with
  // the engine's last error set.
  int StartRecordingPlayout(const char* file_name, const CodecInst* codec_inst);
  int StartRecordingPlayout(OutStream* stream, const CodecInst* codec_inst);
  int StopRecordingPlayout();

  // Percent 0..400; 100 and values outside leave the playout unscaled.
  void SetPlayoutVolumePercent(int percent) { playout_volume_percent_ = percent; }

  // The playout taps on the conference mixer; a null observer is fatal.
  int RegistDataOberver(int type, AudioDeviceDataObserver* observer);
  int UnRegistDataOberver(int type);

  void NewMixedAudio(int32_t id, const AudioFrame& general_audio_frame,
                     const AudioFrame** unique_audio_frames, uint32_t size) override;

  void PlayNotification(int32_t id, uint32_t duration_ms) override;
  void RecordNotification(int32_t id, uint32_t duration_ms) override;
  void PlayFileEnded(int32_t id) override;
  void RecordFileEnded(int32_t id) override;

 private:
  int StartRecording(const char* file_name, OutStream* stream, const CodecInst* codec_inst);
  int32_t TraceId() const { return static_cast<int32_t>((instance_id_ << 16) + 99); }

  const uint32_t instance_id_;
  rtc::CriticalSection file_lock_;
  std::unique_ptr<AudioConferenceMixer> mixer_;
  VoiceStatistics* engine_statistics_ = nullptr;
  AudioProcessing* audio_processing_ = nullptr;
  // Written and read on the playout thread only.
  AudioFrame mixed_frame_;
  ChannelPushResampler resampler_;
  int mixing_frequency_hz_ = 8000;
  std::atomic<int> playout_volume_percent_{-1};
  std::unique_ptr<FileRecorder> output_file_recorder_ RTC_GUARDED_BY(file_lock_);
  bool output_file_recording_ RTC_GUARDED_BY(file_lock_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_OUTPUT_MIXER_H_
