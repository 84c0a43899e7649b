#include "ua/api/sdk_impl/audio_data_observer.h"

#include <algorithm>
#include <chrono>

#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/test/avsync_verifier/avsync_verifier.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Mapped level by (16-bit level >> 7): a loudness curve that rises fast at
// low levels.
const uint8_t kLevelMap[256] = {
    0,   57,  76,  90,  100, 109, 117, 123, 129, 134, 139, 144, 148, 152, 155, 159,
    162, 165, 168, 170, 173, 175, 177, 180, 182, 184, 186, 187, 189, 191, 192, 194,
    196, 197, 198, 200, 201, 202, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213,
    214, 215, 216, 217, 218, 218, 219, 220, 221, 222, 222, 223, 224, 224, 225, 226,
    226, 227, 227, 228, 228, 229, 230, 230, 231, 231, 232, 232, 233, 233, 234, 234,
    234, 235, 235, 236, 236, 236, 237, 237, 238, 238, 238, 239, 239, 239, 240, 240,
    240, 241, 241, 241, 241, 242, 242, 242, 243, 243, 243, 243, 244, 244, 244, 244,
    245, 245, 245, 245, 245, 246, 246, 246, 246, 246, 247, 247, 247, 247, 247, 247,
    248, 248, 248, 248, 248, 248, 249, 249, 249, 249, 249, 249, 249, 250, 250, 250,
    250, 250, 250, 250, 250, 251, 251, 251, 251, 251, 251, 251, 251, 251, 252, 252,
    252, 252, 252, 252, 252, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 253,
    253, 253, 253, 253, 253, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254,
    254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,
    254, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

bool SupportedRate(int rate) {
  return rate == 8000 || rate == 11025 || rate == 16000 || rate == 22050 || rate == 32000 ||
         rate == 44100 || rate == 48000;
}

// Averages each interleaved frame of `channels` samples into one, rounded
// down: for two and four channels the same samples as the shared remix,
// which shifts the sum, and any other count the same way.
void DownmixToMono(const int16_t* samples, size_t frames, size_t channels, int16_t* mono) {
  const int32_t count = static_cast<int32_t>(channels);
  for (size_t i = 0; i < frames; ++i) {
    int32_t sum = 0;
    for (size_t c = 0; c < channels; ++c) sum += samples[i * channels + c];
    int32_t mean = sum / count;
    if (sum % count != 0 && sum < 0) --mean;
    mono[i] = static_cast<int16_t>(mean);
  }
}

}  // namespace

AudioDataObserver::AudioDataObserver(int type)
    : type_(type),
      downmix_(kBufferSamples),
      output_buffer_(kBufferSamples),
      tone_samples_(type == 1 ? kBufferSamples : 0),
      tone_mark_report_([](int32_t frequency, int64_t time_ms) {
        rtc::Thread* signalling = SharedData::Instance()->GetSignalingThread();
        if (!signalling) return;
        signalling->PostTask(RTC_FROM_HERE, [frequency, time_ms] {
          AvsyncVerifier::Instance().OnBaseFrequencyTracked(frequency, time_ms);
        });
      }) {}

void AudioDataObserver::SetToneMarkReportForTesting(ToneMarkReport report) {
  tone_mark_report_ = std::move(report);
}

AudioDataObserver::~AudioDataObserver() {
  UnRegistAudioObserver();
  UnRegistAudioVolumeObserver();
}

int AudioDataObserver::MapLevel(int level) {
  // A level outside 16 bits must not index past the table.
  const int index = std::max(0, std::min(255, level >> 7));
  return kLevelMap[index];
}

int AudioDataObserver::SetAudioConfig(const AudioDataConfig& config) {
  rtc::MutexLock hold(&mutex_);
  if (config.channels != 1 && config.channels != 2) return -1;
  if (!SupportedRate(config.sample_rate)) return -2;
  output_ = config;
  return 0;
}

int AudioDataObserver::RegistAudioObserver(AudioObserver* observer) {
  if (!observer) return -1;
  rtc::MutexLock hold(&mutex_);
  if (data_registered_) {
    SDK_LOG_CLASS(LS_WARNING, "AudioDataObserver") << "data_observer_ had been registered.";
    return -2;
  }
  data_registered_ = true;
  data_observer_.Set(observer);
  resampler_.InitializeIfNeeded(48000, output_.sample_rate, 1);
  SDK_LOG_CLASS(LS_INFO, "AudioDataObserver") << "RegistAudioObserver";
  return 0;
}

int AudioDataObserver::UnRegistAudioObserver() {
  SDK_LOG_CLASS(LS_INFO, "AudioDataObserver") << "UnRegistAudioObserver";
  {
    rtc::MutexLock hold(&mutex_);
    data_registered_ = false;
  }
  // Without the mutex: a running call may take it from inside the observer.
  data_observer_.Clear();
  return 0;
}

