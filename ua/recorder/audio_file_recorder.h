#ifndef UA_RECORDER_AUDIO_FILE_RECORDER_H_
#define UA_RECORDER_AUDIO_FILE_RECORDER_H_

#include <stdint.h>
#include <stdio.h>

#include <condition_variable>
#include <memory>
#include <thread>

#include "ua/api/sdk_impl/modules/sdk_recorders.h"
#include "ua/audio_file/audio_codec_types.h"
#include "ua/recorder/audio_tap_recorder.h"
#include "ua/recorder/encoded_audio_sink.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class AudioDeviceCtl;
class AudioEncoderFactory;
class FFAudioEncoder;

// Records a call's audio into one file: the inner capture tap and the inner
// render tap are summed into one mono 16-bit stream, written as WAV or, for
// kAudioCodecAac, as AAC in ADTS framing. The taps only copy into their
// rings; a file thread of the recorder mixes, encodes and writes. One
// recorder serves one recording. Start, stop and destruction come from one
// caller thread at a time.
class AudioFileRecorder : public SdkAudioFileRecorder, public EncodedAudioSink {
 public:
  // The taps register with `device` (the process's when null); `capture_flag`
  // is the device's external-PCM-recording switch. Quality 0..2 selects the
  // AAC bitrate.
  AudioFileRecorder(int32_t codec_type, int32_t sample_rate, int32_t quality, bool capture_flag,
                    bool render_flag, AudioDeviceCtl* device = nullptr);
  ~AudioFileRecorder() override;
  AudioFileRecorder(const AudioFileRecorder&) = delete;
  AudioFileRecorder& operator=(const AudioFileRecorder&) = delete;

  // 0 when the file was created and recording runs; -1 for a null path, a
  // file that cannot be created, a rate the taps refuse, or while recording.
  int32_t StartAudioRecording(const char* path) override;
  // 0 after stopping (the WAV header updated, the file closed); -1 when idle.
  int32_t StopAudioRecording() override;

  // EncodedAudioSink: writes one ADTS frame; 0.
  int OnEncodedAudio(const uint8_t* data, size_t length, int64_t pts) override;

  int32_t chunk_size() const { return chunk_size_; }
  int32_t bitrate() const { return bitrate_; }
  int32_t quality_level() const { return quality_level_; }
  // The tap of kind 256 or 257 (for feeding in tests).
  AudioTapRecorder* capture_tap() { return capture_tap_.get(); }
  AudioTapRecorder* render_tap() { return render_tap_.get(); }

  // Test seam: counts `bytes` as already written, to reach the WAV limit.
  void StartByteCountAtForTesting(uint64_t bytes);

 private:
  static constexpr size_t kBufferBytes = 4096;

  void FileThreadMain();
  // Mixes one chunk of each ring into mix_; false while a ring holds some
  // but fewer than `threshold` bytes, or both are empty.
  bool TakeChunk(int32_t threshold);
  void WriteWavChunk();
  void WriteLocked(const void* data, size_t length) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void WriteWavHeaderLocked(uint64_t data_bytes) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const int32_t codec_type_;
  const int32_t sample_rate_;
  int32_t chunk_size_;
  int32_t bitrate_ = 64000;
  int32_t quality_level_ = 1;
  // Whether both taps accepted the rate; a refused rate records nothing.
  bool rate_accepted_ = false;
  // Used by the file thread only.
  std::unique_ptr<uint8_t[]> capture_chunk_;
  std::unique_ptr<uint8_t[]> render_chunk_;
  std::unique_ptr<uint8_t[]> mix_;
  std::unique_ptr<AudioTapRecorder> capture_tap_;
  std::unique_ptr<AudioTapRecorder> render_tap_;
  std::unique_ptr<AudioEncoderFactory> encoder_factory_;
  FFAudioEncoder* encoder_ = nullptr;

  rtc::Mutex mutex_;
  std::condition_variable_any wakeup_;
  bool recording_ RTC_GUARDED_BY(mutex_) = false;
  FILE* file_ RTC_GUARDED_BY(mutex_) = nullptr;
  uint64_t bytes_written_ RTC_GUARDED_BY(mutex_) = 0;
  uint64_t write_count_ RTC_GUARDED_BY(mutex_) = 0;
  bool header_written_ RTC_GUARDED_BY(mutex_) = false;
  bool limit_reached_ RTC_GUARDED_BY(mutex_) = false;
  int32_t frequency_index_ RTC_GUARDED_BY(mutex_) = -1;
  std::thread file_thread_;
};

#endif  // UA_RECORDER_AUDIO_FILE_RECORDER_H_
