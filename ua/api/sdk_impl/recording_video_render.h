#ifndef UA_API_SDK_IMPL_RECORDING_VIDEO_RENDER_H_
#define UA_API_SDK_IMPL_RECORDING_VIDEO_RENDER_H_

// Tests only: a platform renderer that records every call it gets as a line
// ("OnChange 320x240", "Flip 1", "frame 64x32"), shared with the test so it
// can be read after the render proxy is gone, a sink factory that makes
// render proxies over such renderers, and a device manager of them.

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "test/support/recorded_lines.h"
#include "ua/device_manager/video_sink/sink_factory.h"
#include "ua/device_manager/video_sink/video_render_interface.h"
#include "ua/device_manager/video_sink/video_render_proxy.h"
#include "ua/device_manager/video_sink/video_sink_manager.h"
#include "ua/device_manager/videoCapturer/virtual_camera_module.h"
#include "ua/provider/modules/video_source_factory.h"
#include "webrtc/rtc_base/mutex.h"

namespace kiv_test {

class RecordingVideoRender : public VideoRenderInterface {
 public:
  // Answers of the calls that answer.
  struct Script {
    int32_t on_change = 0;
    int32_t rotation = 0;
    int32_t scroll = 0;
  };

  RecordingVideoRender(std::shared_ptr<RecordedLines> lines, Script script)
      : lines_(std::move(lines)), script_(script) {}

  int32_t Init(const std::string& name, const ViewSettings& view) override {
    Add("Init " + name + " " + std::to_string(view.render_id));
    return 0;
  }
  int32_t Uninit() override { return Add("Uninit"); }
  int32_t Pause() override { return Add("Pause"); }
  int32_t Resume() override { return Add("Resume"); }
  int32_t OnChange(int32_t width, int32_t height) override {
    Add("OnChange " + std::to_string(width) + "x" + std::to_string(height));
    return script_.on_change;
  }
  int32_t SetRotation(int32_t degrees) override {
    Add("SetRotation " + std::to_string(degrees));
    return script_.rotation;
  }
  void Flip(bool flip) override { Add(std::string("Flip ") + (flip ? "1" : "0")); }
  int32_t RenderFrame(const RawVideoFrame& frame) override {
    return Add("frame " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
  }
  void SetDisplay(void* view) override { Add(view ? "SetDisplay view" : "SetDisplay null"); }
  int32_t SetResolutionMode(int32_t mode) override {
    return Add("SetResolutionMode " + std::to_string(mode));
  }
  int32_t UpdateScrollView(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    Add("UpdateScrollView " + std::to_string(left) + "," + std::to_string(top) + "," +
        std::to_string(right) + "," + std::to_string(bottom));
    return script_.scroll;
  }

 private:
  int32_t Add(const std::string& line) {
    lines_->Add(line);
    return 0;
  }

  const std::shared_ptr<RecordedLines> lines_;
  const Script script_;
};

// Makes render proxies over recording renderers; each renderer records into
// the lines of its place in made() (in creation order). Any thread.
class RecordingRenderFactory : public SinkFactory {
 public:
  explicit RecordingRenderFactory(RecordingVideoRender::Script script = {})
      : SinkFactory(VideoSourceFactory::GetInstance()), script_(script) {}

  std::unique_ptr<VideoRenderProxy> CreatSink(int kind) override {
    if (kind != SdkVideoSink::kRendererKind) return nullptr;
    auto lines = std::make_shared<RecordedLines>();
    {
      rtc::MutexLock lock(&mutex_);
      made_.push_back(lines);
    }
    return std::unique_ptr<VideoRenderProxy>(new VideoRenderProxy(
        std::unique_ptr<VideoRenderInterface>(new RecordingVideoRender(lines, script_))));
  }
  std::vector<std::shared_ptr<RecordedLines>> made() {
    rtc::MutexLock lock(&mutex_);
    return made_;
  }

 private:
  const RecordingVideoRender::Script script_;
  rtc::Mutex mutex_;
  std::vector<std::shared_ptr<RecordedLines>> made_ RTC_GUARDED_BY(mutex_);
};

// The sink manager over recording renderers; it keeps the configurations
// the windows were made with.
class RecordingSinks : public KivSDKVideoSinkManager {
 public:
  using KivSDKVideoSinkManager::KivSDKVideoSinkManager;
  std::shared_ptr<VideoRenderProxy> GetOrCreateVideoRender(const RenderEntry& entry) override {
    {
      rtc::MutexLock lock(&mutex_);
      asked_.push_back(entry.config);
    }
    return KivSDKVideoSinkManager::GetOrCreateVideoRender(entry);
  }
  DisplayWindowConfig last_asked() {
    rtc::MutexLock lock(&mutex_);
    return asked_.back();
  }

 private:
  rtc::Mutex mutex_;
  std::vector<DisplayWindowConfig> asked_ RTC_GUARDED_BY(mutex_);
};

// A device manager of virtual cameras and recording renderers.
class WindowDevices : public DeviceManager {
 public:
  KivSDKVideoSinkManager* GetSinkManager() override { return &sinks; }
  KivSDKVideoSourceManager* GetSourceManager() override { return &sources; }

  VirtualCameraSources sources;
  RecordingRenderFactory factory;
  RecordingSinks sinks{&factory};
};

}  // namespace kiv_test

#endif  // UA_API_SDK_IMPL_RECORDING_VIDEO_RENDER_H_
