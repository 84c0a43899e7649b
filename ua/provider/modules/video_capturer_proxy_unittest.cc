#include "ua/provider/modules/video_capturer_proxy.h"

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/screen_resolution_rule.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

const char kCamera[] = "kiv-virtual-camera-0";

webrtc::VideoCaptureCapability Capability(int width, int height, int fps, int type) {
  webrtc::VideoCaptureCapability capability;
  capability.width = width;
  capability.height = height;
  capability.max_fps = fps;
  capability.video_type = type;
  return capability;
}

// A device list read from a script: devices whose reading fails, modes of
// unsupported types, and no module at all.
class ScriptedDeviceList : public CaptureDeviceList {
 public:
  struct Device {
    std::string unique_id;
    bool readable;
    std::vector<webrtc::VideoCaptureCapability> modes;
  };
  explicit ScriptedDeviceList(std::vector<Device> devices) : devices_(std::move(devices)) {}

  uint32_t NumberOfDevices() const override { return static_cast<uint32_t>(devices_.size()); }
  int32_t GetDeviceName(uint32_t index, std::string* name,
                        std::string* unique_id) const override {
    if (index >= devices_.size() || !devices_[index].readable) return -1;
    *name = "name of " + devices_[index].unique_id;
    *unique_id = devices_[index].unique_id;
    return 0;
  }
  int32_t NumberOfCapabilities(const std::string& unique_id) const override {
    const Device* device = Find(unique_id);
    return device ? static_cast<int32_t>(device->modes.size()) : -1;
  }
  int32_t GetCapability(const std::string& unique_id, uint32_t index,
                        webrtc::VideoCaptureCapability* capability) const override {
    const Device* device = Find(unique_id);
    if (!device || index >= device->modes.size()) return -1;
    *capability = device->modes[index];
    return 0;
  }
  rtc::scoped_refptr<webrtc::VideoCaptureModule> CreateModule(const std::string&) const override {
    return nullptr;
  }

 private:
  const Device* Find(const std::string& unique_id) const {
    for (const Device& device : devices_)
      if (device.unique_id == unique_id) return &device;
    return nullptr;
  }
  const std::vector<Device> devices_;
};

rtc::scoped_refptr<VideoCapturerProxy> NewCapturer() {
  return new rtc::RefCountedObject<VideoCapturerProxy>();
}

TEST(CapabilityToFormatTest, NineTypesHaveAFormatAndAnIntervalFromTheFrameRate) {
  struct Case {
    int type;
    int fps;
    bool converts;
    int64_t interval;
    uint32_t fourcc;
  };
  const Case cases[] = {
      {1, 30, true, 33333333, cricket::MakeFourCC('I', '4', '2', '0')},
      {1, 0, true, 100000, cricket::MakeFourCC('I', '4', '2', '0')},
      {14, 15, true, 66666666, cricket::MakeFourCC('N', 'V', '1', '2')},
      {3, 60, true, 16666666, cricket::MakeFourCC('2', '4', 'B', 'G')},
      {12, 30, true, 33333333, cricket::MakeFourCC('M', 'J', 'P', 'G')},
      {15, 30, false, 0, 0},
      {16, 30, false, 0, 0},
      {2, 30, false, 0, 0},
      {0, 30, false, 0, 0},
      {17, 30, false, 0, 0},
  };
  for (const Case& c : cases) {
    cricket::VideoFormat format(1, 2, 3, 4);
    EXPECT_EQ(CapabilityToFormat(Capability(640, 480, c.fps, c.type), &format), c.converts)
        << "type " << c.type;
    if (c.converts) {
      EXPECT_EQ(format.width, 640);
      EXPECT_EQ(format.height, 480);
      EXPECT_EQ(format.interval, c.interval) << "type " << c.type << " fps " << c.fps;
      EXPECT_EQ(format.fourcc, c.fourcc) << "type " << c.type;
    } else {
      EXPECT_EQ(format.width, 1) << "untouched for type " << c.type;
      EXPECT_EQ(format.interval, 3);
    }
  }
}

TEST(VideoCapturerProxyTest, InitFromDeviceOnTheVirtualCameraBindsItsModule) {
  rtc::scoped_refptr<VideoCapturerProxy> capturer = NewCapturer();
  ASSERT_EQ(capturer->InitFromDevice(kCamera), 1);
  ASSERT_NE(capturer->module_proxy(), nullptr);
  EXPECT_EQ(capturer->GetCapabilities().size(), 5u);
  EXPECT_EQ(capturer->GetSupportedFormats().size(), 5u);
  EXPECT_EQ(capturer->GetCapabilities()[0].width, 1280);
  // The device's own module is bound: a start runs the camera, which the
  // proxy over it reports too.
  cricket::VideoFormat best;
  ASSERT_TRUE(capturer->GetBestCaptureFormat(
      cricket::VideoFormat(640, 480, 33333333, cricket::FOURCC_ANY), &best));
  EXPECT_EQ(capturer->Start(best), cricket::CS_STARTING);
  EXPECT_TRUE(capturer->IsRunning());
  EXPECT_TRUE(capturer->module_proxy()->CaptureStarted());
  {
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(capturer->Start(best), cricket::CS_FAILED);
    EXPECT_TRUE(log.Contains("The capturer is already running"));
  }
  capturer->Stop();
  EXPECT_FALSE(capturer->IsRunning());

  // An empty id is a prefix of every id: the first device's modes are read,
  // but its module is asked for by the id as given, which names none.
  rtc::scoped_refptr<VideoCapturerProxy> first = NewCapturer();
  EXPECT_EQ(first->InitFromDevice(""), -3);
  EXPECT_EQ(first->GetCapabilities().size(), 5u);
}

