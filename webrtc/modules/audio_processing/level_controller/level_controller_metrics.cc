/*
 * Accumulates sums and maxima per frame and, on the 1000th, converts them to whole decibels, adds
 * them to the histograms, logs them and starts again from zero. Energies arrive per frame and are
 * divided by the frame length to give power per sample, so Initialize must know the rate.
 */
#include "webrtc/modules/audio_processing/level_controller/level_controller_metrics.h"

#include <math.h>

#include <algorithm>

#include "webrtc/rtc_base/checked_div_exact.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/counts_histogram.h"

namespace webrtc {
namespace {

constexpr int kFramesPerReport = 1000;
constexpr double kFullScaleDb = 90.30899810791016;  // 20 log10(32768)

// Takes a power, so levels must be squared first: 16384 squared gives about 84.29 - 90.31 = -6.02,
// and the cast drops the fraction towards zero to give -6.
int PowerToDbfs(float x) { return static_cast<int>(10.0 * log10(static_cast<double>(x)) - kFullScaleDb); }
// Squaring makes the factor 10 right for an amplitude gain: 10 gives 20 dB and 2 gives 6 dB. The
// gain must not be 0; those from the gain selector are at least 1.
int GainToDb(float gain) { return static_cast<int>(10.0 * log10(static_cast<double>(gain * gain))); }

}  // namespace

void LevelControllerMetrics::Initialize(int sample_rate_hz) {
  frame_length_ = static_cast<float>(rtc::CheckedDivExact(sample_rate_hz, 100));
  // Drops a partly filled interval, so that frames from before and after a reset never share a
  // report.
  Reset();
}

void LevelControllerMetrics::Reset() {
  metrics_frame_counter_ = 0;
  gain_sum_ = peak_level_sum_ = noise_energy_sum_ = 0.f;
  max_gain_ = max_peak_level_ = max_noise_energy_ = 0.f;
}

void LevelControllerMetrics::Update(float long_term_peak_level, float noise_energy, float gain,
                                    float frame_peak_level) {
  gain_sum_ += gain;
  peak_level_sum_ += long_term_peak_level;
  noise_energy_sum_ += noise_energy;
  max_gain_ = std::max(max_gain_, gain);
  max_peak_level_ = std::max(max_peak_level_, long_term_peak_level);
  max_noise_energy_ = std::max(max_noise_energy_, noise_energy);
  // With 10 ms frames this is one report every 10 s. Report has to run before Reset clears the
  // totals it reads.
  if (++metrics_frame_counter_ == kFramesPerReport) {
    Report(long_term_peak_level, frame_peak_level);
    Reset();
  }
}

void LevelControllerMetrics::Report(float long_term_peak_level, float frame_peak_level) {
  // The small term keeps log10 away from zero, whose infinite result could not be cast to int; a
  // power of 0 comes out as -190.
  const int max_noise_power = PowerToDbfs(max_noise_energy_ / frame_length_ + 1e-10f);
  const int average_noise_power =
      PowerToDbfs(noise_energy_sum_ / (frame_length_ * kFramesPerReport) + 1e-10f);
  const int max_peak_level = PowerToDbfs(max_peak_level_ * max_peak_level_ + 1e-10f);
  // Levels are averaged first and squared afterwards, so this is the mean level and not the mean
  // power.
  const float average_peak = peak_level_sum_ / kFramesPerReport;
  const int average_peak_level = PowerToDbfs(average_peak * average_peak + 1e-10f);
  const int max_gain = GainToDb(max_gain_);
  const int average_gain = GainToDb(gain_sum_ / kFramesPerReport);

  // Function-local statics are built on the first report and shared by all instances, so several
  // controllers add to the same histograms.
  static CountsHistogram max_noise("WebRTC.Audio.LevelControl.MaxNoisePower", -90, 0, 50);
  static CountsHistogram average_noise("WebRTC.Audio.LevelControl.AverageNoisePower", -90, 0,
                                       50);
  static CountsHistogram max_peak("WebRTC.Audio.LevelControl.MaxPeakLevel", -90, 0, 50);
  static CountsHistogram average_peak_histogram("WebRTC.Audio.LevelControl.AveragePeakLevel",
                                                -90, 0, 50);
  static CountsHistogram max_gain_histogram("WebRTC.Audio.LevelControl.MaxGain", 0, 33, 30);
  static CountsHistogram average_gain_histogram("WebRTC.Audio.LevelControl.AverageGain", 0, 33,
                                                30);
  max_noise.Add(max_noise_power);
  average_noise.Add(average_noise_power);
  max_peak.Add(max_peak_level);
  average_peak_histogram.Add(average_peak_level);
  max_gain_histogram.Add(max_gain);
  average_gain_histogram.Add(average_gain);

  // The last two values describe only the frame that completed the interval and go to the log, not
  // to a histogram.
  RTC_LOG(LS_INFO) << "Level Controller metrics: {"
                   << "Max noise power: " << max_noise_power << " dBFS, "
                   << "Average noise power: " << average_noise_power << " dBFS, "
                   << "Max long term peak level: " << max_peak_level << " dBFS, "
                   << "Average long term peak level: " << average_peak_level << " dBFS, "
                   << "Max gain: " << max_gain << " dB, "
                   << "Average gain: " << average_gain << " dB, "
                   << "Long term peak level: "
                   << PowerToDbfs(long_term_peak_level * long_term_peak_level + 1e-10f)
                   << " dBFS, "
                   << "Last frame peak level: "
                   << PowerToDbfs(frame_peak_level * frame_peak_level + 1e-10f) << " dBFS"
                   << "}";
}

}  // namespace webrtc
