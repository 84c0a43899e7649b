/*
 * Runs CheckBitrateParameters over a table of limits and compares the returned error and the
 * logged line with the expected message.
 */
#include "webrtc/pc/peerconnection_bitrate.h"

#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"

namespace webrtc {
namespace {

// Where several rules are broken, the row pins down their order: -1, -5, -9 breaks all six, yet
// only the minimum is reported. Equal limits, as in 100, 100, 100, are accepted.
TEST(BitrateParametersTest, RefusesInconsistentLimitsWithTheFirstBrokenRule) {
  const std::optional<int> none;
  struct Case {
    std::optional<int> min, current, max;
    const char* message;  // null: accepted
  } cases[] = {
      {0, none, none, nullptr},
      {none, none, none, nullptr},
      {30000, 300000, 2000000, nullptr},
      {100, 100, 100, nullptr},
      {-1, none, none, "min_bitrate_bps <= 0"},
      {-1, -5, -9, "min_bitrate_bps <= 0"},
      {200, 100, none, "current_bitrate_bps < min_bitrate_bps"},
      {none, -1, none, "curent_bitrate_bps < 0"},
      {none, 300, 200, "max_bitrate_bps < current_bitrate_bps"},
      {300, none, 200, "max_bitrate_bps < min_bitrate_bps"},
      {none, none, -1, "max_bitrate_bps < 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "accepted");
    // A new sink for each case, so that lines of an earlier refusal cannot spoil the counts.
    kiv_test::CapturingLogSink log;
    PeerConnectionInterface::BitrateParameters bitrate;
    bitrate.min_bitrate_bps = c.min;
    bitrate.current_bitrate_bps = c.current;
    bitrate.max_bitrate_bps = c.max;
    RTCError error = CheckBitrateParameters(bitrate);
    if (!c.message) {
      EXPECT_TRUE(error.ok());
      // An accepted set of limits must also leave the log empty.
      EXPECT_TRUE(log.lines().empty());
      continue;
    }
    EXPECT_EQ(RTCErrorType::INVALID_PARAMETER, error.type());
    EXPECT_STREQ(c.message, error.message());
    EXPECT_EQ(1, log.CountExact(std::string(c.message) + " (INVALID_PARAMETER)"));
  }
}

}  // namespace
}  // namespace webrtc