TEST(VideoCapturerProxyTest, InitFromDeviceFailuresHaveTheirCodes) {
  EXPECT_EQ(NewCapturer()->InitFromDevice(kCamera, [] { return nullptr; }), -1);
  {
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(NewCapturer()->InitFromDevice("no-such-camera"), -2);
    EXPECT_TRUE(log.Contains("Failed to find capturer for id: no-such-camera"));
  }
  // The second device cannot be read; the third matches by prefix, keeps
  // its BGRA mode as a capability without a format, and has no module.
  rtc::scoped_refptr<VideoCapturerProxy> capturer = NewCapturer();
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(capturer->InitFromDevice("cam-b", [] {
    return std::make_unique<ScriptedDeviceList>(std::vector<ScriptedDeviceList::Device>{
        {"cam-a", true, {}},
        {"cam-b-hidden", false, {Capability(1, 1, 1, 1)}},
        {"cam-b-2", true, {Capability(640, 480, 30, 15), Capability(320, 240, 15, 14)}}});
  }), -3);
  EXPECT_TRUE(log.Contains("Ignoring unsupported WebRTC capture format 15"));
  ASSERT_EQ(capturer->GetCapabilities().size(), 2u);
  EXPECT_EQ(capturer->GetCapabilities()[0].video_type, 15);
  ASSERT_EQ(capturer->GetSupportedFormats().size(), 1u);
  EXPECT_EQ(capturer->GetSupportedFormats()[0].width, 320);
  EXPECT_EQ(capturer->module_proxy(), nullptr);
}

TEST(VideoCapturerProxyTest, InitFromCapabilitiesBindsAProxyWithoutDevice) {
  const CaptureCapabilityItem items[] = {{1280, 720, 30, 1, false}, {640, 360, 0, 15, false}};
  rtc::scoped_refptr<VideoCapturerProxy> capturer = NewCapturer();
  EXPECT_EQ(capturer->InitFromCapabilities(items, 2), 0);
  ASSERT_EQ(capturer->GetCapabilities().size(), 2u);
  EXPECT_EQ(capturer->GetCapabilities()[1].video_type, 15);
  ASSERT_EQ(capturer->GetSupportedFormats().size(), 1u);
  ASSERT_NE(capturer->module_proxy(), nullptr);
  // The proxy is the bound module: starting the capturer starts it.
  cricket::VideoFormat best;
  ASSERT_TRUE(capturer->GetBestCaptureFormat(
      cricket::VideoFormat(1280, 720, 33333333, cricket::FOURCC_ANY), &best));
  EXPECT_EQ(capturer->Start(best), cricket::CS_STARTING);
  EXPECT_TRUE(capturer->module_proxy()->CaptureStarted());
  capturer->Stop();
  EXPECT_FALSE(capturer->module_proxy()->CaptureStarted());

  rtc::scoped_refptr<VideoCapturerProxy> empty = NewCapturer();
  EXPECT_EQ(empty->InitFromCapabilities(nullptr, 0), 0);
  EXPECT_TRUE(empty->GetCapabilities().empty());
  EXPECT_TRUE(empty->GetSupportedFormats().empty());
  EXPECT_NE(empty->module_proxy(), nullptr);
  // Nothing supported: the capturer starts in the wanted size in I420.
  ASSERT_TRUE(empty->GetBestCaptureFormat(
      cricket::VideoFormat(640, 480, 33333333, cricket::FOURCC_ANY), &best));
  EXPECT_EQ(best.fourcc, cricket::MakeFourCC('I', '4', '2', '0'));
  EXPECT_EQ(best.width, 640);
}

TEST(ScreenResolutionRuleTest, Table) {
  struct Case {
    ScreenSize frame;
    ScreenSize configured;
    ScreenSize expected;
  };
  const Case cases[] = {
      // No configured size: the long side comes down in steps.
      {{2560, 1440}, {0, 0}, {1920, 1080}},
      {{3000, 2000}, {0, 0}, {2880, 1920}},
      {{5120, 2880}, {0, 0}, {3840, 2160}},
      {{1920, 1080}, {0, 0}, {1920, 1080}},
      {{1080, 2340}, {0, 0}, {880, 1920}},
      {{2000, 2000}, {0, 0}, {1920, 1920}},
      {{0, 1080}, {0, 0}, {0, 1080}},
      // A configured size below the frame's area is taken as it is.
      {{1920, 1080}, {1280, 720}, {1280, 720}},
      {{1080, 1920}, {1280, 720}, {1280, 720}},
      {{1080, 1920}, {720, 1280}, {720, 1280}},
      // Above it, the frame's own size brought to 16 and 2.
      {{1366, 768}, {1920, 1080}, {1360, 764}},
      {{1919, 1079}, {1920, 1080}, {1904, 1070}},
      {{1921, 1081}, {1920, 1080}, {1920, 1080}},
      // Beyond 3840 x 2160.
      {{7680, 4320}, {7680, 4320}, {3840, 2160}},
      {{3000, 2000}, {7680, 4320}, {2992, 1994}},
      {{2000, 3000}, {7680, 4320}, {2000, 3000}},
      {{1280, 720}, {1280, 0}, {1280, 720}},
      {{1280, 720}, {-1, 720}, {1280, 720}},
  };
  for (const Case& c : cases) {
    const ScreenSize got = ScreenResolution(c.frame, c.configured);
    EXPECT_EQ(got.width, c.expected.width)
        << c.frame.width << "x" << c.frame.height << " in " << c.configured.width << "x"
        << c.configured.height;
    EXPECT_EQ(got.height, c.expected.height)
        << c.frame.width << "x" << c.frame.height << " in " << c.configured.width << "x"
        << c.configured.height;
  }
}

}  // namespace
