#include "webrtc/modules/audio_device/audio_device_buffer.h"

#include <string.h>

#include <algorithm>

#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/api/audio_codecs/opus_speech_activity.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {

namespace {

constexpr uint32_t kStatsIntervalMs = 5000;
constexpr uint32_t kStatsRetryMs = 1000;
// A recording this long that held only zeros is counted as silent.
constexpr int64_t kMinRecordingForSilenceMs = 10000;
// One mute line per this many muted inner-capture frames and one more.
constexpr int kMutedFramesPerLine = 601;

// Whether the frame's header describes no more samples than it holds; a tap
// is never handed a length past the frame's array.
bool FrameFits(const AudioFrame& frame) {
  return frame.samples_per_channel_ * frame.num_channels_ <= AudioFrame::kMaxDataSizeSamples;
}

}  // namespace

void AudioDeviceBuffer::SampleArray::Reserve(size_t count, bool keep_content) {
  if (capacity >= count) return;
  const size_t new_capacity = std::max(count, capacity + capacity / 2);
  std::unique_ptr<int16_t[]> grown(new int16_t[new_capacity]());
  if (keep_content && size > 0) memcpy(grown.get(), samples.get(), size * sizeof(int16_t));
  samples = std::move(grown);
  capacity = new_capacity;
}

AudioDeviceBuffer::AudioDeviceBuffer()
    : anomaly_detector_(std::make_shared<AudioDeviceAnomalyDetector>()),
      task_queue_(std::make_unique<rtc::TaskQueue>("AudioDeviceBufferTimer")) {
  RTC_LOG(LS_INFO) << "AudioDeviceBuffer::ctor";
  // The peak of each captured block is taken by a dispatched routine.
  SigProcInit();
}

AudioDeviceBuffer::~AudioDeviceBuffer() {
  RTC_LOG(LS_INFO) << "AudioDeviceBuffer::~dtor";
  // Ends the statistics task's chain of reposts before the queue goes, so
  // that no task posts to a queue being destroyed.
  rtc::Event stopped(false, false);
  task_queue_->PostTask([this, &stopped] {
    log_stats_ = false;
    stopped.Set();
  });
  stopped.Wait(rtc::Event::kForever);
  task_queue_.reset();
}

int32_t AudioDeviceBuffer::RegisterAudioCallback(AudioTransport* audio_callback) {
  RTC_LOG(LS_INFO) << "RegisterAudioCallback";
  if (playing_ || recording_) {
    RTC_LOG(LS_ERROR) << "Failed to set audio transport since media was active";
    return -1;
  }
  audio_transport_ = audio_callback;
  return 0;
}

