#ifndef UA_RECORDER_FF_AUDIO_ENCODER_H_
#define UA_RECORDER_FF_AUDIO_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

#include "ua/audio_file/audio_codec_types.h"
#include "ua/recorder/encoded_audio_sink.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

struct AVCodecContext;
struct AVFrame;
struct SwrContext;

// Encodes 16-bit PCM chunks of one AAC frame (1024 samples per channel)
// into raw AAC frames with FFmpeg's AAC encoder and hands each frame to the
// registered sink from inside Encode. Every operation runs under one mutex,
// so a caller of Encode must not hold a lock the sink takes.
class FFAudioEncoder {
 public:
  FFAudioEncoder() = default;
  virtual ~FFAudioEncoder();
  FFAudioEncoder(const FFAudioEncoder&) = delete;
  FFAudioEncoder& operator=(const FFAudioEncoder&) = delete;

  // 0; -1 for a codec other than kAudioCodecAac (no line) or when FFmpeg
  // fails to set the encoder up.
  virtual int32_t Init(const AudioEncoderConfig& config);
  // 0 after handing the chunk to the codec (frames go to the sink); -1 for a
  // length other than one frame of input or when Init did not succeed; the
  // negative FFmpeg error of a failed filter set-up.
  virtual int32_t Encode(const uint8_t* pcm, size_t length, const AudioPcmFormat& format,
                         int64_t timestamp);
  // 0; -1 for null (the earlier sink kept).
  virtual int32_t RegisterEncodedCallback(EncodedAudioSink* sink);
  virtual int32_t DeregisterEncodedCallback();
  // 0; releases what Init made.
  virtual int32_t Uninit();

 private:
  // 0, or -1 with the resampler freed.
  int ResamplerInitLocked(int in_channels, int in_rate) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UninitLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Passes every packet the codec has ready through the filter to the sink.
  void DrainLocked(struct AVBSFContext* filter) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  rtc::Mutex mutex_;
  AVCodecContext* context_ RTC_GUARDED_BY(mutex_) = nullptr;
  AVFrame* frame_ RTC_GUARDED_BY(mutex_) = nullptr;
  SwrContext* resampler_ RTC_GUARDED_BY(mutex_) = nullptr;
  // Whether context, frame and resampler are all ready.
  bool ready_ RTC_GUARDED_BY(mutex_) = false;
  EncodedAudioSink* sink_ RTC_GUARDED_BY(mutex_) = nullptr;
};

#endif  // UA_RECORDER_FF_AUDIO_ENCODER_H_
