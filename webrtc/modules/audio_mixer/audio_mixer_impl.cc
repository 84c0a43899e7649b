/*
 * Turns the registered sources into one playout frame per Mix call. A mix first settles a common
 * rate, then under the lock pulls a frame from each source, ranks the frames, moves each source's
 * gain one step and hands the chosen frames to the FrameCombiner; the volume is applied last,
 * outside the lock. What lasts from mix to mix is kept in SourceStatus (gain, ramp step, the frame
 * itself), while the SourceFrame entries describe a single mix and point into it. The statistics
 * gathered on the way are logged and cleared about every five seconds, at the end of a mix.
 */
#include "webrtc/modules/audio_mixer/audio_mixer_impl.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/utility/audio_frame_operations.h"
#include "webrtc/audio/utility/remix_and_scale.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_sqrt.h"
#include "webrtc/modules/audio_conference_mixer/audio_frame_manipulator.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

namespace {

// Scales the frame's samples linearly from gain `from` to `to` over its
// samples per channel; with measure_energy, answers the wrapping sum of the
// squares of the scaled first-channel samples, else 0.
uint32_t AudioMixerRamp(AudioFrame* frame, bool measure_energy, float from, float to) {
  // With equal gains the samples stay as they are, even when both are 0. That does no harm to the
  // mix because a source resting at 0 is kSilent and its frame is not used.
  if (from == to || frame->muted()) return 0;
  const size_t n = frame->samples_per_channel_;
  const size_t channels = frame->num_channels_;
  int16_t* samples = frame->mutable_data();
  float gain = from;
  // The first sample gets `from` and the last stops one step short of `to`, where the next frame
  // goes on. From 0 to 0.1 over 160 samples the step is 0.000625 and the last gain 0.099375.
  const float step = (to - from) / n;
  uint32_t energy = 0;
  for (size_t i = 0; i < n; ++i) {
    for (size_t ch = 0; ch < channels; ++ch) {
      samples[i * channels + ch] = static_cast<int16_t>(samples[i * channels + ch] * gain);
    }
    if (measure_energy && channels > 0) {
      const int32_t first = samples[i * channels];
      // A single square is at most 32768 x 32768 = 2^30 and fits int32_t; the sum is unsigned so
      // that it wraps in a defined way.
      energy += static_cast<uint32_t>(first * first);
    }
    gain += step;
  }
  return measure_energy ? energy : 0;
}

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

AudioMixerImpl::SourceStatus::SourceStatus(Source* source) : source(source) {
  audio_frame.elapsed_time_ms_ = -1;
  audio_frame.ntp_time_ms_ = -1;
}

// Forcing software 3A leaves the combiner without a limiter; otherwise it creates its own.
rtc::scoped_refptr<AudioMixer> AudioMixer::Create() {
  return rtc::scoped_refptr<AudioMixer>(new rtc::RefCountedObject<AudioMixerImpl>(
      std::unique_ptr<FrameCombiner>(new FrameCombiner(!KivGlobalConfig::IsSoftware3AForced()))));
}

rtc::scoped_refptr<AudioMixerImpl> AudioMixerImpl::CreateWithLimiter(
    std::unique_ptr<MixLimiter> limiter) {
  return rtc::scoped_refptr<AudioMixerImpl>(new rtc::RefCountedObject<AudioMixerImpl>(
      std::unique_ptr<FrameCombiner>(new FrameCombiner(std::move(limiter)))));
}

// Both periods count from construction, so the first mix logs no summary. The initializers read
// clock_ and last_summary_ms_, which therefore have to stay declared in this order in the class.
AudioMixerImpl::AudioMixerImpl(std::unique_ptr<FrameCombiner> combiner)
    : frame_combiner_(std::move(combiner)),
      clock_(Clock::GetRealTimeClock()),
      last_summary_ms_(clock_->TimeInMilliseconds()),
      last_red_stats_ms_(last_summary_ms_) {
  SigProcInit();
}

AudioMixerImpl::~AudioMixerImpl() = default;

// Keeps the bare pointer, so the source must live until it is removed. A new entry starts at gain
// 0 and fades in once it is selected.
bool AudioMixerImpl::AddSource(Source* audio_source) {
  rtc::CritScope lock(&lock_);
  sources_.emplace_back(new SourceStatus(audio_source));
  return true;
}

// Waits for a mix that is pulling audio, as both hold the lock; an unknown source is ignored. The
// source drops out without a fade. The per-mix lists may still point to the erased status until
// the next mix clears them, so they must not be read between mixes.
void AudioMixerImpl::RemoveSource(Source* audio_source) {
  rtc::CritScope lock(&lock_);
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [audio_source](const std::unique_ptr<SourceStatus>& status) {
                           return status->source == audio_source;
                         });
  if (it != sources_.end()) sources_.erase(it);
}

