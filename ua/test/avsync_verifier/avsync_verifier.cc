/*
 * Reduces pictures to colour codes and sound blocks to tone frequencies, and pairs the two to log
 * how far audio and video are apart. Two maps built once translate between code and frequency.
 * Whichever mark of a pair ends first waits in a pending map, and the other one logs the offset
 * and clears it, so a pair never waits on both sides.
 */
#include "ua/test/avsync_verifier/avsync_verifier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

// Only the first 7 characters count: "Enabled-x" passes, "Enable" doesn't.
bool IsAvsyncVerifierEnabled() {
  return webrtc::field_trial::FindFullName("Avsync-Verifier").compare(0, 7, "Enabled") == 0;
}

YuvColorMark SampleYuvColorMark(const uint8_t* y, int stride_y, const uint8_t* u, int stride_u,
                                const uint8_t* v, int stride_v) {
  YuvColorMark mark;
  mark.y0 = y[stride_y / 2];
  mark.u0 = u[stride_u / 2];
  mark.v0 = v[stride_v / 2];
  // Rounds to the nearest 50, so small coding errors vanish: 75 to 124 give 100, and 255 gives
  // 250.
  mark.y = (mark.y0 + 25) / 50 * 50;
  // The sum wraps at 256, so 64 to 191 become 128, while values near either end, such as 10 or
  // 250, become 0.
  mark.u = static_cast<uint8_t>(mark.u0 + 64) & 0x80;
  mark.v = static_cast<uint8_t>(mark.v0 + 64) & 0x80;
  mark.code = (mark.y << 16) | (mark.u << 8) | mark.v;
  return mark;
}

int32_t YuvColorCode(const uint8_t* y, int stride_y, const uint8_t* u, int stride_u,
                     const uint8_t* v, int stride_v) {
  return SampleYuvColorMark(y, stride_y, u, stride_u, v, stride_v).code;
}

AvsyncVerifier::AvsyncVerifier() {
  for (int n = 0; n < kPairs; ++n) {
    // For n = 7 this gives Y 100, U 128, V 128 and 280 Hz.
    const int32_t code = (50 * (n / 4 + 1)) << 16 | ((n & 2) ? 128 << 8 : 0) | ((n & 1) ? 128 : 0);
    colour_to_frequency_[code] = 210 + 10 * n;
  }
  for (const auto& pair : colour_to_frequency_) frequency_to_colour_[pair.second] = pair.first;
}

AvsyncVerifier& AvsyncVerifier::Instance() {
  static AvsyncVerifier* const verifier = new AvsyncVerifier();
  return *verifier;
}

void AvsyncVerifier::OnYuvColorPicked(int32_t code, int64_t time_ms) {
  const auto pair = colour_to_frequency_.find(code);
  if (pair == colour_to_frequency_.end()) return;
  const int32_t frequency = pair->second;
  const auto audio = pending_audio_.find(frequency);
  if (audio == pending_audio_.end()) {
    // A newer mark of the same colour replaces the waiting time.
    pending_video_[code] = time_ms;
    return;
  }
  // Both methods log audio time minus video time, so a positive offset means the audio came later:
  // video 1000 and audio 1040 log 40.
  RTC_LOG(LS_INFO) << "OnYuvColorPicked offset " << (audio->second - time_ms) << " c " << code
                   << " bf " << frequency;
  pending_audio_.erase(audio);
  pending_video_.erase(code);
}

void AvsyncVerifier::OnBaseFrequencyTracked(int32_t frequency, int64_t time_ms) {
  const auto pair = frequency_to_colour_.find(frequency);
  if (pair == frequency_to_colour_.end()) return;
  const int32_t code = pair->second;
  const auto video = pending_video_.find(code);
  if (video == pending_video_.end()) {
    pending_audio_[frequency] = time_ms;
    return;
  }
  RTC_LOG(LS_INFO) << "OnBaseFrequencyTracked offset " << (time_ms - video->second) << " c " << code
                   << " bf " << frequency;
  pending_video_.erase(video);
  pending_audio_.erase(frequency);
}

int AvsyncVerifier::TrackAudioBaseFrequency(const int16_t* samples, size_t count, int sample_rate,
                                            int* lag_bound) {
  const int bound = *lag_bound;
  // At 48000 Hz the lags run from 119 to 228; the extra 1 reaches slightly above 400 Hz.
  const int lb = sample_rate / 400 - 1;
  const int ub = sample_rate / 210;
  // Below 800 Hz the lowest lag would be 0 or negative: no lag is examined.
  const bool usable = samples && lb >= 1 && lb <= ub;
  constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
  double max_value = 0;
  int max_lag = 0;
  for (int lag = lb; usable && static_cast<size_t>(lag) < count / 2 && lag < bound && lag <= ub;
       ++lag) {
    double sum = 0;
    for (size_t k = 0; k + lag < count; ++k)
      sum += static_cast<double>(samples[k]) * samples[k + lag];
    // Dividing by the number of products keeps longer lags, which have fewer, comparable.
    const double value = sum / static_cast<double>(count - lag);
    const double gain = value - max_value;
    // The first lag is taken whatever its value, even a negative one. Later ones must be clearly
    // larger, so a tie keeps the shorter lag.
    if (max_lag == 0 || gain > kEpsilon ||
        gain > kEpsilon * std::max(std::fabs(value), std::fabs(max_value))) {
      max_value = value;
      max_lag = lag;
    } else {
      RTC_LOG(LS_VERBOSE) << "acfv " << value << " max_avfv " << max_value << " lag " << lag
                          << " max_lag " << max_lag;
    }
  }
  if (max_lag == 0) {
    RTC_LOG(LS_VERBOSE) << "max_avfv " << 0 << " lag " << 0 << " plag " << bound << " pplag "
                        << bound << " n " << count << " lb " << lb << " ub " << ub;
    // *lag_bound keeps its value here.
    return -1;
  }
  *lag_bound = max_lag;
  // Rounds to the nearest 10: lag 170 at 48000 Hz gives 282, then 280.
  const int result = (sample_rate / max_lag + 5) / 10 * 10;
  RTC_LOG(LS_VERBOSE) << "max_avfv " << max_value << " lag " << max_lag << " plag " << max_lag
                      << " pplag " << bound << " af " << result << " "
                      << static_cast<double>(sample_rate) / max_lag << " n " << count << " lb "
                      << lb << " ub " << ub;
  return result;
}
