/*
 * Synthesises the two signals of an echo test. Far-end speech is convolved with a decaying noise
 * response, delayed, and mixed with pink noise and, if asked for, a second voice. All signals
 * share one length in samples, so the same index means the same moment in each. A failed synthesis
 * is passed up as an empty vector and ends in an empty scenario.
 */
#include "test/support/echo_scenario.h"

#include <math.h>

#include <algorithm>
#include <random>

#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"

namespace kiv_test {
namespace {

// Each sentence is synthesised once, then the set is repeated in order and cut at |length|.
// Returning on an empty part also keeps the loop below from running forever on parts that add
// nothing.
std::vector<int16_t> SpeechOf(int sample_rate, const std::vector<const char*>& sentences,
                              size_t length) {
  std::vector<int16_t> speech;
  std::vector<std::vector<int16_t>> parts;
  for (const char* text : sentences) {
    parts.push_back(EspeakSpeech(sample_rate, text));
    if (parts.back().empty()) return {};
  }
  while (speech.size() < length) {
    for (const auto& part : parts) speech.insert(speech.end(), part.begin(), part.end());
  }
  speech.resize(length);
  return speech;
}

std::vector<double> RoomResponse(int sample_rate, double rt60_seconds, double gain_db) {
  // The fixed seed gives the same room on every run.
  std::mt19937 random(1234);
  std::normal_distribution<double> gaussian(0.0, 1.0);
  const size_t length = static_cast<size_t>(rt60_seconds * sample_rate);
  std::vector<double> h(length);
  double energy = 0;
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // At t = rt60_seconds the factor is exp(-6.9), about 0.001, which is a fall of 60 dB. With the
    // defaults the response has 0.12 * 16000 = 1920 taps.
    h[i] = gaussian(random) * exp(-6.9 * t / rt60_seconds);
    energy += h[i] * h[i];
  }
  // Dividing by the root of the energy makes the gain independent of the room's length: at -6 dB
  // the squares of the taps sum to about 0.25.
  const double scale = pow(10.0, gain_db / 20) / sqrt(energy);
  for (double& v : h) v *= scale;
  return h;
}

// Saturates, since casting a double outside the int16_t range is undefined.
int16_t Clamp(double x) {
  return static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, round(x))));
}

}  // namespace

EchoScenario MakeEchoScenario(const EchoScenarioOptions& o) {
  EchoScenario scenario;
  const size_t length = static_cast<size_t>(o.seconds * o.sample_rate);
  scenario.far = SpeechOf(o.sample_rate,
                          {"The echo of a voice returns a little later, and softer.",
                           "Seven silver spoons lay on the kitchen table all night.",
                           "Please call me back when the meeting has ended, if you can."},
                          length);
  // The extra second leaves a margin, so that the noise covers every sample mixed below.
  const std::vector<int16_t> noise = SoxPinkNoise(o.sample_rate, o.noise_dbfs, o.seconds + 1);
  if (scenario.far.empty() || noise.size() < length) return {};
  std::vector<double> far(scenario.far.begin(), scenario.far.end());
  const std::vector<double> echo =
      Convolve(far, RoomResponse(o.sample_rate, o.rt60_seconds, o.echo_gain_db));
  scenario.near_voice.assign(length, 0);
  if (o.near_voice_from_seconds >= 0) {
    const size_t start = static_cast<size_t>(o.near_voice_from_seconds * o.sample_rate);
    const std::vector<int16_t> voice = SpeechOf(
        o.sample_rate, {"A second talker answers, a little louder than the echo."}, length);
    if (voice.empty()) return {};
    // The voice begins with its first word at |start|. It is |length| samples long, so i - start
    // stays in range; a start past the end adds nothing.
    for (size_t i = start; i < length; ++i) scenario.near_voice[i] = voice[i - start];
  }
  const size_t jump_at = o.jump_at_seconds >= 0
                             ? static_cast<size_t>(o.jump_at_seconds * o.sample_rate)
                             : length;
  scenario.near.resize(length);
  for (size_t i = 0; i < length; ++i) {
    const int delay_ms = i < jump_at ? o.delay_ms : o.delay_ms + o.jump_ms;
    // At 16 kHz, 60 ms is 960 samples, and after a 40 ms jump 1600. At the jump the read position
    // in |echo| steps back 640 samples, so that stretch is heard twice.
    const size_t delay = static_cast<size_t>(delay_ms) * o.sample_rate / 1000;
    const double e = i >= delay ? echo[i - delay] : 0.0;
    // The sum is kept in double and clamped once, so a partial sum may pass the 16-bit range
    // without being clipped.
    scenario.near[i] = Clamp(e + noise[i] + scenario.near_voice[i]);
  }
  return scenario;
}

}  // namespace kiv_test
