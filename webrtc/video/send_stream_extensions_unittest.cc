/*
 * Runs the extension registration against two real RTP modules and checks both what they ended up
 * with and what was logged. The fixture has no direct query for a registration, so its helpers
 * deregister a type and read the result, which changes the modules: a type can be asked about once
 * per registration. Since both modules receive the same calls, an expected log line appears twice.
 */
#include "webrtc/video/send_stream_extensions.h"

#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

class SendStreamExtensionsTest : public ::testing::Test {
 protected:
  SendStreamExtensionsTest() {
    RtpRtcpModuleConfig config;
    config.clock = &clock_;
    // More than one module is needed to show that a refusal by the first does not keep the second
    // from being asked.
    for (int i = 0; i < 2; ++i) owned_.push_back(RtpRtcpModule::Create(config));
    for (auto& module : owned_) modules_.push_back(module.get());
  }

  // Whether every module sends `type` (and forgets it, so ask once).
  bool RegisteredOnAll(RTPExtensionType type) {
    bool all = true;
    // The call stands before `&& all` so that it still runs on the second module after the first
    // has failed; the other order would short-circuit and leave the type registered there.
    for (RtpRtcpModule* module : modules_) all = module->DeregisterSendRtpHeaderExtension(type) == 0 && all;
    return all;
  }
  bool RegisteredOnNone(RTPExtensionType type) {
    for (RtpRtcpModule* module : modules_) {
      // A result of 0 means the type was registered, and it is now removed from this module; later
      // modules are then left untouched.
      if (module->DeregisterSendRtpHeaderExtension(type) == 0) return false;
    }
    return true;
  }

  // Declared before the modules, which were given its address, so that it is destroyed after them.
  SimulatedClock clock_{1000};
  std::vector<std::unique_ptr<RtpRtcpModule>> owned_;
  // Borrowed pointers into owned_, in the form the function under test takes.
  std::vector<RtpRtcpModule*> modules_;
};

TEST_F(SendStreamExtensionsTest, AClashingRemoteDescriptionLosesOnlyTheRefusedExtensions) {
  kiv_test::CapturingLogSink log;
  // Rotation takes id 4 first, so the transport sequence number is refused on the same id. The
  // unknown URI and id 259 are refused too, and the content type is dropped by its switch without
  // a log line.
  RegisterSendStreamExtensions(modules_,
                               {RtpExtension(RtpExtension::kVideoRotationUri, 4),
                                RtpExtension(RtpExtension::kTransportSequenceNumberUri, 4),
                                RtpExtension("urn:example:unknown", 5),
                                RtpExtension(RtpExtension::kAbsSendTimeUri, 256 + 3),
                                RtpExtension(RtpExtension::kVideoContentTypeUri, 6)},
                               {/*video_content_type=*/false, /*media_extension=*/true});

  EXPECT_TRUE(RegisteredOnAll(kRtpExtensionVideoRotation));
  EXPECT_TRUE(RegisteredOnNone(kRtpExtensionTransportSequenceNumber));
  // 259 must not wrap onto id 3.
  EXPECT_TRUE(RegisteredOnNone(kRtpExtensionAbsoluteSendTime));
  EXPECT_TRUE(RegisteredOnNone(kRtpExtensionVideoContentType));
  EXPECT_TRUE(RegisteredOnAll(kRtpExtensionMediaExtensionData));
  EXPECT_EQ(2, log.Count("Send stream refused header extension " +
                         std::string(RtpExtension::kTransportSequenceNumberUri) + " id 4"));
  EXPECT_EQ(2, log.Count("Send stream refused header extension urn:example:unknown id 5"));
  EXPECT_EQ(2, log.Count("refused header extension " + std::string(RtpExtension::kAbsSendTimeUri) + " id 259"));
  // The two spaces are real: the logged prefix ends with one and the next literal starts with
  // another.
  EXPECT_EQ(2, log.Count("VideoSendStreamImpl::VideoSendStreamImpl  ext " +
                         std::string(RtpExtension::kVideoRotationUri) + " id 4"));
  // No remote extension here uses id 14, so the media extension finds it free.
  EXPECT_FALSE(log.Contains("refused the media extension"));
}

TEST_F(SendStreamExtensionsTest, AnotherExtensionOnTheMediaExtensionIdKeepsItsPlace) {
  kiv_test::CapturingLogSink log;
  // Rotation gets id 14 because the remote's list is registered before the media extension is
  // tried.
  RegisterSendStreamExtensions(modules_, {RtpExtension(RtpExtension::kVideoRotationUri, 14)},
                               {/*video_content_type=*/false, /*media_extension=*/true});
  EXPECT_TRUE(RegisteredOnNone(kRtpExtensionMediaExtensionData));
  EXPECT_TRUE(RegisteredOnAll(kRtpExtensionVideoRotation));
  EXPECT_EQ(2, log.Count("Send stream refused the media extension on id 14: the id is taken"));
}

TEST_F(SendStreamExtensionsTest, ContentTypeOnlyWithItsTrialAndMediaExtensionOnlyWithItsSwitch) {
  // The reverse of the switches in the tests above, with an id that clashes with nothing.
  RegisterSendStreamExtensions(modules_, {RtpExtension(RtpExtension::kVideoContentTypeUri, 6)},
                               {/*video_content_type=*/true, /*media_extension=*/false});
  EXPECT_TRUE(RegisteredOnAll(kRtpExtensionVideoContentType));
  EXPECT_TRUE(RegisteredOnNone(kRtpExtensionMediaExtensionData));
}

}  // namespace
}  // namespace webrtc
