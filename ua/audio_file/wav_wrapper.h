#ifndef UA_AUDIO_FILE_WAV_WRAPPER_H_
#define UA_AUDIO_FILE_WAV_WRAPPER_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/audio_file/audio_codec_types.h"
#include "webrtc/modules/media_file/media_file_utility.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

// Reads a WAV file for the audio accompaniment: its format and its samples
// in blocks, with pause, resume and rewind. The file's header is untrusted:
// reads never pass the data chunk or the caller's buffer. Pause and Resume
// may come from another thread than Read.
class WavWrapper {
 public:
  WavWrapper();
  virtual ~WavWrapper();
  WavWrapper(const WavWrapper&) = delete;
  WavWrapper& operator=(const WavWrapper&) = delete;

  // 0; 4 for a null or empty name, 3 when the file cannot be opened, 1 when
  // it is not a WAV file that can be read (the file is closed again).
  virtual int32_t Open(const char* file_name);
  virtual int32_t Start() { return 0; }
  // {channels, bits per sample, sample rate} and kAudioCodecPcm; 0.
  virtual int32_t GetFormat(AudioPcmFormat* format, int32_t* codec);
  virtual int32_t Stop() { return 0; }
  virtual int32_t Pause();
  virtual int32_t Resume();
  // -1 when the file cannot be rewound, else the header parse result (0, -1).
  virtual int32_t Rewind();
  // -1 while paused (the buffer untouched) or when fewer than `length` data
  // bytes remain; else `length` bytes of samples, with the format's channels
  // and rate filled in.
  virtual int32_t Read(void* buffer, int32_t length, AudioPcmFormat* format);
  virtual int32_t Close();

 private:
  static constexpr int64_t kSizeLogIntervalMs = 5000;

  rtc::Mutex mutex_;
  std::unique_ptr<webrtc::ModuleFileUtility> utility_ RTC_GUARDED_BY(mutex_);
  std::unique_ptr<webrtc::FileWrapper> file_ RTC_GUARDED_BY(mutex_);
  std::string file_name_ RTC_GUARDED_BY(mutex_);
  int16_t channels_ RTC_GUARDED_BY(mutex_) = 0;
  int16_t bits_per_sample_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t sample_rate_ RTC_GUARDED_BY(mutex_) = 0;
  bool paused_ RTC_GUARDED_BY(mutex_) = false;
  // -1 before the first read.
  int64_t last_size_log_ms_ RTC_GUARDED_BY(mutex_) = -1;
};

#endif  // UA_AUDIO_FILE_WAV_WRAPPER_H_
