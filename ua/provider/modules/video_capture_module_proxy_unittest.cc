#include "ua/provider/modules/video_capture_module_proxy.h"

#include "gtest/gtest.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// A module answering what the test scripts and counting the calls.
class ScriptedModule : public webrtc::VideoCaptureImpl {
 public:
  int32_t BeginCapture(const webrtc::VideoCaptureCapability& capability) override {
    ++begins;
    begun_width = capability.width;
    return begin_result;
  }
  int32_t EndCapture() override { return end_result; }
  bool CaptureStarted() override { return started; }
  int32_t CaptureSettings(webrtc::VideoCaptureCapability* settings) override {
    settings->width = 1234;
    return settings_result;
  }

  int32_t begin_result = 0;
  int32_t end_result = 0;
  int32_t settings_result = 0;
  bool started = false;
  int begins = 0;
  int begun_width = 0;
};

webrtc::VideoCaptureCapability Capability(int width) {
  webrtc::VideoCaptureCapability capability;
  capability.width = width;
  return capability;
}

TEST(VideoCaptureModuleProxyTest, WithoutInnerModuleAnswersFromItsOwnStartedFlag) {
  rtc::scoped_refptr<VideoCaptureModuleProxy> proxy =
      new rtc::RefCountedObject<VideoCaptureModuleProxy>(nullptr);
  EXPECT_EQ(proxy->EndCapture(), 0);  // never started
  EXPECT_FALSE(proxy->CaptureStarted());
  EXPECT_EQ(proxy->BeginCapture(Capability(640)), 0);
  EXPECT_TRUE(proxy->CaptureStarted());
  EXPECT_EQ(proxy->BeginCapture(Capability(640)), -1);
  EXPECT_TRUE(proxy->CaptureStarted());
  EXPECT_EQ(proxy->EndCapture(), 0);
  EXPECT_FALSE(proxy->CaptureStarted());
  EXPECT_EQ(proxy->BeginCapture(Capability(640)), 0);

  webrtc::VideoCaptureCapability settings = Capability(77);
  EXPECT_EQ(proxy->CaptureSettings(&settings), -1);
  EXPECT_EQ(settings.width, 77);
}

TEST(VideoCaptureModuleProxyTest, WithInnerModuleGivesItsAnswersAndNeverStartsItself) {
  rtc::scoped_refptr<ScriptedModule> inner = new rtc::RefCountedObject<ScriptedModule>();
  rtc::scoped_refptr<VideoCaptureModuleProxy> proxy =
      new rtc::RefCountedObject<VideoCaptureModuleProxy>(inner);
  inner->begin_result = -7;
  inner->end_result = -3;
  inner->settings_result = 5;
  EXPECT_EQ(proxy->BeginCapture(Capability(320)), -7);
  EXPECT_EQ(inner->begun_width, 320);
  inner->begin_result = 0;
  // The proxy's own flag stays down: every start is forwarded.
  EXPECT_EQ(proxy->BeginCapture(Capability(320)), 0);
  EXPECT_EQ(proxy->BeginCapture(Capability(320)), 0);
  EXPECT_EQ(inner->begins, 3);
  EXPECT_FALSE(proxy->CaptureStarted());
  inner->started = true;
  EXPECT_TRUE(proxy->CaptureStarted());
  webrtc::VideoCaptureCapability settings;
  EXPECT_EQ(proxy->CaptureSettings(&settings), 5);
  EXPECT_EQ(settings.width, 1234);
  EXPECT_EQ(proxy->EndCapture(), -3);
}

}  // namespace
