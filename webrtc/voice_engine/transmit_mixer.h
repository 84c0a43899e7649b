#ifndef WEBRTC_VOICE_ENGINE_TRANSMIT_MIXER_H_
#define WEBRTC_VOICE_ENGINE_TRANSMIT_MIXER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/media_file/media_file_defines.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/voice_engine/audio_level_meter.h"
#include "webrtc/voice_engine/file_player.h"
#include "webrtc/voice_engine/file_recorder.h"
#include "webrtc/voice_engine/capture_channel_list.h"
#include "webrtc/voice_engine/include/voice_engine_observer.h"
#include "webrtc/voice_engine/voice_statistics.h"

namespace webrtc {

struct SoundEffect;

// The voice engine's capture stage. Each captured 10 ms block passes
// PrepareDemux: it is converted to the rate and channels the sending
// channels need, cleaned by the audio processing module, run through the
// sound effects, swapped, scaled by the capture volume, muted when a
// channel's input is muted, recorded when microphone recording is on, mixed
// with or replaced by a file played as microphone (after the cleaning), and
// measured. A stream played as microphone that is the application's capture
// (its pushed PCM) is cleaned instead, once it has been mixed in. Media the
// application mixes in (files, sound effects) is added after the cleaning,
// from the processed-media source: the echo canceller would take a file that
// also plays locally for echo, and the noise suppressor steady tones for noise.
// DistributeToChannels then hands the block to every sending channel.
// PrepareDemux and DistributeToChannels run on the capture
// thread; the effect lock serialises the effects with their setters, the
// file lock the file players and recorders with their starts and stops.
class TransmitMixer : public FileCallback {
 public:
  static std::unique_ptr<TransmitMixer> Create(uint32_t instance_id);
  ~TransmitMixer() override;
  TransmitMixer(const TransmitMixer&) = delete;
  TransmitMixer& operator=(const TransmitMixer&) = delete;

  int32_t SetEngineInformation(ProcessThread* process_thread, VoiceStatistics* engine_statistics,
                               CaptureChannelList* channel_manager);
  int32_t SetAudioProcessingModule(AudioProcessing* audio_processing_module);
  // -1 with error 8088 when an observer is already set.
  int RegisterVoiceEngineObserver(VoiceEngineObserver* observer);

  int32_t PrepareDemux(const void* audio_samples, size_t samples_per_channel, size_t num_channels,
                       uint32_t samples_per_sec, uint16_t total_delay_ms, int32_t clock_drift,
                       uint16_t current_mic_level, bool key_pressed);
  void DistributeToChannels();
  int32_t StopSend();

  // The processed frame the channels encode.
  const AudioFrame& GetPublishAudioFrame() const { return audio_frame_; }
  // The frame for the inner capture tap: the microphone while a file
  // replaces it, else the processed frame.
  const AudioFrame& GetCaptureTapAudioFrame() const;

  int StartPlayingFileAsMicrophone(const char* file_name, bool loop, FileFormats format,
                                   int start_position, float volume_scaling, int stop_position,
                                   const CodecInst* codec_inst);
  int StartPlayingFileAsMicrophone(InStream* stream, FileFormats format, int start_position,
                                   float volume_scaling, int stop_position,
                                   const CodecInst* codec_inst);
  int StopPlayingFileAsMicrophone();
  int IsPlayingFileAsMicrophone() const;
  int SetMicFileVolume(float volume);
  int StartRecordingMicrophone(const char* file_name, const CodecInst* codec_inst);
  int StartRecordingMicrophone(OutStream* stream, const CodecInst* codec_inst);
  int StopRecordingMicrophone();
  bool IsRecordingMicrophone();
  void SetMixWithMicrophone(bool mix) { mix_file_with_microphone_ = mix; }
  // Percent 0..400; 100 and values outside leave the capture unscaled.
  void SetRecordingVolumePercent(int percent) { capture_volume_percent_ = percent; }
  int8_t MicrophoneLevel() const { return audio_level_.Level(); }
  int16_t AudioLevelFullRange() const { return audio_level_.LevelFullRange(); }
  uint32_t CaptureLevel() const { return captured_mic_level_; }
  void SetExternalPcmRecording(bool enable);
  // Marks the stream now played as microphone as the application's capture,
  // cleaned after it is mixed in; ignored when nothing plays, and cleared
  // when the stream stops or ends.
  void SetPlayedStreamIsCapture(bool capture);
  // The source of the media added after the cleaning: 10 ms of headerless
  // 16-bit PCM at `sample_rate` in its PcmChannels() layout per block; a
  // short read adds nothing. Null removes it. Not owned; set and removed
  // under the file lock, so it is not read after its removal returns.
  void SetProcessedMediaSource(InStream* source, int sample_rate);
  void SetChannelSwap(bool enable) { swap_stereo_channels_ = enable; }

  void SetAudioEffectReverbMode(int mode);
  void SetVoiceChangerPreMode(int mode);
  void SetPitchValue(double value);
  void SetAudioEffectReverbParamType(int type, float value);

