// The mixing and effect operations through the SDK core, over the
// provider's own stream object and file decoder.

#include <string>

#include "gtest/gtest.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"

namespace sdk_test {
namespace {

TEST_F(SdkCoreTest, AMixingFileThatCannotPlayAnswersZeroAndReportsItsFailureOnTheLooper) {
  ASSERT_NE(nullptr, Create());
  EXPECT_EQ(0, sdk_->StartAudioMixing("/nonexistent/tone.wav", false, false, -1));
  ASSERT_TRUE(listener_.WaitFor("OnAudioPlayingStateChanged 107 -1"));
  // An effect's start is awaited; its states are the mixing stream's only.
  EXPECT_EQ(-1, sdk_->PlayAudioEffect(3, "/nonexistent/effect.wav", 1, true));
  EXPECT_EQ(-1, sdk_->SetAudioMixingVolume(40)) << "the failed start left no stream";
  EXPECT_EQ(0, sdk_->StopAudioMixing());
  Flush();
  EXPECT_EQ(1, listener_.Count("OnAudioPlayingStateChanged 107 -1"));
  EXPECT_EQ(0, listener_.Count("OnAudioPlayingStateChanged 107 3"));
  for (const std::string& thread : listener_.threads()) EXPECT_EQ("KivRTCSDKLooper", thread);
}

}  // namespace
}  // namespace sdk_test
