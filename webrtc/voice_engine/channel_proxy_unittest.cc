/*
 * Tests what the proxy adds to the calls it forwards: the clamping of delays, the logging of
 * refusals, the cut CNAME and the check for an empty handle. The fixture builds a real Channel
 * whose coding module is a DelayRecordingCoding, so a delay passes through the proxy's clamp and
 * the channel's range check before it lands in delays_. Setting delays_.result makes that module
 * refuse, and statistics_ keeps the last error the channel reported.
 */
#include "webrtc/voice_engine/channel_proxy.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/recording_process_thread_for_test.h"
#include "webrtc/voice_engine/channel.h"
#include "webrtc/voice_engine/output_mixer.h"
#include "webrtc/voice_engine/scripted_channel_audio_coding.h"
#include "webrtc/voice_engine/voice_statistics.h"

namespace webrtc {
namespace voe {
namespace {

// The scripted coding module, recording the delays it is given and
// refusing them on request.
class DelayRecordingCoding : public test::ScriptedChannelAudioCoding {
 public:
  // Kept outside the module, because the channel owns the module while the test has to read the
  // delays and change the result.
  struct Script {
    std::vector<int> minimum_delays;
    std::vector<int> base_delays;
    int result = 0;
  };
  DelayRecordingCoding(test::ScriptedCodingLog* log, Script* script)
      : ScriptedChannelAudioCoding(log), script_(script) {}
  int SetMinimumPlayoutDelay(int delay_ms) override {
    script_->minimum_delays.push_back(delay_ms);
    return script_->result;
  }
  int SetBaseMinimumPlayoutDelay(int delay_ms) override {
    script_->base_delays.push_back(delay_ms);
    return script_->result;
  }

 private:
  Script* const script_;
};

// One real channel with its engine links, driven through a proxy.
class ChannelProxyTest : public ::testing::Test {
 protected:
  ChannelProxyTest()
      : statistics_(1),
        output_mixer_(OutputMixer::Create(1)),
        adm_(AudioDeviceModuleImpl::Create(99, AudioDeviceModuleImpl::kPlatformLinux)),
        encoder_queue_("AudioEncoderQueue") {
    ChannelConfig config;
    // The factory captures the fixture and hands out addresses of coding_ and delays_, so both
    // must outlive the channel.
    config.audio_coding_factory = [this](const AcmConfig&) {
      return std::unique_ptr<ChannelAudioCoding>(new DelayRecordingCoding(&coding_, &delays_));
    };
    Channel* channel = new Channel(0, 1, config);
    // The engine links are set before Init, and both steps must succeed for the tests to mean
    // anything.
    EXPECT_EQ(0, channel->SetEngineInformation(statistics_, *output_mixer_, process_thread_, *adm_,
                                               nullptr, nullptr, &encoder_queue_));
    EXPECT_EQ(0, channel->Init());
    owner_.reset(new VoiceChannelOwner(channel));
    proxy_.reset(new ChannelProxy(*owner_, adm_.get()));
  }
  ~ChannelProxyTest() override {
    // Terminate runs while the mixer, process thread, device and encoder queue still exist. Both
    // handles to the channel are then dropped before those members are destroyed.
    owner_->channel()->Terminate();
    proxy_.reset();
    owner_.reset();
  }

  Channel* channel() { return owner_->channel(); }

  test::ScriptedCodingLog coding_;
  DelayRecordingCoding::Script delays_;
  VoiceStatistics statistics_;
  std::unique_ptr<OutputMixer> output_mixer_;
  test::RecordingProcessThread process_thread_;
  rtc::scoped_refptr<AudioDeviceModuleImpl> adm_;
  rtc::TaskQueue encoder_queue_;
  std::unique_ptr<VoiceChannelOwner> owner_;
  std::unique_ptr<ChannelProxy> proxy_;
};

TEST_F(ChannelProxyTest, DelaysAreClampedToTenSeconds) {
  const struct {
    int requested;
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int, and the minus sign is applied only afterwards.
    int passed;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {10000, 10000}, {10001, 10000}, {-2147483647 - 1, 0}};
  std::vector<int> expected;
  for (const auto& c : cases) {
    proxy_->SetMinimumPlayoutDelay(c.requested);
    proxy_->SetSyncDesiredDelay(c.requested);
    expected.push_back(c.passed);
  }
  // The two setters end in different module calls, so separate lists show that neither is routed
  // to the other.
  EXPECT_EQ(expected, delays_.minimum_delays);
  EXPECT_EQ(expected, delays_.base_delays);
}

TEST_F(ChannelProxyTest, ADelayTheChannelRefusesIsLogged) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  proxy_->SetMinimumPlayoutDelay(100);
  proxy_->SetSyncDesiredDelay(100);
  // With result 0 nothing may be logged, which ties the later messages to the refusal. As 100 ms
  // is in range, only the coding module can refuse it.
  EXPECT_EQ(0, log.Count("Error setting"));

  delays_.result = -1;
  proxy_->SetMinimumPlayoutDelay(100);
  proxy_->SetSyncDesiredDelay(100);
  EXPECT_EQ(1, log.Count("Error setting minimum playout delay."));
  EXPECT_EQ(1, log.Count("Error setting desired delay."));
}

TEST_F(ChannelProxyTest, CnameIsCutToWhatTheChannelStores) {
  // The RTCP sender refuses names over 255 characters: a 300-character
  // name only goes in cut.
  EXPECT_EQ(-1, channel()->SetRTCP_CNAME(std::string(256, 'c').c_str()));
  ASSERT_EQ(10026, statistics_.LastError());
  // Clears the error provoked above; otherwise the loop would read the old 10026.
  statistics_.SetLastError(0);

  for (size_t length : {size_t{255}, size_t{300}}) {
    SCOPED_TRACE(length);
    proxy_->SetRTCP_CNAME(std::string(length, 'a'));
    // The proxy's setter returns nothing, so success shows only in the error staying 0. The length
    // 255 passes whole and 300 is cut to 255.
    EXPECT_EQ(0, statistics_.LastError());
  }
}

TEST(ChannelProxyDeathTest, AnEmptyOwnerStopsTheProcess) {
  // Two arguments select the public constructor, the one with the check.
  EXPECT_DEATH(ChannelProxy(VoiceChannelOwner(nullptr), nullptr),
               "Check failed: channel_owner_.channel()");
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
