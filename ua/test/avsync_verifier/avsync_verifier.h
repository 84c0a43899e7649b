#ifndef UA_TEST_AVSYNC_VERIFIER_AVSYNC_VERIFIER_H_
#define UA_TEST_AVSYNC_VERIFIER_AVSYNC_VERIFIER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <unordered_map>

// Whether the "Avsync-Verifier" field trial's group begins with "Enabled".
bool IsAvsyncVerifierEnabled();

// The colour mark of an I420 picture: the byte at stride / 2 of each plane's
// first row (y0, u0, v0), Y quantised to multiples of 50 and U, V to 0 or
// 128 (y, u, v), and the code (y << 16) | (u << 8) | v.
struct YuvColorMark {
  int y0, y, u0, u, v0, v;
  int32_t code;
};
YuvColorMark SampleYuvColorMark(const uint8_t* y, int stride_y, const uint8_t* u, int stride_u,
                                const uint8_t* v, int stride_v);
int32_t YuvColorCode(const uint8_t* y, int stride_y, const uint8_t* u, int stride_u,
                     const uint8_t* v, int stride_v);

// Measures, in test runs, how far a remote user's audio is from their video:
// the sender shows one of 20 solid colours while playing the tone of the
// matching frequency; each side reports a mark when it ends, and the verifier
// logs the difference of the two reports' times. The reports run on one
// thread (the provider's signalling thread), so it takes no lock.
class AvsyncVerifier {
 public:
  // Pair n: Y 50 x (n / 4 + 1), U 128 for bit 1, V 128 for bit 0, 210 + 10 n Hz.
  static constexpr int kPairs = 20;

  AvsyncVerifier();
  AvsyncVerifier(const AvsyncVerifier&) = delete;
  AvsyncVerifier& operator=(const AvsyncVerifier&) = delete;

  // The process-wide verifier.
  static AvsyncVerifier& Instance();

  // A video mark of `code`, last seen at `time_ms`, ended.
  void OnYuvColorPicked(int32_t code, int64_t time_ms);
  // A tone mark of `frequency`, last heard at `time_ms`, ended.
  void OnBaseFrequencyTracked(int32_t frequency, int64_t time_ms);

  // The base frequency (210 .. 400 Hz, rounded to 10 Hz) of a block of mono
  // samples by its strongest normalised autocorrelation lag, examining lags
  // below *lag_bound; the lag found goes into *lag_bound. -1 when no lag was
  // examined (too few samples, a rate below 800 Hz). Touches no state.
  static int TrackAudioBaseFrequency(const int16_t* samples, size_t count, int sample_rate,
                                     int* lag_bound);

  size_t pending_video() const { return pending_video_.size(); }
  size_t pending_audio() const { return pending_audio_.size(); }

 private:
  std::unordered_map<int32_t, int32_t> colour_to_frequency_;
  std::unordered_map<int32_t, int32_t> frequency_to_colour_;
  std::map<int32_t, int64_t> pending_video_;
  std::map<int32_t, int64_t> pending_audio_;
};

#endif  // UA_TEST_AVSYNC_VERIFIER_AVSYNC_VERIFIER_H_
