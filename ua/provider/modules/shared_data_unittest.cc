#include "ua/provider/modules/shared_data.h"

#include "gtest/gtest.h"
#include "ua/provider/modules/audio_device_ctl_access.h"

namespace {

TEST(SharedDataTest, AudioDeviceCtlIsNullUntilTheProviderCreatesIt) {
  EXPECT_EQ(SharedData::Instance(), SharedData::Instance());
  EXPECT_EQ(nullptr, SharedData::Instance()->GetAudioDeviceCtl());
  EXPECT_EQ(SharedData::Instance()->GetAudioDeviceCtl(), GetAudioDeviceCtl());
}

}  // namespace