int32_t AudioDeviceBuffer::SetRecordingSampleRate(uint32_t sample_rate_hz) {
  RTC_LOG(LS_INFO) << "SetRecordingSampleRate(" << sample_rate_hz << ")";
  rec_sample_rate_ = sample_rate_hz;
  return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutSampleRate(uint32_t sample_rate_hz) {
  RTC_LOG(LS_INFO) << "SetPlayoutSampleRate(" << sample_rate_hz << ")";
  play_sample_rate_ = sample_rate_hz;
  return 0;
}

int32_t AudioDeviceBuffer::SetRecordingChannels(size_t channels) {
  RTC_LOG(LS_INFO) << "SetRecordingChannels(" << channels << ")";
  rec_channels_ = channels;
  return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutChannels(size_t channels) {
  RTC_LOG(LS_INFO) << "SetPlayoutChannels(" << channels << ")";
  play_channels_ = channels;
  return 0;
}

int32_t AudioDeviceBuffer::SetRecordingChannel(int channel) {
  RTC_LOG(LS_INFO) << "SetRecordingChannel(" << channel << ")";
  RTC_LOG(LS_WARNING) << "Not implemented";
  return -1;
}

int32_t AudioDeviceBuffer::RecordingChannel(int*) const {
  RTC_LOG(LS_WARNING) << "Not implemented";
  return -1;
}

int32_t AudioDeviceBuffer::StartInputFileRecording(const char*) {
  RTC_LOG(LS_WARNING) << "Not implemented";
  return 0;
}

int32_t AudioDeviceBuffer::StopInputFileRecording() {
  RTC_LOG(LS_WARNING) << "Not implemented";
  return 0;
}

int32_t AudioDeviceBuffer::StartOutputFileRecording(const char*) {
  RTC_LOG(LS_WARNING) << "Not implemented";
  return 0;
}

int32_t AudioDeviceBuffer::StopOutputFileRecording() {
  RTC_LOG(LS_WARNING) << "Not implemented";
  return 0;
}

void AudioDeviceBuffer::SetCaptureDelays(int play_delay_ms, int rec_delay_ms, int clock_drift) {
  play_delay_ms_ = play_delay_ms;
  rec_delay_ms_ = rec_delay_ms;
  clock_drift_ = clock_drift;
}

void AudioDeviceBuffer::StartPlayout() {
  if (playing_) return;
  RTC_LOG(LS_INFO) << "StartPlayout";
  // The statistics run while either direction does.
  if (!recording_) PostLogStats(kLogStart, 0);
  task_queue_->PostTask([this] {
    {
      rtc::CritScope scope(&lock_);
      stats_.ClearPlayout();
    }
    last_stats_.ClearPlayout();
  });
  play_start_time_ = rtc::TimeMillis();
  playing_ = true;
  anomaly_detector_->SetPlayoutActive(true);
}

void AudioDeviceBuffer::StartRecording() {
  if (recording_) return;
  RTC_LOG(LS_INFO) << "StartRecording";
  if (!playing_) PostLogStats(kLogStart, 0);
  task_queue_->PostTask([this] {
    {
      rtc::CritScope scope(&lock_);
      stats_.ClearRecording();
    }
    last_stats_.ClearRecording();
  });
  rec_start_time_ = rtc::TimeMillis();
  recording_ = true;
  anomaly_detector_->SetCaptureActive(true);
  only_silence_recorded_ = true;
}

void AudioDeviceBuffer::StopPlayout() {
  if (!playing_) return;
  RTC_LOG(LS_INFO) << "StopPlayout";
  playing_ = false;
  anomaly_detector_->SetPlayoutActive(false);
  if (!recording_) PostLogStats(kLogStop, 0);
  RTC_LOG(LS_INFO) << "total playout time: " << rtc::TimeMillis() - play_start_time_;
}

void AudioDeviceBuffer::StopRecording() {
  if (!recording_) return;
  RTC_LOG(LS_INFO) << "StopRecording";
  recording_ = false;
  anomaly_detector_->SetCaptureActive(false);
  if (!playing_) PostLogStats(kLogStop, 0);
  const int64_t recording_time_ms = rtc::TimeMillis() - rec_start_time_;
  if (recording_time_ms > kMinRecordingForSilenceMs) {
    const int only_zeros = only_silence_recorded_ ? 1 : 0;
    RTC_HISTOGRAM_BOOLEAN("WebRTC.Audio.RecordedOnlyZeros", only_zeros);
    RTC_LOG(LS_INFO) << "HISTOGRAM(WebRTC.Audio.RecordedOnlyZeros): " << only_zeros;
  }
  RTC_LOG(LS_INFO) << "total recording time: " << recording_time_ms;
}

AudioDeviceBuffer::TapSlot AudioDeviceBuffer::SlotOf(int type) {
  switch (type) {
    case PUB_OBSERVER:
      return {&audio_pub_observer_, "audio_pub_observer_", false};
    case SUB_OBSERVER:
      return {&audio_sub_observer_, "audio_sub_observer_", true};
    case RAW_DATA_OBSERVER:
      return {&audio_rawdata_observer_, "audio_rawdata_observer_", false};
    case VOLUME_DATA_OBSERVER:
      return {&audio_volume_observer_, "audio_volume_observer_", false};
    case CAPTURE_DATA_OBSERVER_INNER:
      return {&capture_observer_inner_, "capture_observer_inner_", false};
    case RENDER_DATA_OBSERVER_INNER:
      return {&render_observer_inner_, "render_observer_inner_", true};
    default:
      return {nullptr, "", false};
  }
}

void AudioDeviceBuffer::SetTap(const TapSlot& slot, AudioDeviceDataObserver* observer) {
  if (slot.playout) {
    // Waits for a pull that is calling the tap.
    rtc::CritScope playout_scope(&playout_tap_lock_);
    *slot.member = observer;
  } else {
    *slot.member = observer;
  }
}

int32_t AudioDeviceBuffer::RegistDataOberver(int type, AudioDeviceDataObserver* observer,
                                              bool enable) {
  RTC_CHECK(observer);
  rtc::CritScope scope(&lock_);
  enable_external_pcm_recording_ = enable;
  const TapSlot slot = SlotOf(type);
  if (slot.member == nullptr) return 0;
  if (type == CAPTURE_DATA_OBSERVER_INNER) {
    if (AudioTransport* transport = audio_transport_) {
      RTC_LOG(LS_INFO) << "RegistDataOberver enableExternalPCMRecording_: " << enable;
      transport->SetExternalPcmRecording(enable);
    }
  }
  SetTap(slot, observer);
  RTC_LOG(LS_INFO) << "RegistDataOberver " << slot.name << ": " << observer;
  return 0;
}

int32_t AudioDeviceBuffer::UnRegistDataOberver(int type) {
  rtc::CritScope scope(&lock_);
  const TapSlot slot = SlotOf(type);
  if (slot.member == nullptr) return 0;
  SetTap(slot, nullptr);
  if (type == CAPTURE_DATA_OBSERVER_INNER) {
    first_inner_capture_logged_ = false;
    muted_frame_count_ = 0;
  }
  RTC_LOG(LS_INFO) << "UnRegistDataOberver " << slot.name;
  return 0;
}

int32_t AudioDeviceBuffer::StoreCapturedAudio(const int16_t* audio_buffer,
                                              size_t samples_per_channel) {
  const size_t count = rec_channels_ * samples_per_channel;
  const size_t old_size = rec_buffer_.size;
  rec_buffer_.size = 0;
  rec_buffer_.Reserve(count, false);
  if (count > 0) memcpy(rec_buffer_.samples.get(), audio_buffer, count * sizeof(int16_t));
  rec_buffer_.size = count;
  if (rec_buffer_.size != old_size) {
    RTC_LOG(LS_INFO) << "Size of recording buffer: " << rec_buffer_.size;
  }

  const int16_t max_abs = SigProcMaxAbsValue16(rec_buffer_.samples.get(), count);
  if (max_abs > 0) only_silence_recorded_ = false;

  rtc::CritScope scope(&lock_);
  stats_.rec_callbacks += 1;
  stats_.rec_samples += samples_per_channel;
  stats_.max_rec_level = std::max(stats_.max_rec_level, max_abs);
  return 0;
}

int32_t AudioDeviceBuffer::DeliverCapturedAudio() {
  AudioTransport* transport = audio_transport_;
  if (transport == nullptr) {
    RTC_LOG(LS_WARNING) << "Invalid audio transport";
    return 0;
  }
  const size_t channels = rec_channels_;
  const uint32_t sample_rate = rec_sample_rate_;
  if (channels == 0 || sample_rate == 0) {
    RTC_LOG(LS_ERROR) << "Incorrect parametres!";
    return -1;
  }
  const size_t samples_per_channel = rec_buffer_.size / channels;
  uint32_t new_mic_level = 0;
  const int32_t result = transport->RecordedDataIsAvailable(
      rec_buffer_.samples.get(), samples_per_channel, 2 * channels, channels, sample_rate,
      play_delay_ms_ + rec_delay_ms_, clock_drift_, current_mic_level_, typing_status_,
      new_mic_level);
  if (result != -1) {
    new_mic_level_ = new_mic_level;
  } else {
    RTC_LOG(LS_ERROR) << "RecordedDataIsAvailable() failed";
  }

  rtc::CritScope scope(&lock_);
  ServeCaptureTaps(samples_per_channel);
  return 0;
}

void AudioDeviceBuffer::ServeCaptureTaps(size_t samples_per_channel) {
  const size_t channels = rec_channels_;
  if (audio_rawdata_observer_ != nullptr && rec_buffer_.size > 0) {
    audio_rawdata_observer_->OnRenderData(rec_buffer_.samples.get(), samples_per_channel,
                                          2 * channels, channels, rec_sample_rate_);
  }
  if (capture_observer_inner_ != nullptr) ServeInnerCaptureTap();
  if (audio_pub_observer_ != nullptr) {
    AudioFrame* frame = audio_transport_.load()->GetPublishAudioFrame();
    if (frame != nullptr && FrameFits(*frame)) {
      audio_pub_observer_->OnRenderData(frame->data(), frame->samples_per_channel_,
                                        2 * frame->num_channels_, frame->num_channels_,
                                        frame->sample_rate_hz_);
    }
  }
  if (audio_volume_observer_ != nullptr) ServeVolumeTap();
}

void AudioDeviceBuffer::ServeInnerCaptureTap() {
  AudioFrame* frame = audio_transport_.load()->GetCaptureTapAudioFrame();
  if (!first_inner_capture_logged_) {
    RTC_LOG(LS_INFO) << "capture_observer_inner_ first frame captured!";
    first_inner_capture_logged_ = true;
  }
  if (frame == nullptr || !FrameFits(*frame)) return;
  const bool muted = KivGlobalConfig::IsLocalAudioMuted();
  const bool enabled = KivGlobalConfig::IsAudioRecordEnabled();
  if (muted || !enabled) {
    if (muted_frame_count_ >= kMutedFramesPerLine) {
      RTC_LOG(LS_INFO) << "Mute 600 frames: isLocalAudioMuted = " << (muted ? 1 : 0)
                       << ", isAudioRecordEnabled = " << (enabled ? 1 : 0);
      muted_frame_count_ = 0;
    } else {
      ++muted_frame_count_;
    }
    frame->Mute();
  }
  // A muted frame reads as the shared silence.
  capture_observer_inner_->OnRenderData(frame->data(), frame->samples_per_channel_,
                                        2 * frame->num_channels_, frame->num_channels_,
                                        frame->sample_rate_hz_);
}

void AudioDeviceBuffer::ServeVolumeTap() {
  AudioFrame* frame = audio_transport_.load()->GetPublishAudioFrame();
  if (frame == nullptr || !FrameFits(*frame)) return;
  const bool speech = IsOpusSpeechActive();
  if (KivGlobalConfig::IsAudioRecordEnabled() && !KivGlobalConfig::IsLocalAudioMuted()) {
    const int16_t level =
        SigProcMaxAbsValue16(frame->data(), frame->samples_per_channel_ * frame->num_channels_);
    audio_volume_observer_->OnVolumeData(level, frame->ssrc_, speech);
  } else {
    audio_volume_observer_->OnVolumeData(0, frame->ssrc_, false);
  }
}

int32_t AudioDeviceBuffer::PullPlayoutAudio(size_t samples_per_channel) {
  const size_t channels = play_channels_;
  const uint32_t sample_rate = play_sample_rate_;
  const size_t count = channels * samples_per_channel;
  if (play_buffer_.size != count) {
    play_buffer_.Reserve(count, true);
    play_buffer_.size = count;
    RTC_LOG(LS_INFO) << "Size of playout buffer: " << play_buffer_.size;
  }
  AudioTransport* transport = audio_transport_;
  if (transport == nullptr) {
    RTC_LOG(LS_WARNING) << "Invalid audio transport";
    return 0;
  }
  size_t samples_written = 0;
  int64_t elapsed_time_ms = -1;
  int64_t ntp_time_ms = -1;
  const int32_t result =
      transport->NeedMorePlayData(samples_per_channel, 2 * channels, channels, sample_rate,
                                  play_buffer_.samples.get(), samples_written, &elapsed_time_ms,
                                  &ntp_time_ms);
  {
    // Not under lock_: a playout tap never waits for the capture side.
    rtc::CritScope scope(&playout_tap_lock_);
    if (audio_sub_observer_ != nullptr) {
      audio_sub_observer_->OnRenderData(play_buffer_.samples.get(), samples_per_channel,
                                        2 * channels, channels, sample_rate);
    }
    if (render_observer_inner_ != nullptr) {
      render_observer_inner_->OnRenderData(play_buffer_.samples.get(), samples_per_channel,
                                           2 * channels, channels, sample_rate);
    }
  }
  if (KivGlobalConfig::IsAllRemoteAudioMuted() && count > 0) {
    memset(play_buffer_.samples.get(), 0, count * sizeof(int16_t));
  }
  if (result != 0) {
    RTC_LOG(LS_ERROR) << "NeedMorePlayData() failed";
  }
  rtc::CritScope scope(&lock_);
  stats_.play_callbacks += 1;
  stats_.play_samples += samples_written;
  stats_.max_play_level = std::max<int16_t>(stats_.max_play_level, 0);
  return static_cast<int32_t>(samples_written);
}

int32_t AudioDeviceBuffer::CopyPlayoutAudio(int16_t* audio_buffer) {
  if (play_buffer_.size > 0) {
    memcpy(audio_buffer, play_buffer_.samples.get(), play_buffer_.size * sizeof(int16_t));
  }
  const size_t channels = play_channels_;
  return channels > 0 ? static_cast<int32_t>(play_buffer_.size / channels) : 0;
}

void AudioDeviceBuffer::ConnectAudioDeviceAnomalySlot(AudioDeviceAnomalyListener* listener) {
  anomaly_detector_->Connect(listener);
}

void AudioDeviceBuffer::DisconnectAudioDeviceAnomalySlot(AudioDeviceAnomalyListener* listener) {
  anomaly_detector_->Disconnect(listener);
}

void AudioDeviceBuffer::ConfigAudioDeviceAnomalyThreshold(
    const AudioDeviceAnomalyThresholds& thresholds) {
  anomaly_detector_->SetThresholds(thresholds);
}

void AudioDeviceBuffer::ReportAudioDevicePeriod(int period_kind, int result,
                                                int64_t time_cost_ms) {
  anomaly_detector_->ReportPeriod(period_kind, result, time_cost_ms);
}

void AudioDeviceBuffer::WaitForStatisticsTasks() {
  rtc::Event done(false, false);
  task_queue_->PostTask([&done] { done.Set(); });
  done.Wait(rtc::Event::kForever);
}

void AudioDeviceBuffer::PostLogStats(LogState state, uint32_t delay_ms) {
  if (delay_ms == 0) {
    task_queue_->PostTask([this, state] { LogStats(state); });
  } else {
    task_queue_->PostDelayedTask([this, state] { LogStats(state); }, delay_ms);
  }
}

void AudioDeviceBuffer::LogDirection(const char* prefix, int64_t elapsed_ms,
                                     uint32_t nominal_rate, uint64_t callbacks, uint64_t samples,
                                     int16_t level) const {
  const uint64_t rate = static_cast<uint64_t>(samples * 1000.0 / elapsed_ms + 0.5);
  RTC_LOG(LS_INFO) << prefix << elapsed_ms << "msec, " << nominal_rate / 1000
                   << "kHz] callbacks: " << callbacks << ", "
                   << "samples: " << samples << ", "
                   << "rate: " << rate << ", "
                   << "level: " << level;
}

void AudioDeviceBuffer::LogStats(LogState state) {
  const int64_t now = rtc::TimeMillis();
  if (state == kLogStart) {
    num_stat_reports_ = 0;
    last_timer_task_time_ = now;
    log_stats_ = true;
  } else if (state == kLogStop) {
    log_stats_ = false;
  }
  if (!log_stats_) return;

  const int64_t elapsed_ms = now - last_timer_task_time_;
  if (elapsed_ms > 0 && elapsed_ms < kStatsIntervalMs) {
    // A second chain of this task (a direction restarted within 5 s) ends here.
    RTC_LOG(LS_WARNING) << "LogStats Duplicated " << elapsed_ms;
    return;
  }
  last_timer_task_time_ = now;

  Stats stats;
  {
    rtc::CritScope scope(&lock_);
    stats = stats_;
    stats_.max_rec_level = 0;
    stats_.max_play_level = 0;
  }
  ++num_stat_reports_;
  if (num_stat_reports_ > 1 && elapsed_ms > 0) {
    const uint64_t rec_callbacks = stats.rec_callbacks - last_stats_.rec_callbacks;
    const uint64_t rec_samples = stats.rec_samples - last_stats_.rec_samples;
    const uint64_t play_callbacks = stats.play_callbacks - last_stats_.play_callbacks;
    const uint64_t play_samples = stats.play_samples - last_stats_.play_samples;
    LogDirection("[REC : ", elapsed_ms, rec_sample_rate_, rec_callbacks, rec_samples,
                 stats.max_rec_level);
    LogDirection("[PLAY: ", elapsed_ms, play_sample_rate_, play_callbacks, play_samples,
                 stats.max_play_level);
    AudioDirectionPeriod capture{rec_sample_rate_, 1, rec_callbacks, rec_samples, elapsed_ms};
    AudioDirectionPeriod playout{play_sample_rate_, play_channels_, play_callbacks, play_samples,
                                 elapsed_ms};
    anomaly_detector_->Update(capture, playout);
  }
  last_stats_ = stats;

  const int64_t next_ms = now + kStatsIntervalMs - rtc::TimeMillis();
  if (next_ms <= 0) {
    RTC_LOG(LS_ERROR) << "Invalid timer interval";
    PostLogStats(kLogActive, kStatsRetryMs);
  } else {
    PostLogStats(kLogActive, static_cast<uint32_t>(next_ms));
  }
}

}  // namespace webrtc
