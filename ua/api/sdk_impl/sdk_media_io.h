#ifndef UA_API_SDK_IMPL_SDK_MEDIA_IO_H_
#define UA_API_SDK_IMPL_SDK_MEDIA_IO_H_

// The SDK core's media entry and exit points that the service-side engine
// uses: the external video inputs, the external PCM streams, the raw video and
// audio data observers and the watermark configuration. The video pipeline,
// the audio device and the watermark blender that sit behind them come with
// the media stack. The external video inputs are the device manager's.

#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/media_input_stream_manager.h"
#include "ua/api/sdk_impl/media_output_stream_manager.h"
#include "ua/device_manager/device_manager.h"
#include "ua/video_process/video_frame_sample.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_video_effect_ctl.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Output format asked of an audio data tap.
struct AudioDataConfig {
  int32_t sample_rate = 44100;
  int32_t channels = 1;
  int32_t bits = 16;
};

// Audio data taps: one volume entry per source (its SSRC), volume 0..255.
struct AudioVolumeInfo {
  uint32_t id = 0;
  int32_t volume = 0;
  int32_t speech_counter = 0;
  int32_t remaining_reports = 0;
};

// The application's audio observer, called by a tap every 10 ms.
class AudioObserver {
 public:
  virtual void OnAudioData(int type, const int16_t* samples, int64_t samples_per_channel,
                           int64_t bytes_per_sample, int64_t channels, int64_t sample_rate,
                           int32_t extra) = 0;
  // The volume tap's report (type 3) of every source; an observer that does
  // not register for volumes keeps this empty body.
  virtual void OnAudioVolume(int /*type*/, const std::vector<AudioVolumeInfo>& /*volumes*/) {}

 protected:
  ~AudioObserver() = default;
};



// What the SDK core holds of the above: the PCM stream managers and the raw
// video observer registered with it (the audio observers sit on the audio
// taps; the external video inputs are the source manager's). Thread-safe.
class SdkMediaIo {
 public:
  // The source manager's external input of the type, null when none (for tests).
  VideoDataInputProxy* video_input(int source_type);
  // The stream manager, made over the provider's external PCM engine on
  // first request; `release` is what its Release calls.
  MediaInputStreamManager* InputStreams(std::function<void()> release);
  MediaOutputStreamManager* OutputStreams(std::function<void()> release);
  // Drops the manager, which destroys it.
  void ReleaseInputStreams();
  void ReleaseOutputStreams();

  void SetVideoDataObserver(VideoDataObserver* observer);
  VideoDataObserver* video_data_observer();

 private:
  rtc::Mutex mutex_;
  std::unique_ptr<MediaInputStreamManager> input_streams_ RTC_GUARDED_BY(mutex_);
  std::unique_ptr<MediaOutputStreamManager> output_streams_ RTC_GUARDED_BY(mutex_);
  VideoDataObserver* video_data_observer_ RTC_GUARDED_BY(mutex_) = nullptr;
};

#endif  // UA_API_SDK_IMPL_SDK_MEDIA_IO_H_
