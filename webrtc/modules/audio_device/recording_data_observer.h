#ifndef WEBRTC_MODULES_AUDIO_DEVICE_RECORDING_DATA_OBSERVER_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_RECORDING_DATA_OBSERVER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/modules/audio_device/include/audio_device_data_observer.h"
#include "webrtc/rtc_base/mutex.h"

namespace webrtc {

// A tap for the audio device's tests: keeps every call it receives. Calls
// from several taps can share one log, so their order shows.
class RecordingDataObserver : public AudioDeviceDataObserver {
 public:
  struct Call {
    std::string tap;
    std::vector<int16_t> samples;
    size_t samples_per_channel;
    size_t bytes_per_sample;
    size_t channels;
    uint32_t sample_rate;
    int level;
    uint32_t ssrc;
    bool speech;
  };
  // Every observer writing to one log.
  struct Log {
    rtc::Mutex mutex;
    std::vector<Call> calls RTC_GUARDED_BY(mutex);
    std::vector<Call> Calls() {
      rtc::MutexLock hold(&mutex);
      return calls;
    }
    size_t Count(const std::string& tap) {
      rtc::MutexLock hold(&mutex);
      size_t count = 0;
      for (const Call& call : calls) count += call.tap == tap;
      return count;
    }
  };

  RecordingDataObserver(const std::string& tap, Log* log) : tap_(tap), log_(log) {}

  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {
    Add({tap_ + ".capture", {}, 0, 0, 0, 0, 0, 0, false});
  }
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t bytes_per_sample,
                    size_t channels, uint32_t sample_rate) override {
    Add({tap_,
         std::vector<int16_t>(samples, samples + samples_per_channel * channels),
         samples_per_channel,
         bytes_per_sample,
         channels,
         sample_rate,
         0,
         0,
         false});
  }
  void OnVolumeData(int level, uint32_t ssrc, bool speech) override {
    Add({tap_, {}, 0, 0, 0, 0, level, ssrc, speech});
  }

 private:
  void Add(Call call) {
    rtc::MutexLock hold(&log_->mutex);
    log_->calls.push_back(std::move(call));
  }

  const std::string tap_;
  Log* const log_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_RECORDING_DATA_OBSERVER_H_
