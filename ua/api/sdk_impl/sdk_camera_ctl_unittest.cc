/*
 * Runs a real SdkCameraCtl over virtual camera devices and checks what each operation leaves
 * behind. The fixture installs its own device manager as the global instance and adds a publish
 * stream built on the same one, so an open through the controller lands where the tests can look.
 * They compare the returned code, the entries of `devices_.sources`, the sources of the publish
 * stream and the captured log lines. Which cameras are listed depends on a second global hook, the
 * enumerator, which a test must set before it expects a device.
 */
#include "ua/api/sdk_impl/sdk_camera_ctl.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdkmediastream/fake_local_media.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/device_manager/videoCapturer/virtual_camera_module.h"

namespace {

using kiv_test::VirtualCameraDevices;
using kiv_test::VirtualCameraModule;
using kiv_test::VirtualCameraSources;

// Hands out the fixture's own `sources`, so a test can script the results of init and start before
// an open and afterwards inspect the module and the entries that the open made.
class VirtualCameraDevicesManager : public DeviceManager {
 public:
  KivSDKVideoSourceManager* GetSourceManager() override { return &sources; }
  VirtualCameraSources sources;
};

class SdkCameraCtlTest : public ::testing::Test {
 protected:
  // `camera_` exists before this body runs, because its default member initialiser comes first.
  // The controller is therefore constructed without the test instance or a publish stream in
  // place, and both must be there before the first operation.
  SdkCameraCtlTest() {
    DeviceManager::SetInstanceForTesting(&devices_);
    streams_.AddPublishStream(std::make_shared<SdkPublishStream>(nullptr, &devices_));
  }
  // The order matters: the controller ends its camera while the test device manager and the
  // publish stream are still in place. The publish stream goes next, since it was built with a
  // pointer to `devices_`, and the global instance is cleared last, before `devices_` itself is
  // destroyed.
  ~SdkCameraCtlTest() override {
    DeviceManager::SetCameraEnumeratorForTesting(nullptr);
    camera_.reset();
    streams_.AddPublishStream(nullptr);
    DeviceManager::SetInstanceForTesting(nullptr);
  }

  // Setting the enumerator alone does not fill the controller's list; the explicit listing does,
  // and a choice by name or id is checked against that list.
  void ListVirtualCamera() {
    DeviceManager::SetCameraEnumeratorForTesting(VirtualCameraDevices);
    camera_->EnumerateCaptureDevices();
  }
  bool HasSource(const char* name) {
    std::shared_ptr<SDKVideoSourceBase> source;
    return streams_.GetPublishStream()->FindVideSource(name, &source) == 0;
  }
  // The result of FindSource is ignored, so call this only after an open that is expected to
  // return 0.
  SourceEntry CameraEntry() {
    SourceEntry entry;
    devices_.sources.FindSource(LocalSourceType::kCamera, &entry);
    return entry;
  }

  VirtualCameraDevicesManager devices_;
  SdkStreamManager streams_;
  // The lambda below reads this flag at each call, so a test can turn the core into a destroyed
  // one halfway through.
  bool destroyed_ = false;
  // Declared last and so destroyed first: it borrows `streams_` and its lambda reads `destroyed_`.
  std::unique_ptr<SdkCameraCtl> camera_ =
      std::make_unique<SdkCameraCtl>(&streams_, [this] { return destroyed_; }, nullptr);
};

// The name and id are the ones the virtual enumerator would list, but it is not installed here, so
// they are refused as unlisted. The empty name gets the same code, and a refused choice leaves the
// current name and id empty.
TEST_F(SdkCameraCtlTest, WithTheEmptyListNoDeviceIsChosen) {
  camera_->EnumerateCaptureDevices();
  EXPECT_EQ(SDK_RESULT_CAMERA_DEVICE_ERROR, camera_->SetCaptureDeviceByName("KivRTC virtual camera"));
  EXPECT_EQ(SDK_RESULT_CAMERA_DEVICE_ERROR, camera_->SetVideoCaptureDeviceById("kiv-virtual-camera-0"));
  EXPECT_EQ(SDK_RESULT_CAMERA_DEVICE_ERROR, camera_->SetCaptureDeviceByName(""));
  EXPECT_EQ("", camera_->GetCurrentVideoCapture());
  EXPECT_EQ("", camera_->GetCurrentVideoCaptureId());
}

// Choosing by id must set the name too: the name is read back before any camera exists, then
// followed into the source entry and the module's init configuration.
TEST_F(SdkCameraCtlTest, AChoiceBeforeAnyCameraIsWhatTheNextOpenUses) {
  ListVirtualCamera();
  EXPECT_EQ(0, camera_->SetVideoCaptureDeviceById("kiv-virtual-camera-0"));
  EXPECT_EQ("KivRTC virtual camera", camera_->GetCurrentVideoCapture());
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, camera_->OpenCamera(CameraCaptureSettings()));
  EXPECT_EQ("kiv-virtual-camera-0", CameraEntry().device_id);
  EXPECT_EQ("KivRTC virtual camera", CameraEntry().device_name);
  EXPECT_EQ("KivRTC virtual camera", devices_.sources.module->init_config().name);
  EXPECT_TRUE(HasSource("Sdk_MediaStream_VideoSource_Type_CameraLarge"));
  EXPECT_TRUE(HasSource("Sdk_MediaStream_VideoSource_Type_LocalPreview"));