int AudioMixerImpl::OutputFrequency() const {
  rtc::CritScope lock(&lock_);
  return output_frequency_;
}

const AudioMixerImpl::SourceStatus* AudioMixerImpl::FindStatus(const Source* source) const {
  for (const auto& status : sources_) {
    if (status->source == source) return status.get();
  }
  return nullptr;
}

// Answers -1 for a source that is not registered, to tell it from a registered one at gain 0.
float AudioMixerImpl::GainOf(const Source* source) const {
  rtc::CritScope lock(&lock_);
  const SourceStatus* status = FindStatus(source);
  return status ? status->gain : -1.f;
}

bool AudioMixerImpl::IsMixed(const Source* source) const {
  rtc::CritScope lock(&lock_);
  const SourceStatus* status = FindStatus(source);
  return status && status->is_mixed;
}

// Holds the lock by itself and lets it go before Mix takes it again. A source added in between is
// pulled at the rate chosen here, whatever it prefers, and counts from the next mix on.
void AudioMixerImpl::CalculateOutputFrequency() {
  rtc::CritScope lock(&lock_);
  preferred_rates_.clear();
  for (const auto& status : sources_)
    preferred_rates_.push_back(status->source->PreferredSampleRate());
  output_frequency_ = output_rate_calculator_.CalculateOutputRate(preferred_rates_);
  sample_size_ = static_cast<size_t>(output_frequency_ / 100);
}

void AudioMixerImpl::Mix(size_t number_of_channels, AudioFrame* audio_frame_for_mixing) {
  CalculateOutputFrequency();
  {
    rtc::CritScope lock(&lock_);
    const size_t number_of_sources = sources_.size();
    GetAudioFromSources();
    frame_combiner_->Combine(mix_list_, number_of_channels, output_frequency_, number_of_sources,
                             audio_frame_for_mixing);
    ++mix_count_;
    LogSummaryIfDue(number_of_sources);
  }
  // Needs no lock: it touches the caller's frame and reads the atomic volume once, so one frame is
  // scaled by one value even if the volume changes meanwhile.
  ApplyMixVolume(audio_frame_for_mixing);
}

void AudioMixerImpl::ApplyMixVolume(AudioFrame* frame) const {
  const int volume = mix_volume_.load();
  // The cast turns negative values into huge ones, so one comparison rejects both ends. 100 is
  // within the range and is still scaled: the unit test expects 18965 from a sample of 20000.
  if (static_cast<unsigned>(volume) > 100) return;  // Includes the initial -1.
  if (volume == 0) {
    frame->Mute();
    return;
  }
  ScaleBelowHundredPercent(frame->mutable_data(),
                           frame->samples_per_channel_ * frame->num_channels_, volume);
}

