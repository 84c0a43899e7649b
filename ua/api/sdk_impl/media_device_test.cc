#include "ua/api/sdk_impl/media_device_test.h"

#include <atomic>

#include "ua/api/sdk_impl/modules/sdk_log.h"

namespace {

std::atomic<MediaDeviceTestImpl::Factory> g_factory{nullptr};

}  // namespace

std::unique_ptr<MediaDeviceTestImpl> MediaDeviceTestImpl::Create(
    MediaDeviceLevelObserver* observer, KivSDKInterfaceImpl* sdk) {
  if (Factory factory = g_factory.load()) return factory(observer, sdk);
  SDK_LOG_CLASS(LS_ERROR, "MediaDeviceTestImpl")
      << "Create---not available yet: no audio device test streams in this build";
  return nullptr;
}

void MediaDeviceTestImpl::SetFactoryForTesting(Factory factory) { g_factory = factory; }
