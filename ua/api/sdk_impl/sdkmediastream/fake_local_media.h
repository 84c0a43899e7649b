#ifndef UA_API_SDK_IMPL_SDKMEDIASTREAM_FAKE_LOCAL_MEDIA_H_
#define UA_API_SDK_IMPL_SDKMEDIASTREAM_FAKE_LOCAL_MEDIA_H_

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ua/base/device_monitor.h"
#include "ua/device_manager/device_manager.h"
#include "webrtc/rtc_base/event.h"

// Scripted local media for the stream tests: sinks and sources that record
// their wiring, and a device manager whose managers hand out what the test
// put in.
namespace fake_local_media {

class Sink : public SdkVideoSink {
 public:
  explicit Sink(const std::string& name, bool with_monitor = true)
      : monitor_(with_monitor ? std::make_shared<DeviceMonitor>(name, nullptr) : nullptr) {}
  void OnFrame(const RawVideoFrame&) override { ++frames; }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return monitor_; }
  ProviderVideoSource* GetPublishVideoSource() override {
    return reinterpret_cast<ProviderVideoSource*>(this);
  }

  std::atomic<int> frames{0};

 private:
  std::shared_ptr<DeviceMonitor> monitor_;
};

// A source of any local kind that records its sinks and requests instead of
// delivering frames.
template <typename Base>
class RecordingSource : public Base {
 public:
  explicit RecordingSource(const std::string& name, bool with_monitor = true)
      : monitor_(with_monitor ? std::make_shared<DeviceMonitor>(name, nullptr) : nullptr) {}
  int AddVideoSink(const std::shared_ptr<SdkVideoSink>& sink) override {
    if (Has(sink)) return -1;
    sinks.push_back(sink.get());
    return 0;
  }
  int RemoveVideoSink(const std::shared_ptr<SdkVideoSink>& sink) override {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink.get()), sinks.end());
    return 0;
  }
  int RemoveAllVideoSink() override {
    sinks.clear();
    return 0;
  }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return monitor_; }
  int32_t GetFrameRate() override { return frame_rate; }
  SourceSize GetScreenSize(uint64_t entry_id, const std::string& entry_title) override {
    asked_entry_id = entry_id;
    asked_entry_title = entry_title;
    return screen_size;
  }
  int SetTargetResolution(int32_t width, int32_t height) override {
    requested = SourceSize{width, height};
    return 0;
  }

  bool Has(const std::shared_ptr<SdkVideoSink>& sink) const {
    return std::find(sinks.begin(), sinks.end(), sink.get()) != sinks.end();
  }

  std::vector<SdkVideoSink*> sinks;
  int32_t frame_rate = 15;
  SourceSize screen_size;
  SourceSize requested;
  uint64_t asked_entry_id = 0;
  std::string asked_entry_title;

 private:
  std::shared_ptr<DeviceMonitor> monitor_;
};

using Source = RecordingSource<SDKVideoSourceBase>;

// A camera capturer that captures nothing.
class IdleCamera : public VideoCapturerSourceProxy {
 public:
  int32_t Init(const CameraCaptureConfig&) override { return 0; }
  bool IsRunning() override { return false; }
  int32_t Stop() override { return 0; }
  int32_t Close() override { return 0; }
};
using Camera = RecordingSource<IdleCamera>;

// A source that, like a real one, holds its lock for the whole of a frame's
// delivery and makes every sink change and its own destruction wait for it.
// The lock is taken with a bound, so a caller that would deadlock on it
// counts a time-out instead of hanging the test.
class LockingSource : public Source {
 public:
  static constexpr int kLockWaitMs = 5000;

  // `on_change` runs as a sink change starts, before the lock is taken; it
  // is set before any other thread sees the source.
  explicit LockingSource(const std::string& name, std::function<void()> on_change = nullptr)
      : Source(name), on_change_(std::move(on_change)) {}
  ~LockingSource() override { Locked([] {}, false); }

  // Runs `deliver` under the source lock, as frame delivery runs the sinks.
  void Deliver(const std::function<void()>& deliver) { Locked(deliver, false); }
  int AddVideoSink(const std::shared_ptr<SdkVideoSink>& sink) override {
    int result = -1;
    Locked([&] { result = Source::AddVideoSink(sink); });
    return result;
  }
  int RemoveVideoSink(const std::shared_ptr<SdkVideoSink>& sink) override {
    Locked([&] { Source::RemoveVideoSink(sink); });
    return 0;
  }
  int RemoveAllVideoSink() override {
    Locked([&] { Source::RemoveAllVideoSink(); });
    return 0;
  }
  // Reads the sinks under the lock.
  bool HasSink(const std::shared_ptr<SdkVideoSink>& sink) {
    bool has = false;
    Locked([&] { has = Has(sink); }, false);
    return has;
  }