void AudioMixerImpl::GetAudioFromSources() {
  const int64_t now = clock_->TimeInMilliseconds();
  // Exactly kRedStatsPeriodMs is not yet due. The time moves on below only when some source has
  // answered, so until then the sources are asked again in each mix.
  const bool red_stats_due = now - last_red_stats_ms_ > kRedStatsPeriodMs;
  std::ostringstream red_stats_text;
  bool red_stats_collected = false;

  source_frames_.clear();
  for (const auto& status : sources_) {
    const Source::AudioFrameInfo info =
        status->source->GetAudioFrameWithInfo(output_frequency_, &status->audio_frame);
    if (red_stats_due) {
      AudioRedStats stats;
      if (status->source->GetRedStats(&stats, static_cast<uint32_t>(status->source->Ssrc()))) {
        red_stats_collected = true;
        red_stats_text << ", [" << stats.ssrc << "]:" << stats.first_sequence_number << ":"
                       << stats.last_sequence_number << ":" << stats.time_span << ":"
                       << stats.average_value << ":" << stats.record_count << "("
                       << stats.flagged_count << ")"
                       << ":" << std::setprecision(2) << stats.loss_ratio;
      }
    }
    if (info == Source::AudioFrameInfo::kError) {
      RTC_LOG(LS_WARNING) << "GetAudioFromSources: failed to GetAudioFrameWithInfo() from source";
      // Without a SourceFrame the source takes no part in this mix, and its is_mixed flag, gain
      // and ramp step stay as they were; the ramp goes on from there when frames return.
      continue;
    }
    const bool muted = info == Source::AudioFrameInfo::kMuted;
    source_frames_.push_back(
        {status.get(), muted, muted ? 0 : AudioFrameEnergy(status->audio_frame), false, 0});
  }
  if (red_stats_due && red_stats_collected) {
    RTC_LOG(LS_INFO) << "Audio Red stats" << red_stats_text.str();
    last_red_stats_ms_ = clock_->TimeInMilliseconds();
  }

  // Unmuted before muted, active voice before the rest, louder first.
  std::sort(source_frames_.begin(), source_frames_.end(),
            [](const SourceFrame& a, const SourceFrame& b) {
              if (a.muted != b.muted) return b.muted;
              const bool a_active = a.status->audio_frame.vad_activity_ == AudioFrame::kVadActive;
              const bool b_active = b.status->audio_frame.vad_activity_ == AudioFrame::kVadActive;
              if (a_active != b_active) return a_active;
              return a.energy > b.energy;
            });

  int budget = kMaximumAmountOfMixedAudioSources;
  for (SourceFrame& frame : source_frames_) {
    SourceStatus* status = frame.status;
    // Muted frames take no place from the budget, so a muted source always starts or goes on
    // fading out.
    if (!frame.muted && budget > 0) {
      --budget;
      status->is_mixed = true;
      UpdateMixStat(frame);
    } else {
      status->is_mixed = false;
    }
  }

  fading_.clear();
  for (SourceFrame& frame : source_frames_) {
    SourceStatus* status = frame.status;
    if (status->is_mixed) {
      status->ramp_state = RampState::kRising;
      // Selection moves the step up by one and the lack of it down by one, so a source that
      // changes sides turns round from its present gain: at step 5 it goes to 0.6 or 0.4, without
      // a jump.
      if (++status->ramp_step >= kRampSteps) {
        status->ramp_step = kRampSteps;
        status->ramp_state = RampState::kFull;
      }
    } else {
      status->ramp_state = RampState::kFalling;
      // The mix that brings the step to 0 already counts as silent, so the source is no longer
      // heard in it.
      if (--status->ramp_step <= 0) {
        status->ramp_step = 0;
        status->ramp_state = RampState::kSilent;
      }
    }
    const float target = status->ramp_step / static_cast<float>(kRampSteps);
    // Energy is measured after scaling and just for falling sources, the ones that compete below
    // for the extra places. A muted frame yields 0 and ranks last.
    const uint32_t energy = AudioMixerRamp(
        &status->audio_frame, status->ramp_state == RampState::kFalling, status->gain, target);
    if (status->ramp_state == RampState::kRising || status->ramp_state == RampState::kFull) {
      frame.used = true;
    } else if (status->ramp_state == RampState::kFalling) {
      frame.ramp_energy = energy;
      // Points into source_frames_, which must not grow or be sorted again until the fading
      // sources are chosen.
      fading_.push_back(&frame);
    }
    // Kept even when the frame is not used, so a fading source that finds no place still counts
    // down to silence.
    status->gain = target;
  }
  // The loudest fading sources stay in the mix while they fade.
  const size_t keep = std::min<size_t>(fading_.size(), kMaximumAmountOfMixedAudioSources);
  std::partial_sort(
      fading_.begin(), fading_.begin() + keep, fading_.end(),
      [](const SourceFrame* a, const SourceFrame* b) { return a->ramp_energy > b->ramp_energy; });
  for (size_t i = 0; i < keep; ++i) fading_[i]->used = true;

  // Has to follow the choice of `used` frames, which it logs, and to precede LogSummaryIfDue,
  // which restarts the period both share.
  LogSourceListsIfDue();

  mix_list_.clear();
  for (SourceFrame& frame : source_frames_) {
    if (frame.used) mix_list_.push_back(&frame.status->audio_frame);
  }
}

