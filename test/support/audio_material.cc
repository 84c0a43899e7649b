/*
 * Makes test signals by running command-line tools on files in a temporary directory and reading
 * the resulting WAV file back. The sine, sweep and noise makers only build a synth argument list
 * for one shared sox call, while speech chains espeak-ng into sox and the Opus round trip chains
 * opusenc into opusdec. A step runs only when the one before it succeeded, and a failed step ends
 * in an empty vector. The directory object stays in scope until the samples are in memory.
 */
#include "test/support/audio_material.h"

#include <math.h>
#include <stdio.h>
#include <sys/wait.h>

#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/wav_file.h"

namespace kiv_test {

namespace {

// Runs a tool to completion; true on exit status 0.
bool Run(const std::vector<std::string>& argv) {
  ChildProcess tool(argv, /*merge_stderr=*/true);
  if (!tool.started())
    return false;
  // The output is dropped, but draining it first keeps a talkative tool from blocking on a full
  // pipe and never exiting. Reading and waiting have a limit of 60 s each.
  tool.ReadAll(60000);
  const int status = tool.Wait(60000);
  // Wait gives -1 on a time-out, which must be ruled out before the macros read the value as a
  // status word.
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<int16_t> ReadMono(const std::string& path, int sample_rate) {
  WavAudio audio;
  // Another rate or channel count is treated as a failure, so a caller cannot measure samples at a
  // rate it did not ask for.
  if (!ReadWavFile(path, &audio) || audio.channels != 1 || audio.sample_rate != sample_rate)
    return {};
  return audio.samples;
}

// sox applies format options to the file name that follows them, so the path has to stay last.
std::vector<std::string> SoxOutput(int sample_rate, const std::string& path) {
  return {"-r", std::to_string(sample_rate), "-c", "1", "-b", "16", "-e", "signed-integer",
          path};
}

// Fixed notation with six decimals: an amplitude of 1 is 1/32767 = 0.0000305 and goes out as
// "0.000031", so very small levels are slightly rounded.
std::string Number(double v) {
  char text[64];
  snprintf(text, sizeof(text), "%.6f", v);
  return text;
}

}  // namespace

std::vector<int16_t> Sox(int sample_rate, const std::vector<std::string>& synth_effects) {
  ScopedTempDir dir("kiv_sox_");
  const std::string path = dir.File("out.wav");
  // -R: the same noise on every run; -D: no dither.
  std::vector<std::string> argv = {"sox", "-R", "-D", "-n"};
  for (const std::string& a : SoxOutput(sample_rate, path))
    argv.push_back(a);
  for (const std::string& a : synth_effects)
    argv.push_back(a);
  if (!Run(argv))
    return {};
  return ReadMono(path, sample_rate);
}

std::vector<int16_t> SoxSine(int sample_rate, double frequency_hz, double amplitude,
                             double seconds) {
  // synth runs at full scale and vol is a linear factor, so an amplitude of 16383.5 becomes
  // "0.500000".
  return Sox(sample_rate, {"synth", Number(seconds), "sine", Number(frequency_hz), "vol",
                           Number(amplitude / 32767.0)});
}

std::vector<int16_t> SoxSweep(int sample_rate, double start_hz, double end_hz, double amplitude,
                              double seconds) {
  return Sox(sample_rate, {"synth", Number(seconds), "sine",
                           Number(start_hz) + "/" + Number(end_hz), "vol",
                           Number(amplitude / 32767.0)});
}

std::vector<int16_t> SoxPinkNoise(int sample_rate, double rms_dbfs, double seconds) {
  std::vector<int16_t> noise = Sox(sample_rate, {"synth", Number(seconds), "pinknoise"});
  const double rms = Rms(noise.data(), noise.size());
  // Rms is 0 for an empty vector too, so a failed sox run leaves here as well, before the division
  // below.
  if (rms == 0)
    return {};
  // For -20 dBFS the target RMS is 3276.8; noise measured at 1638.4 then gets a gain of 2.
  const double gain = 32768.0 * pow(10.0, rms_dbfs / 20) / rms;
  for (int16_t& s : noise) {
    const double v = round(s * gain);
    // Clamped before the cast, because converting a double outside the int16_t range is undefined.
    // Clipped peaks leave the RMS a little under the requested level.
    s = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
  }
  return noise;
}

std::vector<int16_t> EspeakSpeech(int sample_rate, const std::string& text,
                                  const std::string& voice) {
  ScopedTempDir dir("kiv_espeak_");
  const std::string spoken = dir.File("spoken.wav");
  // espeak-ng opens an audio client even when it writes a file; that
  // client keeps its cookie under $HOME and its runtime directory under
  // $XDG_RUNTIME_DIR (else a /tmp/pulse-* left behind): both go here.
  std::vector<std::string> speak = {"env", "HOME=" + dir.path(), "XDG_RUNTIME_DIR=" + dir.path(),
                                    "espeak-ng", "-w", spoken};
  if (!voice.empty()) speak.insert(speak.end(), {"-v", voice});
  // The text is one argument of its own and no shell is involved, so spaces and quotes in it need
  // no escaping.
  speak.push_back(text);
  if (!Run(speak)) return {};
  const std::string path = dir.File("out.wav");
  std::vector<std::string> argv = {"sox", "-D", spoken};
  for (const std::string& a : SoxOutput(sample_rate, path))
    argv.push_back(a);
  if (!Run(argv))
    return {};
  return ReadMono(path, sample_rate);
}

std::vector<int16_t> OpusRoundTrip(const std::vector<int16_t>& samples, int kbps) {
  ScopedTempDir dir("kiv_opus_");
  WavAudio audio;
  audio.sample_rate = 48000;
  audio.channels = 1;
  audio.samples = samples;
  const std::string in = dir.File("in.wav"), coded = dir.File("coded.opus"),
                    out = dir.File("out.wav");
  if (!WriteWavFile(in, audio) ||
      !Run({"opusenc", "--quiet", "--bitrate", std::to_string(kbps), in, coded}) ||
      !Run({"opusdec", "--quiet", "--rate", "48000", coded, out}))
    return {};
  std::vector<int16_t> decoded = ReadMono(out, 48000);
  // A shorter decode counts as a failure; extra samples are cut from the end.
  if (decoded.size() < samples.size()) return {};
  decoded.resize(samples.size());
  return decoded;
}

}  // namespace kiv_test