  // Shared, so a test can read it after the source is gone.
  const std::shared_ptr<std::atomic<int>> lock_timeouts = std::make_shared<std::atomic<int>>(0);

 private:
  void Locked(const std::function<void()>& work, bool is_change = true) {
    if (is_change && on_change_) on_change_();
    if (!unlocked_.Wait(kLockWaitMs)) {
      ++*lock_timeouts;
      return;
    }
    work();
    unlocked_.Set();
  }

  const std::function<void()> on_change_;
  rtc::Event unlocked_{false, true};  // an automatic-reset event used as a lock
};

// What a device does as it is destroyed, like one whose release waits for
// its own thread: runs `callback` on another thread and waits for it up to
// LockingSource::kLockWaitMs. The test joins `thread` once the release is
// over.
struct ReleaseWatch {
  void Run() {
    thread = std::thread([this] {
      callback();
      done.Set();
    });
    answered = done.Wait(LockingSource::kLockWaitMs);
  }

  std::function<void()> callback;
  std::thread thread;
  rtc::Event done{false, false};
  bool answered = false;
};

// A sink or source that runs its watch as it is destroyed.
template <typename Device>
class ReleaseWatched : public Device {
 public:
  ReleaseWatched(const std::string& name, std::shared_ptr<ReleaseWatch> watch)
      : Device(name), watch_(std::move(watch)) {}
  ~ReleaseWatched() override { watch_->Run(); }

 private:
  const std::shared_ptr<ReleaseWatch> watch_;
};

// An external input whose size the test sets.
class Input : public RecordingSource<VideoDataInputProxy> {
 public:
  Input() : RecordingSource<VideoDataInputProxy>("input") {}
  int32_t GetWidth() override { return width; }
  int32_t GetHeight() override { return height; }

  int32_t width = 0;
  int32_t height = 0;
};

class Manager : public DeviceManager,
                public KivSDKVideoSinkManager,
                public KivSDKVideoSourceManager,
                public KivSDKVideoSourceFactory {
 public:
  Manager() : KivSDKVideoSinkManager(nullptr) {}
  KivSDKVideoSinkManager* GetSinkManager() override { return this; }
  KivSDKVideoSourceManager* GetSourceManager() override { return this; }
  KivSDKVideoSourceFactory* GetSourceFactory() override { return this; }

  std::shared_ptr<SdkVideoSink> GetOrCreatePublishProxy(RenderEntry* request) override {
    requested_sinks.push_back(*request);
    if (!make_publish_sinks) return nullptr;
    auto& sink = publish_sinks[request->sink_name];
    if (!sink) sink = std::make_shared<Sink>(request->sink_name);
    request->publish_sink = sink;
    return sink;
  }
  int RemoveRenderProxy(const RenderEntry& key) override {
    removed_renders.push_back(key.config.call_id);
    return 0;
  }
  std::shared_ptr<VideoRenderDataObserverProxy> CreateRenderDataObserverEntry() override {
    return make_render_proxy ? make_render_proxy() : nullptr;
  }
  std::function<std::shared_ptr<VideoRenderDataObserverProxy>()> make_render_proxy;
  std::shared_ptr<VideoCapturerSourceProxy> GetCaptureProxy(int32_t) override { return camera; }
  std::shared_ptr<VideoDataInputProxy> GetDataInputProxy(int32_t type) override {
    return type == LocalSourceType::kCamera ? camera_input : screen_input;
  }
  SDKVideoSourceBase* CreatSubSource(const RemoteSourceDescriptor& descriptor) override {
    descriptors.push_back(descriptor);
    return new Source(descriptor.track_label);
  }
  void DestroySource(SDKVideoSourceBase* source) override {
    ++destroyed_sources;
    delete source;
  }

  bool make_publish_sinks = true;
  std::map<std::string, std::shared_ptr<SdkVideoSink>> publish_sinks;
  std::vector<RenderEntry> requested_sinks;
  std::vector<std::string> removed_renders;
  std::shared_ptr<VideoCapturerSourceProxy> camera;
  std::shared_ptr<VideoDataInputProxy> camera_input;
  std::shared_ptr<VideoDataInputProxy> screen_input;
  std::vector<RemoteSourceDescriptor> descriptors;
  int destroyed_sources = 0;
};

}  // namespace fake_local_media

#endif  // UA_API_SDK_IMPL_SDKMEDIASTREAM_FAKE_LOCAL_MEDIA_H_
