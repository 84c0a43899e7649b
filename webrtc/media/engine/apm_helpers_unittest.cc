/*
 * Runs the helpers against a real AudioProcessing and checks the log line each table row expects.
 * All rows share one module, so settings made by earlier rows are still in force for later ones.
 * Rows that expect no line compare a text snapshot of the module taken before and after the call.
 */
#include "webrtc/media/engine/apm_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"

namespace webrtc {
namespace {

// The switches and levels the helpers set, as one text.
std::string StateOf(AudioProcessing* apm) {
  // Flags print as 0 or 1, so a running suppressor at level 2 reads "ns 1/2".
  return "aec " + std::to_string(apm->echo_cancellation()->is_enabled()) + " aecm " +
         std::to_string(apm->echo_control_mobile()->is_enabled()) + " cng " +
         std::to_string(apm->echo_control_mobile()->IsComfortNoiseEnabled()) + " ns " +
         std::to_string(apm->noise_suppression()->is_enabled()) + "/" +
         std::to_string(apm->noise_suppression()->Level()) + " agc " +
         std::to_string(apm->gain_control()->enabled()) + " target " +
         std::to_string(apm->gain_control()->target_level_dbfs());
}

// Each helper's success line; the typing switch writes none and changes
// nothing.
TEST(ApmHelpersTest, SuccessLinesAndTheInertTypingSwitch) {
  // The name only labels a failure, through SCOPED_TRACE.
  struct Row {
    const char* name;
    std::function<void(AudioProcessing*)> call;
    const char* line;  // empty: no line and no change
  };
  // The aecm row passes mode 1, so its delay and level arguments are not used.
  const Row rows[] = {
      {"metrics", [](AudioProcessing* apm) { apm_helpers::SetEcMetricsStatus(apm, true); },
       "EC metrics set to 1"},
      {"cng", [](AudioProcessing* apm) { apm_helpers::SetAecmMode(apm, false); },
       "CNG set to 0"},
      {"aecm", [](AudioProcessing* apm) { apm_helpers::SetEcStatus(apm, true, 0, 1, 0); },
       "Echo control set to 1 with mode 1"},
      {"ns", [](AudioProcessing* apm) { apm_helpers::SetNsStatus(apm, true, true, 2); },
       "NS set to 1, enable_extended = 1, level = 2"},
      {"typing on", [](AudioProcessing* apm) { apm_helpers::SetTypingDetectionStatus(apm, true); },
       ""},
      {"typing off",
       [](AudioProcessing* apm) { apm_helpers::SetTypingDetectionStatus(apm, false); }, ""},
  };
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Taken afresh for each row, so changes made by earlier rows do not count.
    const std::string before = StateOf(apm.get());
    // A new sink per row keeps the count to the lines of this call.
    kiv_test::CapturingLogSink log;
    row.call(apm.get());
    if (*row.line) {
      EXPECT_EQ(1, log.CountExact(row.line));
    } else {
      // Error lines would fail this too, not just a success line.
      EXPECT_TRUE(log.lines().empty());
      EXPECT_EQ(before, StateOf(apm.get()));
    }
  }
}

}  // namespace
}  // namespace webrtc
