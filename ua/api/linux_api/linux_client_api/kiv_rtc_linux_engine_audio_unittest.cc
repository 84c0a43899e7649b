// The service engine's audio profile, bitrate caps and device errors through
// the real SDK core down to the scripted provider, and the audio profile
// request of the library through the carrier.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/linux_api/linux_client_api/linux_engine_test_fixture.h"
#include "ua/api/linux_api/linux_client_api/linux_vyra_carrier.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/server_feature_switches.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"

namespace {

class EngineAudioTest : public linux_engine_test::LinuxEngineTest {
 protected:
  void TearDown() override {
    LinuxEngineTest::TearDown();
    GetServerFeatureSwitches().g_enable_stereo_mode = false;
    GetServerFeatureSwitches().pxf_params_profile = 0;
  }
};

TEST_F(EngineAudioTest, AudioTypesReachTheProviderAsProfiles) {
  struct Case {
    bool stereo;
    int audio_type;
    const char* reaches;  // null: no call
  };
  // The external audio source is mono (the engine's start value).
  const Case cases[] = {
      {false, 2, "1 0"}, {false, 1, "1 0"}, {false, 0, "1 0"}, {false, 3, nullptr},
      {true, 2, "17 0"}, {true, 1, "1 0"},  {true, 0, "1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stereo) + " " + std::to_string(c.audio_type));
    GetServerFeatureSwitches().g_enable_stereo_mode = c.stereo;
    std::vector<std::string> expected = script_.ArgsOf("SetAudioProfile");
    if (c.reaches) expected.push_back(c.reaches);
    EXPECT_EQ(0, engine_->SetAudioProfile(c.audio_type));
    EXPECT_EQ(expected, script_.ArgsOf("SetAudioProfile"));
  }
}

TEST_F(EngineAudioTest, ScreenBitrateReachesTheProviderAsTheScreenShareCap) {
  EXPECT_EQ(-1, engine_->UpdateBitrateInfo(1500000, 15, 1));  // no screen input yet
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 1, 0));
  EXPECT_EQ(0, engine_->UpdateBitrateInfo(1500000, 15, 1));
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 0));
  // A camera cap reaches the SDK core as source 0, which caps screen shares only.
  EXPECT_EQ(-1, engine_->UpdateBitrateInfo(1500000, 15, 0));
  EXPECT_EQ(std::vector<std::string>{"quorix_stream quorix_video_screen_share 1500000 15"},
            script_.ArgsOf("SetMaxBitrateBpsandMaxFramerate"));
}

TEST_F(EngineAudioTest, CameraFailureReachesTheCarrierAsAnEngineError) {
  VideoDeviceEvent event;
  event.type = 6;
  event.error = 3;
  engine_->sdk_for_testing()->OnCollectVideoDeviceEvent(event);
  EXPECT_TRUE(carrier_.WaitFor("error " + std::to_string(SDK_RESULT_CAMERA_ERROR_3)));
}

// The library's request arrives as a packet on the carrier, which runs the
// real engine and SDK core over the scripted provider.
class CarrierAudioProfileTest : public sdk_test::SdkCoreTest {};

TEST_F(CarrierAudioProfileTest, AudioProfileRequestReachesTheProvider) {
  kiv_test::ScopedTempDir logs;
  LinuxVyraCarrier carrier([](int) {}, logs.path(), false);
  GetServerFeatureSwitches().g_enable_stereo_mode = true;
  const std::string body = R"({"audiotype":2})";
  AGENT_HEADER header = {};
  header.cmd = AGENT_CMD_SET_AUDIO_PROFILE;
  header.seq = 5;
  header.packet_size = static_cast<uint32_t>(sizeof(header) + body.size());
  carrier.OnProcessPacket(header, reinterpret_cast<const uint8_t*>(body.data()),
                          static_cast<uint32_t>(body.size()));
  ASSERT_TRUE(script_.WaitFor("SetAudioProfile"));
  EXPECT_EQ(std::vector<std::string>{"17 0"}, script_.ArgsOf("SetAudioProfile"));
  GetServerFeatureSwitches().g_enable_stereo_mode = false;
}

}  // namespace