// Remembers the loudest selected frame of an SSRC in the period. Energy and sample count are
// replaced together, since the summary divides one by the other; a count of 0 becomes 1 to keep
// that division valid.
void AudioMixerImpl::UpdateMixStat(const SourceFrame& frame) {
  const uint32_t ssrc = static_cast<uint32_t>(frame.status->source->Ssrc());
  const uint64_t samples = frame.muted ? 160 : frame.status->audio_frame.samples_per_channel_;
  auto it = mix_stats_.find(ssrc);
  if (it == mix_stats_.end()) {
    MixStat& stat = mix_stats_[ssrc];
    stat.mix_count = 1;
    stat.max_energy = frame.energy;
    stat.samples_per_channel = samples == 0 ? 1 : samples;
    return;
  }
  it->second.mix_count += 1;
  if (frame.energy > it->second.max_energy) {
    it->second.max_energy = frame.energy;
    it->second.samples_per_channel = samples == 0 ? 1 : samples;
  }
}

void AudioMixerImpl::LogSourceListsIfDue() {
  if (clock_->TimeInMilliseconds() - last_summary_ms_ <= kSummaryPeriodMs) return;
  std::string mixing = "AudioMixer, audio_source_mixing_data_list ";
  std::string ramp = "AudioMixer, ramp_list ";
  for (const SourceFrame& frame : source_frames_) {
    const std::string ssrc = std::to_string(static_cast<uint32_t>(frame.status->source->Ssrc()));
    mixing += "[ssrc:" + ssrc + ", is_mixed:" + TrueFalse(frame.status->is_mixed) + "] ";
    ramp += "[ssrc:" + ssrc + ", is_mixed:" + TrueFalse(frame.status->is_mixed) +
            ", is_used:" + TrueFalse(frame.used) + "] ";
  }
  RTC_LOG(LS_INFO) << mixing;
  RTC_LOG(LS_INFO) << ramp;
}

void AudioMixerImpl::LogSummaryIfDue(size_t number_of_sources) {
  const int64_t now = clock_->TimeInMilliseconds();
  if (now - last_summary_ms_ <= kSummaryPeriodMs) return;
  std::string line = "AudioMixer : total mix cnt " + std::to_string(mix_count_) +
                     ", stream list size " + std::to_string(number_of_sources);
  for (const auto& stat : mix_stats_) {
    // The mean square of the loudest frame; its root is the level logged. 160 samples of 100 have
    // an energy of 1600000, a mean of 10000 and a level of 100.
    const uint32_t mean_energy =
        static_cast<uint32_t>(stat.second.max_energy / stat.second.samples_per_channel);
    line += ", [" + std::to_string(stat.first) + "]:" + std::to_string(stat.second.mix_count) +
            ":" + std::to_string(SigProcSqrt(static_cast<int32_t>(mean_energy)));
  }
  RTC_LOG(LS_INFO) << line;
  mix_count_ = 0;
  mix_stats_.clear();
  last_summary_ms_ = now;
}

}  // namespace webrtc