  // A second open of a running camera is a success that only logs, not an error.
  EXPECT_EQ(0, camera_->OpenCamera(CameraCaptureSettings()));
  EXPECT_TRUE(log.Contains("OpenCamera capture is running"));
  // The device in use is refused; the camera's answer otherwise.
  EXPECT_EQ(SDK_RESULT_CAMERA_DEVICE_ERROR,
            camera_->SetVideoCaptureDeviceById("kiv-virtual-camera-0"));
  // A refused choice must not clear the current one or stop the camera.
  EXPECT_EQ("KivRTC virtual camera", camera_->GetCurrentVideoCapture());
  EXPECT_TRUE(camera_->IsCameraOpen());
}

// No listing call is made here, so the open has to obtain the device list itself before it can
// take the first device.
TEST_F(SdkCameraCtlTest, WithoutAChoiceTheFirstListedDeviceIsOpened) {
  DeviceManager::SetCameraEnumeratorForTesting(VirtualCameraDevices);
  // The request's two halves of the application's rendering context are logged.
  CameraCaptureSettings request;
  // The low half has its top bit set and is negative as an int32_t. Joined without going through
  // an unsigned type, it would be sign-extended and turn the upper half into ffffffff; the
  // expected 0x123456789abcdef0 catches that.
  request.extra_a = static_cast<int32_t>(0x9abcdef0u);
  request.extra_b = 0x12345678;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, camera_->OpenCamera(request));
  EXPECT_EQ("KivRTC virtual camera", CameraEntry().device_name);
  EXPECT_TRUE(log.Contains("OpenCamera start sharedContext:0x123456789abcdef0"));
}

TEST_F(SdkCameraCtlTest, FailedSetUpAndStartAnswerTheCaptureCodes) {
  struct Case {
    int32_t init_result;
    int32_t start_result;
    int expected;
    const char* line;
  };
  // The first case fails in init, the second passes init and fails in start, so each reaches a
  // different code and log line.
  const Case cases[] = {
      {-1, 0, SDK_RESULT_CAPTURE_FAILED, "Creat capture error"},
      {0, -1, SDK_RESULT_CAMERA_ERROR_3, "OpenCamera Start Camera Fail."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A failed open leaves its camera registered, so without this removal the second case would
    // meet the first case's camera and not a new one with the new script.
    devices_.sources.RemoveAndDeleteSource(LocalSourceType::kCamera);
    streams_.GetPublishStream()->RemoveVideoSource(0, "Sdk_MediaStream_VideoSource_Type_CameraLarge");
    devices_.sources.script.init_result = c.init_result;
    devices_.sources.script.start_result = c.start_result;
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.expected, camera_->OpenCamera(CameraCaptureSettings()));
    EXPECT_TRUE(log.Contains(c.line));
    // Left registered, without its tracks; the next open tries it again.
    EXPECT_EQ(1u, devices_.sources.entry_count());
    EXPECT_FALSE(HasSource("Sdk_MediaStream_VideoSource_Type_CameraLarge"));
    // The retry must neither initialise the module again nor add a second entry. Its own result is
    // not checked.
    const int inits = devices_.sources.module->inits();
    camera_->OpenCamera(CameraCaptureSettings());
    EXPECT_EQ(inits, devices_.sources.module->inits());
    EXPECT_EQ(1u, devices_.sources.entry_count());
  }
}

// The setting and the request disagree on purpose: the new camera takes true from the setting,
// while the stored configuration keeps the request's false.
TEST_F(SdkCameraCtlTest, ThePreviewSettingGoesToTheNextCameraAndTheRequestIsStored) {
  camera_->EnableHighDefinitionPreview(true);
  CameraCaptureSettings request;
  request.highDefPreview = false;
  request.camera_direction = 5;
  ASSERT_EQ(0, camera_->OpenCamera(request));
  EXPECT_TRUE(CameraEntry().camera_settings.highDefPreview);
  EXPECT_FALSE(camera_->stored_config().highDefPreview);
  // A direction other than front or back stays whatever the switch answers.
  camera_->SwitchCamera();
  EXPECT_EQ(5, camera_->camera_direction());
}