  void PlayNotification(int32_t id, uint32_t duration_ms) override;
  void RecordNotification(int32_t id, uint32_t duration_ms) override;
  void PlayFileEnded(int32_t id) override;
  void RecordFileEnded(int32_t id) override;

 protected:
  explicit TransmitMixer(uint32_t instance_id);

 private:
  // The settings every effect handle gets, replayed onto a new handle.
  struct EffectSettings {
    int reverb_mode = 0;
    int voice_changer_mode = 0;
    double pitch = 1.0;
    std::map<int, float> reverb_params;
  };

  // What the audio processing module is told of each capture block.
  struct CaptureStreamState {
    uint16_t total_delay_ms;
    int32_t clock_drift;
    uint16_t mic_level;
    bool key_pressed;
  };

  void GetSendCodecInfo(int* max_sample_rate, size_t* max_channels) const;
  void ProcessAudio(const CaptureStreamState& state);
  int32_t MixOrReplaceAudioWithFile(int mixing_frequency);
  void AddProcessedMedia();
  void ProcessSoundEffects();
  void EnsureEffectHandlesLocked(uint32_t sample_rate, size_t channels)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(effect_lock_);
  void DestroyEffectHandlesLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(effect_lock_);
  void ApplySettingsLocked(SoundEffect* handle) RTC_EXCLUSIVE_LOCKS_REQUIRED(effect_lock_);
  // How long the block that the played stream gave last had waited in its
  // queues (0 for a named file or none).
  int PlayedStreamQueuedMs();
  int StartPlaying(const char* file_name, InStream* stream, bool loop, FileFormats format,
                   int start_position, float volume_scaling, int stop_position,
                   const CodecInst* codec_inst);
  int StartRecording(const char* file_name, OutStream* stream, const CodecInst* codec_inst);
  void SetLastError(int32_t code, TraceLevel level, const char* text) const;
  int32_t TraceId() const { return static_cast<int32_t>((instance_id_ << 16) + 99); }

  const uint32_t instance_id_;
  VoiceStatistics* engine_statistics_ = nullptr;
  CaptureChannelList* channel_manager_ = nullptr;
  ProcessThread* process_thread_ = nullptr;
  AudioProcessing* audio_processing_ = nullptr;
  VoiceEngineObserver* voice_engine_observer_ RTC_GUARDED_BY(callback_lock_) = nullptr;

  AudioFrame audio_frame_;
  AudioFrame tap_frame_;
  ChannelPushResampler resampler_;
  int16_t file_buffer_[1920];
  // 10 ms of 48 kHz stereo, the largest processed-media block.
  int16_t media_buffer_[960];
  AudioFrame media_frame_;
  ChannelPushResampler media_resampler_;
  int16_t left_[AudioFrame::kMaxDataSizeSamples / 2];
  int16_t right_[AudioFrame::kMaxDataSizeSamples / 2];

  rtc::CriticalSection file_lock_;
  rtc::CriticalSection callback_lock_;
  rtc::CriticalSection effect_lock_;
  std::unique_ptr<FilePlayer> file_player_ RTC_GUARDED_BY(file_lock_);
  std::unique_ptr<FileRecorder> file_recorder_ RTC_GUARDED_BY(file_lock_);
  std::unique_ptr<FileRecorder> file_call_recorder_ RTC_GUARDED_BY(file_lock_);
  InStream* media_source_ RTC_GUARDED_BY(file_lock_) = nullptr;
  // The stream the file player plays as microphone (null for a named file).
  InStream* played_stream_ RTC_GUARDED_BY(file_lock_) = nullptr;
  int media_rate_ RTC_GUARDED_BY(file_lock_) = 0;
  std::atomic<bool> file_playing_{false};
  std::atomic<bool> file_recording_{false};
  std::atomic<bool> file_call_recording_{false};
  // Set under the file lock; the capture thread reads it without: a file
  // start may hold that lock over its file's opening.
  std::atomic<bool> external_pcm_recording_{false};
  std::atomic<bool> played_stream_is_capture_{false};
  std::atomic<bool> mix_file_with_microphone_{false};
  bool first_mix_logged_ = false;
  AudioLevelMeter audio_level_;
  std::atomic<int> capture_volume_percent_{-1};
  std::atomic<bool> swap_stereo_channels_{false};
  bool stereo_codec_ = false;
  const uint32_t captured_mic_level_ = 0;

  // One handle per channel of the capture frame, all with the same settings.
  SoundEffect* effects_[2] RTC_GUARDED_BY(effect_lock_) = {nullptr, nullptr};
  size_t effect_channels_ RTC_GUARDED_BY(effect_lock_) = 0;
  uint32_t effect_sample_rate_ RTC_GUARDED_BY(effect_lock_) = 0;
  EffectSettings effect_settings_ RTC_GUARDED_BY(effect_lock_);
  bool voice_changer_on_ RTC_GUARDED_BY(effect_lock_) = false;
  bool reverb_on_ RTC_GUARDED_BY(effect_lock_) = false;
  bool pitch_on_ RTC_GUARDED_BY(effect_lock_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_TRANSMIT_MIXER_H_
