#include "webrtc/modules/rtp_rtcp/source/sequence_number_unwrapper.h"

#include <gtest/gtest.h>

#include <vector>

namespace webrtc {
namespace {

TEST(SequenceNumberUnwrapperTest, UnwrapsSequencesAsTables) {
  struct Case {
    std::vector<uint16_t> input;
    std::vector<int64_t> expected;
  };
  const Case cases[] = {
      {{65535, 0}, {65535, 65536}},
      {{0, 65535}, {0, 65535}},  // Older but numerically larger: never below 0.
      {{100, 99, 101}, {100, 99, 101}},
      {{65000, 100, 65500}, {65000, 65636, 65500}},
      {{0, 32768}, {0, 32768}},        // Half a wrap, numerically greater: newer.
      {{32768, 0, 32768}, {32768, 0, 32768}},  // Half a wrap, smaller: older.
      {{40000, 5000, 60000, 10}, {40000, 70536, 60000, 65546}},
  };
  for (const Case& c : cases) {
    SequenceNumberUnwrapper unwrapper;
    std::vector<int64_t> result;
    for (uint16_t v : c.input) result.push_back(unwrapper.Unwrap(v));
    EXPECT_EQ(c.expected, result) << "first input " << c.input[0];
  }
}

}  // namespace
}  // namespace webrtc
