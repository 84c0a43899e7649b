/*
 * Measures what a receiver heard against what was sent by running sox and Python fixtures as child
 * processes. Both measuring entry points share one helper, which resamples the sent file to the
 * heard file's rate, runs a script on the pair and parses its printed JSON. A failure comes back
 * as a null value with the reason in the error string, which is left untouched on success.
 */
#include "test/call_acceptance/audio_figures.h"

#include <stdio.h>

#include "test/support/child_process.h"
#include "test/support/room_server_process.h"
#include "test/support/sox_tools.h"
#include "test/support/wav_file.h"

namespace kiv_test {
namespace {

// Keeps a path with spaces as one shell word; the text itself must hold no single quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

bool MakeCallMaterial(const ScopedTempDir& dir, std::string* speech, std::string* tone,
                      std::string* output) {
  *output = RunCommand(
      "/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import forwarding_anchor;"
      " print(*forwarding_anchor.make_material(sys.argv[2], int(sys.argv[3])))' " +
      Quoted(FixturePath("")) + " " + Quoted(dir.path()) + " " +
      std::to_string(kCallMaterialSeconds) + " 2>&1");
  *speech = dir.File("speech.wav");
  *tone = dir.File("tone.wav");
  // Judged by the files' lengths, not by the command's output: for 10 s of material each must last
  // more than 9 s.
  return SoxStats(*speech)["Length s"] > kCallMaterialSeconds - 1 &&
         SoxStats(*tone)["Length s"] > kCallMaterialSeconds - 1;
}

namespace {

// The JSON that |script| (a fixture taking --sent, --sent-t0, --heard,
// --heard-t0, then |extra|) prints for the sent material brought to the
// heard file's rate.
Json::Value Measure(const std::string& script, const std::string& sent_wav, double sent_t0,
                    const std::string& heard_wav, double heard_t0, const std::string& extra,
                    const ScopedTempDir& scratch, std::string* error) {
  WavAudio heard;
  if (!ReadWavFile(heard_wav, &heard) || heard.sample_rate <= 0) {
    *error = "cannot read " + heard_wav;
    return Json::Value();
  }
  // Numbers the resampled files across calls, so two measurements sharing one scratch directory
  // write different files.
  static int made = 0;
  const std::string sent = scratch.File("sent-at-heard-rate-" + std::to_string(made++) + ".wav");
  RunCommand("sox -V1 " + Quoted(sent_wav) + " -r " + std::to_string(heard.sample_rate) +
             " -b 16 -c 1 " + Quoted(sent));
  // The fixed text takes 23 characters and a present-day epoch time with six decimals 17, so 57
  // and the terminator fit.
  char times[96];
  snprintf(times, sizeof(times), " --sent-t0 %.6f --heard-t0 %.6f", sent_t0, heard_t0);
  const std::string command = "/usr/bin/python3 " + Quoted(FixturePath(script)) + " --sent " +
                              Quoted(sent) + " --heard " + Quoted(heard_wav) + times + extra;
  // Stderr is merged in so that a failing script's message reaches the error below.
  const std::string output = RunCommand(command + " 2>&1");
  Json::Value figures = ParseJson(output);
  if (figures.isObject()) return figures;
  *error = command + "\n" + output;
  return Json::Value();
}

}  // namespace

Json::Value AudioFigures(const std::string& sent_wav, double sent_t0, const std::string& heard_wav,
                         double heard_t0, double tone_hz, const ScopedTempDir& scratch,
                         std::string* error) {
  // A tone of 0 or less leaves the option out.
  return Measure("call_audio_figures.py", sent_wav, sent_t0, heard_wav, heard_t0,
                 tone_hz > 0 ? " --tone-hz " + std::to_string(tone_hz) : "", scratch, error);
}

Json::Value AudioDelaySpread(const std::string& sent_wav, double sent_t0,
                             const std::string& heard_wav, double heard_t0,
                             const ScopedTempDir& scratch, std::string* error) {
  return Measure("call_delay_spread.py", sent_wav, sent_t0, heard_wav, heard_t0, "", scratch,
                 error);
}

}  // namespace kiv_test
