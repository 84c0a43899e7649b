/*
 * Tests the screen source against a scripted module and a recording event sink. Both append to one
 * shared list of strings, so a single comparison checks what was called, what was reported and in
 * which order. The frame test goes the other way: the scripted module calls the callback that Init
 * registered, and a video sink keeps one column of the resulting picture. A source built without a
 * module is tested separately for its empty answers.
 */
#include "ua/device_manager/videoCapturer/screen_capturer_source_proxy.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/base/device_monitor.h"

namespace {

// What module and monitor did, in order: "init", "start", "stop",
// "close" for the module, "event <type> <result> <error>" for events.
using Steps = std::vector<std::string>;

// Writes each event as type, result and error; the interval is left out because it depends on
// timing.
class StepEventSink : public VideoDeviceEventSink {
 public:
  explicit StepEventSink(Steps* steps) : steps_(steps) {}
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) override {
    steps_->push_back("event " + std::to_string(event.type) + " " + std::to_string(event.result) +
                      " " + std::to_string(event.error));
  }

 private:
  // Not owned; the list has to outlive the sink and the module that write to it.
  Steps* const steps_;
};

// Init and Start answer as the constructor was told, so both the success and the failure path can
// be driven.
class ScriptedScreenModule : public ExternalCaptureModule {
 public:
  ScriptedScreenModule(Steps* steps, bool init_ok, bool start_ok)
      : steps_(steps), init_ok_(init_ok), start_ok_(start_ok) {}
  bool Init(const ScreenShareSettings&) override {
    steps_->push_back("init");
    return init_ok_;
  }
  void Close() override { steps_->push_back("close"); }
  bool Start() override {
    steps_->push_back("start");
    // A refused start leaves the module not running.
    running_ = start_ok_;
    return start_ok_;
  }
  int32_t Stop() override {
    steps_->push_back("stop");
    running_ = false;
    return 0;
  }
  bool IsRunning() override { return running_; }
  int32_t GetFrameRate() override { return 12; }
  void SetFrameCallback(CapturedFrameCallback callback, void* user) override {
    callback_ = callback;
    user_ = user;
  }
  bool UpdateCaptureConfig(const ScreenShareSettings&) override { return true; }
  // Echoes the request in the answer, the id as width and the title's length as height, so a test
  // can see that both fields were passed on.
  void GetSourceSize(const ScreenSourceInfo& source, int32_t* width, int32_t* height) override {
    *width = static_cast<int32_t>(source.source_id);
    *height = static_cast<int32_t>(source.title.size());
  }
  std::vector<ScreenSourceInfo> GetSourceList(int32_t) override { return {{7, "desktop"}}; }

  // An I420 picture of one luma value through the registered callback.
  void Capture(int width, int height, uint8_t luma) {
    // Width times height luma bytes are followed by half as many chroma bytes; 128 is neutral
    // chroma, so the picture is plain grey.
    std::vector<uint8_t> picture(width * height * 3 / 2, 128);
    std::fill(picture.begin(), picture.begin() + width * height, luma);
    const int32_t strides[3] = {width, width / 2, width / 2};
    // Before Init, or after the source has taken the callback back, nothing is registered and the
    // capture does nothing.
    if (callback_) callback_(picture.data(), picture.size(), width, height, strides, 1, 0, 0, user_);
  }

 private:
  Steps* const steps_;
  const bool init_ok_;
  const bool start_ok_;
  bool running_ = false;
  CapturedFrameCallback callback_ = nullptr;
  void* user_ = nullptr;
};

class PlaneSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame& frame) override {
    width = frame.width;
    height = frame.height;
    // Emptied on each frame, so the column describes only the latest one.
    column.clear();
    for (int row = 0; row < frame.height; ++row)
      column.push_back(frame.planes[0][row * frame.strides[0] + frame.width / 2]);
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  int width = 0;
  int height = 0;
  std::vector<uint8_t> column;  // the middle column's luma
};

