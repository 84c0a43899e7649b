#ifndef WEBRTC_MODULES_AUDIO_DEVICE_SCRIPTED_AUDIO_TRANSPORT_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_SCRIPTED_AUDIO_TRANSPORT_H_

#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_device/include/audio_transport.h"
#include "webrtc/rtc_base/mutex.h"

namespace webrtc {

// A voice engine stand-in for the audio device's tests: it counts the
// captured blocks it receives, fills playout blocks from a script, and hands
// out the frames the capture taps show. The frames are set before media
// starts; the counters may be read while the pumps run.
class ScriptedAudioTransport : public AudioTransport {
 public:
  // The frame both capture taps are given (as the voice engine does), or
  // null. Its samples are set by the test.
  AudioFrame* tap_frame = nullptr;
  // Fills each playout block (samples per channel x channels); zeros when unset.
  std::function<void(int16_t* samples, size_t count)> playout_source;
  int32_t record_result = 0;
  int32_t playout_result = 0;

  std::atomic<int> recorded_blocks{0};
  std::atomic<int> played_blocks{0};
  std::atomic<int> external_pcm_calls{0};
  std::atomic<bool> external_pcm{false};

  // The format of the last captured block.
  std::atomic<size_t> recorded_samples_per_channel{0};
  std::atomic<uint32_t> recorded_rate{0};
  std::atomic<size_t> recorded_channels{0};
  // Each call's name, in order ("record", "play").
  std::vector<std::string> calls() const {
    rtc::MutexLock hold(&mutex_);
    return calls_;
  }

  int32_t RecordedDataIsAvailable(const void*, size_t samples_per_channel, size_t,
                                  size_t num_channels, uint32_t samples_per_sec, uint32_t,
                                  int32_t, uint32_t, bool, uint32_t& new_mic_level) override {
    recorded_samples_per_channel = samples_per_channel;
    recorded_rate = samples_per_sec;
    recorded_channels = num_channels;
    new_mic_level = 0;
    ++recorded_blocks;
    Note("record");
    return record_result;
  }
  AudioFrame* GetPublishAudioFrame() override { return tap_frame; }
  AudioFrame* GetCaptureTapAudioFrame() override { return tap_frame; }
  void SetExternalPcmRecording(bool enable) override {
    external_pcm = enable;
    ++external_pcm_calls;
  }
  // Keeps what each pushed block was: its channel, format and first sample.
  struct PushedBlock {
    int voe_channel;
    int bits_per_sample;
    int sample_rate;
    size_t channels;
    size_t frames;
    int16_t first_sample;
  };
  std::vector<PushedBlock> pushed() const {
    rtc::MutexLock hold(&mutex_);
    return pushed_;
  }
  void PushCaptureData(int voe_channel, const void* audio_data, int bits_per_sample,
                       int sample_rate, size_t number_of_channels,
                       size_t number_of_frames) override {
    rtc::MutexLock hold(&mutex_);
    pushed_.push_back({voe_channel, bits_per_sample, sample_rate, number_of_channels,
                       number_of_frames, *static_cast<const int16_t*>(audio_data)});
  }
  int32_t NeedMorePlayData(size_t samples_per_channel, size_t, size_t num_channels, uint32_t,
                           void* audio_samples, size_t& samples_written, int64_t*,
                           int64_t*) override {
    int16_t* samples = static_cast<int16_t*>(audio_samples);
    const size_t count = samples_per_channel * num_channels;
    if (playout_source) {
      playout_source(samples, count);
    } else {
      memset(samples, 0, count * sizeof(int16_t));
    }
    samples_written = samples_per_channel;
    ++played_blocks;
    Note("play");
    return playout_result;
  }

 private:
  void Note(const char* call) {
    rtc::MutexLock hold(&mutex_);
    if (calls_.size() < 64) calls_.push_back(call);
  }

  mutable rtc::Mutex mutex_;
  std::vector<std::string> calls_ RTC_GUARDED_BY(mutex_);
  std::vector<PushedBlock> pushed_ RTC_GUARDED_BY(mutex_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_SCRIPTED_AUDIO_TRANSPORT_H_