TEST_F(SdkCameraCtlTest, CloseKeepsACameraWithSinksAndEndsOneWithout) {
  ASSERT_EQ(0, camera_->OpenCamera(CameraCaptureSettings()));
  // This shared pointer keeps the proxy alive after its entry is removed, so IsRunning can still
  // be asked once the camera is closed.
  std::shared_ptr<VideoCapturerSourceProxy> camera =
      devices_.sources.GetCaptureProxy(LocalSourceType::kCamera);
  auto window = std::make_shared<fake_local_media::Sink>("window");
  ASSERT_EQ(0, camera->AddVideoSink(window));
  // The answer is 0 in both closes, so the code alone does not tell whether the camera ended; the
  // running state and the sources do.
  EXPECT_EQ(0, camera_->CloseCamera());
  EXPECT_TRUE(camera->IsRunning());
  EXPECT_TRUE(HasSource("Sdk_MediaStream_VideoSource_Type_CameraLarge"));

  // The window was the sink that held the camera. The two sources in the publish stream do not
  // hold it, as the next close ends the camera while they are still there.
  camera->RemoveVideoSink(window);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, camera_->CloseCamera());
  EXPECT_TRUE(log.Contains("CloseCamera close real"));
  EXPECT_FALSE(camera->IsRunning());
  EXPECT_FALSE(HasSource("Sdk_MediaStream_VideoSource_Type_CameraLarge"));
  EXPECT_FALSE(HasSource("Sdk_MediaStream_VideoSource_Type_LocalPreview"));
  EXPECT_EQ(0u, devices_.sources.entry_count());
  EXPECT_FALSE(camera_->IsCameraOpen());
}

// Without a camera, flash, zoom and switch answer one code and starting the capture another. After
// destruction flash and zoom still pass through, while switch, open and close are refused.
TEST_F(SdkCameraCtlTest, FlashAndZoomReachACameraAfterDestructionAndNeedOne) {
  EXPECT_EQ(SDK_RESULT_NO_CAMERA, camera_->SetFlash(true));
  EXPECT_EQ(SDK_RESULT_NO_CAMERA, camera_->SetCameraZoom(2.0f));
  EXPECT_EQ(SDK_RESULT_NO_CAMERA, camera_->SwitchCamera());
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, camera_->StartVideoCapture());
  EXPECT_EQ(-1, camera_->GetCaptureType());
  ASSERT_EQ(0, camera_->OpenCamera(CameraCaptureSettings()));
  std::shared_ptr<VideoCapturerSourceProxy> camera =
      devices_.sources.GetCaptureProxy(LocalSourceType::kCamera);
  destroyed_ = true;
  // Compared with the proxy's own answer, so the test holds whatever the virtual camera returns
  // for flash or zoom.
  EXPECT_EQ(camera->SetFlash(true), camera_->SetFlash(true));
  EXPECT_EQ(camera->SetCameraZoom(2), camera_->SetCameraZoom(2.0f));
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, camera_->SwitchCamera());
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, camera_->OpenCamera(CameraCaptureSettings()));
  EXPECT_EQ(SDK_RESULT_WRONG_STATE_ERROR, camera_->CloseCamera());
  // Reads false although the camera was never closed, because the core counts as destroyed.
  EXPECT_FALSE(camera_->IsCameraOpen());
}

TEST_F(SdkCameraCtlTest, AnExternalInputMakesOpenAndCloseDoNothing) {
  // Occupies the camera slot with an external input. The open then returns 0 without making a
  // module, and the close leaves the entry in place.
  devices_.sources.GetOrCreatDataInputProxy(LocalSourceType::kCamera);
  EXPECT_EQ(0, camera_->OpenCamera(CameraCaptureSettings()));
  EXPECT_EQ(nullptr, devices_.sources.module);
  EXPECT_EQ(0, camera_->CloseCamera());
  EXPECT_EQ(1u, devices_.sources.entry_count());
  EXPECT_FALSE(camera_->IsCameraFocusPointSupported());
  EXPECT_FALSE(camera_->IsCameraExposurePointSupported());
  EXPECT_EQ(-1, camera_->SetCameraFocusPoint());
  EXPECT_EQ(-1, camera_->SetCameraExposurePoint());
}

// The listing and the preview setting race the locked operations (TSan).
TEST_F(SdkCameraCtlTest, ListingAndPreviewSettingRaceTheOperations) {
  // Set before the thread starts, since the listing in that thread uses this global hook.
  DeviceManager::SetCameraEnumeratorForTesting(VirtualCameraDevices);
  std::thread lister([this] {
    for (int i = 0; i < 100; ++i) {
      camera_->EnumerateCaptureDevices();
      camera_->EnableHighDefinitionPreview(i % 2 == 0);
    }
  });
  for (int i = 0; i < 100; ++i) {
    camera_->SetCaptureDeviceByName("KivRTC virtual camera");
    camera_->GetCurrentVideoCapture();
  }
  // Must come before the test ends: the thread uses the fixture through `this`, and destroying a
  // joinable std::thread terminates the process.
  lister.join();
  EXPECT_EQ("KivRTC virtual camera", camera_->GetCurrentVideoCapture());
}

}  // namespace
