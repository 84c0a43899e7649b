/*
 * Installs a recording sink around each test and checks the text and length it receives.
 */
#include "webrtc/modules/audio_processing/include/effect_log.h"

#include <string>

#include "gtest/gtest.h"
#include "webrtc/common_audio/effect_log.h"

namespace webrtc {
namespace {

std::string g_text;
// No real length is negative, so -1 means the sink has not run yet.
int g_length = -1;

void RecordText(const char* text, int length) {
  g_text = text;
  g_length = length;
}

class EffectLogTest : public ::testing::Test {
 protected:
  void SetUp() override { EffectLogSetCallback(&RecordText); }
  // Keeps the recording sink from outliving the test.
  void TearDown() override { EffectLogResetCallback(); }
};

TEST_F(EffectLogTest, FormatsIntoTheInstalledSink) {
  EffectLogPrintf("[audio]: pitch %d, level %.1f", 3, 0.5);
  EXPECT_EQ("[audio]: pitch 3, level 0.5", g_text);
  EXPECT_EQ(27, g_length);
}

TEST_F(EffectLogTest, CutsLongTextTo2047Characters) {
  // Longer than the 2048-byte buffer, whose last byte holds the terminator.
  const std::string long_text(3000, 'x');
  EffectLogPrintf("%s", long_text.c_str());
  EXPECT_EQ(2047, g_length);
  EXPECT_EQ(std::string(2047, 'x'), g_text);
}

}  // namespace
}  // namespace webrtc
