/*
 * These tests check how long the process-wide manager, its camera cache and the sources it hands
 * out last. Instance tests release first, since an earlier test may have left a manager behind.
 * The camera test builds its own manager, yet still works on file-level state shared by all
 * managers, so its steps depend on their order.
 */
#include "ua/device_manager/device_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/device_manager/videoCapturer/virtual_camera_module.h"

namespace {

using kiv_test::VirtualCameraDevices;

TEST(DeviceManagerTest, OneInstanceUntilReleasedThenAFreshEmptyOne) {
  DeviceManager::ReleaseDeviceManager(nullptr);
  DeviceManager::ReleaseDeviceManager(nullptr);  // without an instance: nothing
  DeviceManager* first = DeviceManager::GetInstance();
  EXPECT_EQ(first, DeviceManager::GetInstance());
  first->GetSourceManager()->GetOrCreatDataInputProxy(LocalSourceType::kCamera);
  ASSERT_EQ(1u, first->GetSourceManager()->entry_count());

  DeviceManager::ReleaseDeviceManager(nullptr);
  DeviceManager* second = DeviceManager::GetInstance();
  // Compares contents, not pointers, because the allocator may give the second manager the first
  // one's address.
  EXPECT_EQ(0u, second->GetSourceManager()->entry_count());
  EXPECT_EQ(0u, second->GetSinkManager()->entry_count());
  DeviceManager::ReleaseDeviceManager(nullptr);
}

TEST(DeviceManagerTest, ARefreshReplacesTheCacheAndTheCachedListStandsAsItIs) {
  DeviceManager manager;
  // Production's device layer lists nothing: a refresh empties the cache.
  EXPECT_TRUE(manager.GetVideoDeviceList(nullptr, false).empty());
  EXPECT_TRUE(manager.GetVideoDeviceList(nullptr, true).empty());

  DeviceManager::SetCameraEnumeratorForTesting(VirtualCameraDevices);
  EXPECT_TRUE(manager.GetVideoDeviceList(nullptr, true).empty());  // not refreshed yet
  // The enumerator runs inside this refresh; setting it above left the cache alone.
  std::vector<CameraDeviceInfo> listed = manager.GetVideoDeviceList(nullptr, false);
  ASSERT_EQ(1u, listed.size());
  EXPECT_EQ("KivRTC virtual camera", listed[0].name);
  EXPECT_EQ("kiv-virtual-camera-0", listed[0].unique_id);

  DeviceManager::SetCameraEnumeratorForTesting(nullptr);
  EXPECT_EQ(1u, manager.GetVideoDeviceList(nullptr, true).size());
  // With no enumerator the refresh stores an empty list, which also leaves the shared cache empty
  // for later tests.
  EXPECT_TRUE(manager.GetVideoDeviceList(nullptr, false).empty());
  EXPECT_TRUE(manager.GetVideoDeviceList(nullptr, true).empty());
}

TEST(DeviceManagerTest, ASourceStillHeldOutlivesTheManager) {
  DeviceManager::ReleaseDeviceManager(nullptr);
  std::shared_ptr<VideoDataInputProxy> held =
      DeviceManager::GetInstance()->GetSourceManager()->GetOrCreatDataInputProxy(
          LocalSourceType::kScreen);
  ASSERT_TRUE(held);
  std::weak_ptr<VideoDataInputProxy> watch = held;
  DeviceManager::ReleaseDeviceManager(nullptr);
  EXPECT_FALSE(watch.expired());
  // The test's reference is the last one, so expiry here shows that the release dropped the
  // manager's own.
  held.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
