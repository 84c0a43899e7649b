#include "webrtc/modules/video_capture/video_capture_factory.h"

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/modules/video_capture/linux/device_info_linux.h"

namespace webrtc {
namespace {

// Created objects are the Linux device information and are destroyed
// through the base (checked for leaks by the sanitizer build).
TEST(VideoCaptureFactoryTest, CreatesLinuxDeviceInfo) {
  std::unique_ptr<videocapturemodule::DeviceInfoImpl> info(
      VideoCaptureFactory::CreateDeviceInfo());
  ASSERT_NE(nullptr, info);
  EXPECT_NE(nullptr,
            dynamic_cast<videocapturemodule::DeviceInfoLinux*>(info.get()));
  std::unique_ptr<videocapturemodule::DeviceInfoImpl> second(
      VideoCaptureFactory::CreateDeviceInfo());
  EXPECT_NE(info.get(), second.get());
}

}  // namespace
}  // namespace webrtc