void AudioDataObserver::OnCaptureData(const int16_t* samples, size_t samples_per_channel,
                                      size_t bytes_per_sample, size_t channels,
                                      uint32_t sample_rate) {
  if (!samples || samples_per_channel == 0 || channels == 0) return;
  data_observer_.Call([&](AudioObserver* observer) {
    observer->OnAudioData(1, samples, static_cast<int64_t>(samples_per_channel),
                          static_cast<int64_t>(bytes_per_sample / channels),
                          static_cast<int64_t>(channels), sample_rate,
                          static_cast<int32_t>(sample_rate));
  });
}

void AudioDataObserver::OnRenderData(const int16_t* samples, size_t samples_per_channel,
                                     size_t bytes_per_sample, size_t channels,
                                     uint32_t sample_rate) {
  RTC_LOG(LS_VERBOSE) << "AudioData---num_samples:" << samples_per_channel
                      << ", bytes_per_sample=" << bytes_per_sample
                      << ", num_channels=" << channels << ",samples_per_sec=" << sample_rate
                      << ", type_ " << type_;
  if (samples_per_channel == 0 || !samples || channels == 0) return;
  if (type_ == 1 && webrtc::KivGlobalConfig::enable_avsync_verifier_)
    TrackToneMark(samples, samples_per_channel, channels, sample_rate);
  const int64_t per_channel_bytes = static_cast<int64_t>(bytes_per_sample / channels);
  const int16_t* block = samples;
  int64_t frames = static_cast<int64_t>(samples_per_channel);
  int64_t out_channels = static_cast<int64_t>(channels);
  int64_t out_rate = sample_rate;
  int32_t extra = static_cast<int32_t>(sample_rate);
  {
    rtc::MutexLock hold(&mutex_);
    if (!data_registered_) return;
    if (static_cast<int32_t>(channels) != output_.channels ||
        static_cast<int32_t>(sample_rate) != output_.sample_rate) {
      // The work buffers are fixed and the resampler takes 10 ms blocks only
      // (another length stops the process): other blocks are dropped.
      if (samples_per_channel > kBufferSamples || samples_per_channel != sample_rate / 100) {
        if (dropped_blocks_.Drop())
          RTC_LOG(LS_WARNING) << "AudioData---block of " << samples_per_channel
                              << " samples dropped, type_ " << type_ << " (" << dropped_blocks_.count()
                              << " in a row)";
        return;
      }
      dropped_blocks_.End();
      const int written = ConvertLocked(samples, samples_per_channel, channels, sample_rate);
      if (written <= 0) return;
      block = output_buffer_.data();
      frames = written;
      out_channels = output_.channels;
      out_rate = output_.sample_rate;
      extra = written;
    }
  }
  // The application runs with no lock held: it may reconfigure or unregister.
  data_observer_.Call([&](AudioObserver* observer) {
    observer->OnAudioData(type_, block, frames, per_channel_bytes, out_channels, out_rate, extra);
  });
}

void AudioDataObserver::TrackToneMark(const int16_t* samples, size_t samples_per_channel,
                                      size_t channels, uint32_t sample_rate) {
  const size_t count = std::min(samples_per_channel, tone_samples_.size());
  for (size_t i = 0; i < count; ++i) tone_samples_[i] = samples[i * channels];
  int bound = static_cast<int>(samples_per_channel);
  const int frequency = AvsyncVerifier::TrackAudioBaseFrequency(
      tone_samples_.data(), count, static_cast<int>(sample_rate), &bound);
  RTC_LOG(LS_VERBOSE) << "AudioData base_freq " << frequency << " type " << type_ << " plag "
                      << bound;
  if (frequency <= 0) return;
  if (last_frequency_ > 0 && frequency != last_frequency_)
    tone_mark_report_(last_frequency_, last_frequency_ms_);
  // The time of the mark's latest block, as the video side reports its
  // latest frame: the two reports of a pair then compare like with like.
  last_frequency_ = frequency;
  last_frequency_ms_ = rtc::TimeMillis();
}

int AudioDataObserver::ConvertLocked(const int16_t* samples, size_t samples_per_channel,
                                     size_t channels, uint32_t sample_rate) {
  // A refused rate keeps the old configuration, which would misread the block.
  if (resampler_.InitializeIfNeeded(static_cast<int>(sample_rate), output_.sample_rate, 1) != 0)
    return 0;
  const int16_t* mono = samples;
  if (channels >= 2) {
    DownmixToMono(samples, samples_per_channel, channels, downmix_.data());
    mono = downmix_.data();
  }
  // Stereo output doubles the samples: the resampler may fill half the buffer.
  const size_t capacity = output_.channels == 2 ? kBufferSamples / 2 : kBufferSamples;
  const int written =
      resampler_.Resample(mono, samples_per_channel, output_buffer_.data(), capacity);
  if (written <= 0 || output_.channels != 2) return written;
  for (size_t i = static_cast<size_t>(written); i-- > 0;) {
    output_buffer_[2 * i] = output_buffer_[i];
    output_buffer_[2 * i + 1] = output_buffer_[i];
  }
  return written;
}

