#ifndef UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_SINK_MANAGER_H_
#define UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_SINK_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/video_device_event.h"
#include "ua/device_manager/video_render_data_observer_proxy.h"
#include "ua/device_manager/video_sink/sink_factory.h"
#include "ua/device_manager/video_sink/video_render_proxy.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// A display window as the sink manager keeps it.
struct DisplayWindowConfig {
  uint8_t is_local_view = 0;
  uint8_t second_flag = 0;
  std::string render_name;
  std::string call_id;  // empty for local windows
  uint32_t ssrc = 0;
  std::string local_call_id;
  std::string stream_label;
  std::string track_label;
  uint8_t is_screen = 0;
  std::function<void()> first_frame_callback;
  ViewSettings view_settings;
  int32_t view_value = 0;
  std::string aux_render_name;
  // Display parameters of the renderer.
  int32_t mode = 0;
  uint8_t paused = 0;
  uint8_t local_marker = 0;
  float display_params[6] = {0.5f, 0.5f, 0.2f, 0.15f, 0.0f, 0.3f};
  std::shared_ptr<VideoRenderProxy> render_proxy;
};

// The kinds of sink entries.
struct RenderEntryKind {
  static constexpr int32_t kRender = 0;
  static constexpr int32_t kRenderDataObserver = 1;
  static constexpr int32_t kPublishSink = 2;
  // What GetLocalViewRender answers.
  static constexpr int32_t kNone = -1;
  // The screen publish sink as the stream conversion asks for it.
  static constexpr int32_t kScreenPublishRequest = 1;
};

// One registry entry of the sink manager.
struct RenderEntry {
  static constexpr uint8_t kCameraStream = 0;
  static constexpr uint8_t kScreenStream = 1;

  int32_t kind = RenderEntryKind::kRender;
  DisplayWindowConfig config;
  uint8_t publish_stream_type = kCameraStream;  // kind 2: the stream the sink serves
  std::string sink_name;                        // kind 2: the key of publish sinks
  std::shared_ptr<SdkVideoSink> publish_sink;
  std::shared_ptr<void> extra_ref;
  // Kind 1: the render-data observer proxy, which its caller owns.
  std::weak_ptr<void> data_observer;
  VideoDeviceEventSink* device_event_sink = nullptr;
};

// The registry of the video sinks: renderers of display windows, render-data
// observers and publish sinks, held by shared references whose deleters end
// them. The manager mutex guards the entry array; sinks are made outside it.
class KivSDKVideoSinkManager {
 public:
  // `factory` is borrowed and outlives the manager.
  explicit KivSDKVideoSinkManager(SinkFactory* factory);
  KivSDKVideoSinkManager(const KivSDKVideoSinkManager&) = delete;
  KivSDKVideoSinkManager& operator=(const KivSDKVideoSinkManager&) = delete;
  virtual ~KivSDKVideoSinkManager();

  // The window's renderer, made, monitored and initialised when there is
  // none; empty when the factory makes none.
  virtual std::shared_ptr<VideoRenderProxy> GetOrCreateVideoRender(const RenderEntry& entry);
  // The renderer of the first entry matching the key, or empty.
  virtual std::shared_ptr<VideoRenderProxy> FindRenderProxy(const RenderEntry& key);
  // The publish sink named `entry->sink_name`, made and registered when
  // there is none (screencast for the screen stream); written into `*entry`.
  virtual std::shared_ptr<SdkVideoSink> GetOrCreatePublishProxy(RenderEntry* entry);
  // A new render-data observer proxy, from the sink factory, with an entry
  // of its kind (render id 0); entries of proxies gone are dropped then.
  virtual std::shared_ptr<VideoRenderDataObserverProxy> CreateRenderDataObserverEntry();
  // 0; -1 without a local-view entry.
  int UpdateLocalViewConfig(const RenderEntry& entry);
  RenderEntry GetLocalViewRender();
  std::shared_ptr<VideoRenderProxy> FindRenderProxyByRenderId(int64_t render_id);
  bool HasRenderId(const DisplayWindowConfig& config);
  bool HasRenderName(const DisplayWindowConfig& config);
  // Removes the matching render entries; 0.
  virtual int RemoveRenderProxy(const RenderEntry& key);
  int RemoveRenderProxyByPointer(const VideoRenderProxy* proxy);
  // Pauses or resumes every renderer; 0.
  int SetRendersPaused(bool paused);
  size_t entry_count();

 private:
  static bool Matches(const RenderEntry& entry, const RenderEntry& key);

  SinkFactory* const factory_;
  rtc::Mutex mutex_;
  std::vector<RenderEntry> entries_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_DEVICE_MANAGER_VIDEO_SINK_VIDEO_SINK_MANAGER_H_
