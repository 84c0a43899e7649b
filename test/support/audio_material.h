#ifndef TEST_SUPPORT_AUDIO_MATERIAL_H_
#define TEST_SUPPORT_AUDIO_MATERIAL_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace kiv_test {

// Test audio made at test time by the independent tools sox and espeak-ng,
// mono 16-bit at the given rate, repeatable from run to run. Each returns no
// samples when the tool fails.

// sox -n ... synth <effects>: e.g. Sox(16000, {"synth", "1", "sine", "1000"}).
std::vector<int16_t> Sox(int sample_rate, const std::vector<std::string>& synth_effects);
// A sine of the given peak amplitude (of 32767) and length.
std::vector<int16_t> SoxSine(int sample_rate, double frequency_hz, double amplitude,
                             double seconds);
// A logarithmic sweep from start_hz to end_hz of the given peak amplitude.
std::vector<int16_t> SoxSweep(int sample_rate, double start_hz, double end_hz, double amplitude,
                              double seconds);
// Pink noise scaled to the given RMS level in dBFS; the same on every run.
std::vector<int16_t> SoxPinkNoise(int sample_rate, double rms_dbfs, double seconds);
// A sentence spoken by espeak-ng (in its default voice, or the one named,
// such as "en+f3"), resampled by sox to the rate.
std::vector<int16_t> EspeakSpeech(int sample_rate, const std::string& text,
                                  const std::string& voice = "");
// |samples| coded by opusenc at |kbps| and decoded by opusdec at 48 kHz, as
// a call's far end arrives; the same length as |samples|.
std::vector<int16_t> OpusRoundTrip(const std::vector<int16_t>& samples, int kbps);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_AUDIO_MATERIAL_H_
