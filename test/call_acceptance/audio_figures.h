#ifndef TEST_CALL_ACCEPTANCE_AUDIO_FIGURES_H_
#define TEST_CALL_ACCEPTANCE_AUDIO_FIGURES_H_

#include <string>

#include <json/json.h>

#include "test/support/sanitizer_profile.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// What a receiver heard of what a sender pushed, as call_audio_figures.py
// tells it (delay_ms, level_db, frequency_hz, envelope_corr, gaps, with
// |tone_hz| tone_present): |sent_wav| (any rate; its first sample pushed at
// wall time |sent_t0|) against |heard_wav| (16-bit mono, its first sample
// heard at |heard_t0|), both brought to the heard file's rate in |scratch|.
// Null with the reason in |error| when they could not be made.
// How long the calls' material lasts: the anchor's 10 s, 4 s in a sanitized
// build (whose applications run the same cases several times slower).
constexpr int kCallMaterialSeconds = kSanitizedBuild ? 4 : 10;

// Writes the material of the calls (the anchor's: kCallMaterialSeconds of
// espeak-ng speech and of a 1 kHz tone, 48 kHz mono) into |dir| as speech.wav
// and tone.wav; false with what the tools said in |output| when they could
// not be made.
bool MakeCallMaterial(const ScopedTempDir& dir, std::string* speech, std::string* tone,
                      std::string* output);

Json::Value AudioFigures(const std::string& sent_wav, double sent_t0, const std::string& heard_wav,
                         double heard_t0, double tone_hz, const ScopedTempDir& scratch,
                         std::string* error);

// The spread of the delay over the call's windows (call_delay_spread.py:
// windows, median_ms, p90_ms, min_ms, max_ms) of speech, as AudioFigures
// takes its files and times.
Json::Value AudioDelaySpread(const std::string& sent_wav, double sent_t0,
                             const std::string& heard_wav, double heard_t0,
                             const ScopedTempDir& scratch, std::string* error);

}  // namespace kiv_test

#endif  // TEST_CALL_ACCEPTANCE_AUDIO_FIGURES_H_
