/*
 * Checks the two built-in capture modules through the interfaces that their factory functions
 * return. The camera tests push a hand-made picture through DeliverCapturedFrame and look at what
 * reaches a plain function callback, whose user pointer leads back to an object owned by the test.
 * One test adds threads to pin down Stop: it may be called from inside the callback, and from
 * another thread it waits until the callback has returned. The screen module is checked for its
 * running flag and its fixed answers.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "ua/device_manager/videoCapturer/camera_capture_module.h"
#include "ua/device_manager/videoCapturer/external_capture_module.h"

namespace {

// Filled by Record. The tests expect none of the -1 values, so a rotation of 0 can only come from
// a real call.
struct Delivered {
  int count = 0;
  int32_t type = -1;
  int32_t rotation = -1;
  void* user = nullptr;
};

void Record(uint8_t*, uint64_t, int32_t, int32_t, const int32_t*, int32_t type, int64_t,
            int32_t rotation, void* user) {
  Delivered* delivered = static_cast<Delivered*>(user);
  ++delivered->count;
  delivered->type = type;
  delivered->rotation = rotation;
  delivered->user = user;
}

TEST(CameraCaptureModuleTest, BuiltInModuleKeepsItsStateAndFixedAnswers) {
  // A true argument yields no module, so users of the factory must be ready for null.
  EXPECT_EQ(nullptr, CreateCameraCaptureModule(true));
  std::unique_ptr<CameraCaptureModule> module = CreateCameraCaptureModule(false);
  ASSERT_TRUE(module);
  EXPECT_FALSE(module->IsRunning());
  EXPECT_EQ(0, module->Init(CameraCaptureConfig()));
  EXPECT_EQ(0, module->Start());
  EXPECT_TRUE(module->IsRunning());
  module->Stop();
  EXPECT_FALSE(module->IsRunning());
  // Started again so that Close is seen to clear the flag of a running module.
  module->Start();
  module->Close();
  EXPECT_FALSE(module->IsRunning());
  EXPECT_EQ(-1, module->SwitchCamera());
  EXPECT_EQ(-1, module->SetFlash(true));
  EXPECT_EQ(-1, module->SetCameraZoom(2));
  EXPECT_EQ(0, module->SetDeviceByName("front"));
  EXPECT_EQ(0, module->SetDeviceById("0"));
  EXPECT_EQ(0, module->GetCaptureType());
  const std::vector<std::pair<int32_t, int32_t>> sizes{{1280, 720}, {960, 640}};
  EXPECT_EQ(sizes, module->GetCapabilities());
  EXPECT_EQ(std::vector<int32_t>{1}, module->GetFrameRates());
}

TEST(CameraCaptureModuleTest, DeliveredFramesReachTheCallbackOnlyWhileRunning) {
  std::unique_ptr<CameraCaptureModule> module = CreateCameraCaptureModule(false);
  Delivered delivered;
  module->SetFrameCallback(&Record, &delivered);
  // Six by four pixels at 12 bits each: 24 luma bytes and 12 chroma bytes, 36 in all.
  uint8_t picture[6 * 4 * 3 / 2] = {};
  const int32_t strides[3] = {6, 6, 0};
  module->DeliverCapturedFrame(picture, sizeof(picture), 6, 4, strides, 0);
  EXPECT_EQ(0, delivered.count);  // not started
  module->Start();
  module->DeliverCapturedFrame(picture, sizeof(picture), 6, 4, strides, 0);
  EXPECT_EQ(1, delivered.count);
  EXPECT_EQ(14, delivered.type);
  EXPECT_EQ(0, delivered.rotation);
  EXPECT_EQ(&delivered, delivered.user);
  module->Stop();
  module->DeliverCapturedFrame(picture, sizeof(picture), 6, 4, strides, 0);
  EXPECT_EQ(1, delivered.count);
}

// A frame callback that waits inside its call until released.
struct BlockingCall {
  // A promise can be set only once, so one BlockingCall serves one delivered frame; a second would
  // throw.
  std::promise<void> entered;
  std::shared_future<void> release;
  std::atomic<bool> returned{false};
};

void BlockInCall(uint8_t*, uint64_t, int32_t, int32_t, const int32_t*, int32_t, int64_t, int32_t,
                 void* user) {
  BlockingCall* call = static_cast<BlockingCall*>(user);
  call->entered.set_value();
  call->release.wait();
  // Set last, so a true value shows that the wait is over.
  call->returned = true;
}

// Runs on the delivering thread, so a Stop that waited here for the callback to end would wait for
// itself.
void StopInCall(uint8_t*, uint64_t, int32_t, int32_t, const int32_t*, int32_t, int64_t, int32_t,
                void* user) {
  static_cast<CameraCaptureModule*>(user)->Stop();
}

TEST(CameraCaptureModuleTest, StopWaitsForTheCallbackInProgressWhichMayStopTheModuleItself) {
  std::unique_ptr<CameraCaptureModule> module = CreateCameraCaptureModule(false);
  uint8_t picture[6 * 4 * 3 / 2] = {};
  const int32_t strides[3] = {6, 6, 0};
  // The callback runs with no lock held: it may stop its own module.
  module->SetFrameCallback(&StopInCall, module.get());
  module->Start();
  module->DeliverCapturedFrame(picture, sizeof(picture), 6, 4, strides, 0);
  EXPECT_FALSE(module->IsRunning());

  // Another thread's Stop returns once the callback in progress has.
  BlockingCall call;
  std::promise<void> release;
  call.release = release.get_future().share();
  module->SetFrameCallback(&BlockInCall, &call);
  module->Start();
  std::thread device([&] { module->DeliverCapturedFrame(picture, sizeof(picture), 6, 4, strides, 0); });
  // Stop has to begin while the callback is held; without this wait the frame might not have been
  // delivered yet.
  call.entered.get_future().wait();
  // A separate thread is forced, since a deferred task would make wait_for answer deferred instead
  // of timeout.
  std::future<void> stopped = std::async(std::launch::async, [&] { module->Stop(); });
  EXPECT_EQ(std::future_status::timeout, stopped.wait_for(std::chrono::milliseconds(100)))
      << "Stop returned while the callback ran";
  // Has to come before the wait on Stop, which cannot return while the callback is held.
  release.set_value();
  stopped.wait();
  EXPECT_TRUE(call.returned);
  // Joined before the picture, the call record and the module go out of scope; destroying a
  // joinable thread would also end the process.
  device.join();
}

TEST(ExternalCaptureModuleTest, BuiltInModuleOffersNoSourcesAtFiveFramesASecond) {
  std::unique_ptr<ExternalCaptureModule> module = CreateExternalCaptureModule();
  EXPECT_TRUE(module->GetSourceList(0).empty());
  // Both start at -1 so that the zeros checked below must have been written by the call.
  int32_t width = -1, height = -1;
  module->GetSourceSize(ScreenSourceInfo(), &width, &height);
  EXPECT_EQ(0, width);
  EXPECT_EQ(0, height);
  EXPECT_EQ(5, module->GetFrameRate());
  EXPECT_TRUE(module->Init(ScreenShareSettings()));
  EXPECT_FALSE(module->IsRunning());
  EXPECT_TRUE(module->Start());
  EXPECT_TRUE(module->IsRunning());
  EXPECT_EQ(0, module->Stop());
  EXPECT_FALSE(module->IsRunning());
  EXPECT_TRUE(module->UpdateCaptureConfig(ScreenShareSettings()));
}

}  // namespace