// Member order matters here. The source is declared last and so destroyed first, and its
// destructor closes the module, which still writes to the step list. The raw module pointer is
// likewise set before the source takes ownership of it.
struct Screen {
  Screen(bool init_ok, bool start_ok)
      : events(&steps), module(new ScriptedScreenModule(&steps, init_ok, start_ok)),
        source(std::unique_ptr<ExternalCaptureModule>(module)) {
    source.SetDeviceMonitor(std::make_shared<DeviceMonitor>("screen", &events));
  }
  // Swapping empties the list, so each check sees only the steps since the one before.
  Steps Take() {
    Steps taken;
    taken.swap(steps);
    return taken;
  }
  Steps steps;
  StepEventSink events;
  // Owned by the source; kept here only to let a test trigger captures.
  ScriptedScreenModule* module;
  ScreenCapturerSourceProxy source;
};

TEST(ScreenCapturerSourceProxyTest, StepsReportTheirEventsInOrder) {
  {
    Screen screen(true, true);
    EXPECT_TRUE(screen.source.Init(ScreenShareSettings()));
    EXPECT_EQ((Steps{"init", "event 2 0 0"}), screen.Take());
    EXPECT_TRUE(screen.source.Start());
    EXPECT_EQ((Steps{"start", "event 3 0 0"}), screen.Take());
    EXPECT_TRUE(screen.source.IsRunning());
    EXPECT_FALSE(screen.source.Stop());  // the module's 0
    // The event precedes the module's own stop, unlike the other steps.
    EXPECT_EQ((Steps{"event 9 0 0", "stop"}), screen.Take());
    screen.source.Close();
    EXPECT_EQ((Steps{"close", "event 10 0 0"}), screen.Take());
    EXPECT_EQ(12, screen.source.GetFrameRate());
    EXPECT_TRUE(screen.source.UpdateCaptureConfig(ScreenShareSettings()));
    ASSERT_EQ(1u, screen.source.GetSourceList(0).size());
    // The scripted module turns id 640 into the width and the three letters of the title into the
    // height.
    const SourceSize size = screen.source.GetScreenSize(640, "abc");
    EXPECT_EQ(640, size.width);
    EXPECT_EQ(3, size.height);
  }
  {
    Screen screen(false, false);
    EXPECT_TRUE(screen.source.Init(ScreenShareSettings()));  // a module exists
    // The failed step is reported with result -1, then the failure event follows with result 0 and
    // error 4.
    EXPECT_EQ((Steps{"init", "event 2 -1 0", "event 6 0 4"}), screen.Take());
    EXPECT_FALSE(screen.source.Start());
    EXPECT_EQ((Steps{"start", "event 3 -1 0", "event 6 0 4"}), screen.Take());
  }
}

TEST(ScreenCapturerSourceProxyTest, WithoutAModuleEveryAnswerIsEmpty) {
  ScreenCapturerSourceProxy source;
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(source.Start());
  EXPECT_FALSE(source.Stop());
  EXPECT_FALSE(source.IsRunning());
  EXPECT_EQ(0, source.GetFrameRate());
  EXPECT_FALSE(source.UpdateCaptureConfig(ScreenShareSettings()));
  EXPECT_TRUE(source.GetSourceList(0).empty());
  EXPECT_EQ(0, source.GetScreenSize(1, "x").width);
  // Has no module to close and simply returns.
  source.Close();
  source.SetFrameCallback(nullptr);
  EXPECT_TRUE(log.Contains("SetFrameCallback: no capture module"));
  // Init makes the built-in module.
  EXPECT_TRUE(source.Init(ScreenShareSettings()));
  // Five is the built-in module's rate, which shows that Init replaced the missing module.
  EXPECT_EQ(5, source.GetFrameRate());
}

TEST(ScreenCapturerSourceProxyTest, CapturedFramesArePaddedToTheTarget) {
  Screen screen(true, true);
  ASSERT_TRUE(screen.source.Init(ScreenShareSettings()));
  auto sink = std::make_shared<PlaneSink>();
  ASSERT_EQ(0, screen.source.AddVideoSink(sink));
  // The picture already has the target's width but is 120 rows short of its height, which leaves
  // 60 rows of padding on each side.
  screen.source.SetTargetResolution(640, 480);
  screen.module->Capture(640, 360, 200);
  ASSERT_EQ(640, sink->width);
  ASSERT_EQ(480, sink->height);
  // 60 black rows above and below the picture.
  for (int row : {0, 59, 420, 479}) EXPECT_LT(sink->column[row], 20) << row;
  // Rows 60 and 419 are the first and last of the picture (60 + 360 - 1), so an offset wrong by
  // one row would show.
  for (int row : {60, 240, 419}) EXPECT_EQ(200, sink->column[row]) << row;
}

}  // namespace