void AudioDataObserver::OnVolumeData(int level, uint32_t id, bool speech) {
  RTC_LOG(LS_VERBOSE) << "OnVolumeData:" << level << ", ssrc:" << id
                      << ", speech_state:" << speech;
  rtc::MutexLock hold(&mutex_);
  if (!volume_observer_) return;
  const int mapped = MapLevel(level);
  auto found = volumes_.find(id);
  AudioVolumeInfo entry;
  if (found != volumes_.end()) {
    entry = found->second;
  } else {
    entry.id = id;
    entry.volume = mapped;
  }
  if (speech) {
    entry.speech_counter = smooth_ * 50;
  } else if (entry.speech_counter > 0) {
    --entry.speech_counter;
  }
  if (report_vad_ == 0) entry.speech_counter = 0;
  last_mapped_level_ = mapped;
  const double x = smooth_ * 0.1;
  entry.volume = static_cast<int32_t>(mapped * (1.0 - x) + entry.volume * x);
  entry.remaining_reports = 10;
  volumes_[id] = entry;
}

int AudioDataObserver::RegistVolumeObserver(AudioObserver* observer) {
  if (!observer) return -1;
  rtc::MutexLock hold(&mutex_);
  if (volume_observer_) {
    SDK_LOG_CLASS(LS_WARNING, "AudioDataObserver") << "volume_observer_ had been registered.";
    return -2;
  }
  volume_observer_ = observer;
  last_mapped_level_ = 0;
  volume_running_ = true;
  volume_thread_ = std::thread([this] { VolumeThreadMain(); });
  SDK_LOG_CLASS(LS_INFO, "AudioDataObserver") << "RegistVolumeObserver";
  return 0;
}

int AudioDataObserver::UnRegistAudioVolumeObserver() {
  SDK_LOG_CLASS(LS_INFO, "AudioDataObserver") << "UnRegistAudioVolumeObserver";
  {
    rtc::MutexLock hold(&mutex_);
    if (!volume_running_) return -1;
    volume_running_ = false;
    wakeup_.notify_all();
  }
  SDK_LOG_CLASS(LS_INFO, "AudioDataObserver") << "volume callback thread joinable";
  // Joined without the mutex: the thread takes it for its last report.
  if (volume_thread_.joinable()) volume_thread_.join();
  SDK_LOG_CLASS(LS_INFO, "AudioDataObserver") << "volume callback thread joined";
  rtc::MutexLock hold(&mutex_);
  volume_observer_ = nullptr;
  volumes_.clear();
  return 0;
}

void AudioDataObserver::SetVolumeCallbackIntervalMs(int interval_ms, int smooth, int report_vad) {
  rtc::MutexLock hold(&mutex_);
  if (interval_ms < 10) {
    RTC_LOG(LS_WARNING) << "[audio] volume callback interval must bigger than 10 ms.";
    interval_ms_ = 10;
  } else {
    interval_ms_ = interval_ms;
  }
  smooth_ = smooth;
  report_vad_ = report_vad;
  SDK_LOG_CLASS(LS_INFO, "AudioDataObserver")
      << "SetVolumeCallbackIntervalMs: interval = " << interval_ms << ", smooth = " << smooth
      << ", report_vad = " << report_vad;
}

std::vector<AudioVolumeInfo> AudioDataObserver::TakeVolumeReport() {
  std::vector<AudioVolumeInfo> entries;
  for (const auto& entry : volumes_) entries.push_back(entry.second);
  if (report_vad_ != 0) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AudioVolumeInfo& a, const AudioVolumeInfo& b) {
                       return a.speech_counter > b.speech_counter;
                     });
  }
  std::vector<AudioVolumeInfo> report;
  for (const AudioVolumeInfo& entry : entries) {
    if (entry.remaining_reports > 0) {
      report.push_back(entry);
      --volumes_[entry.id].remaining_reports;
    } else {
      volumes_.erase(entry.id);
      report.push_back(AudioVolumeInfo());
    }
  }
  return report;
}

void AudioDataObserver::VolumeThreadMain() {
  mutex_.Lock();
  while (volume_running_) {
    AudioObserver* observer = volume_observer_;
    if (observer) {
      std::vector<AudioVolumeInfo> report = TakeVolumeReport();
      // The application runs with no lock held; the observer stays valid
      // until this thread is joined.
      mutex_.Unlock();
      observer->OnAudioVolume(3, report);
      mutex_.Lock();
    }
    const auto next_report =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_ms_);
    while (volume_running_ &&
           wakeup_.wait_until(mutex_, next_report) == std::cv_status::no_timeout) {
    }
  }
  mutex_.Unlock();
}
