/*
 * Keeps one array of entries that tie display windows and stream names to the sinks serving them,
 * and hands those sinks out as shared references. A get-or-create call searches under the mutex,
 * builds the sink with the mutex released, then locks and searches again before adding its entry.
 * Removal and destruction move entries out of the array, so that sinks end after the mutex is
 * released. A caller that still holds a renderer or publish sink keeps it alive after its entry,
 * or the manager itself, is gone.
 */
#include "ua/device_manager/video_sink/video_sink_manager.h"

#include <algorithm>
#include <utility>

#include "ua/base/device_monitor.h"
#include "webrtc/rtc_base/logging.h"

#define SINK_MANAGER_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "KivSDKVideoSinkManager")

namespace {

// Deleter of the renderers' shared_ptr. It runs on whichever thread drops the last reference, be
// that the registry's or a caller's.
void RenderDestroy(VideoRenderProxy* sink) {
  delete sink;
  sink = nullptr;
  SINK_MANAGER_LOG(LS_INFO) << "Destroy RenderDestroy: " << sink;
}

// Counterpart of RenderDestroy for publish sinks; it logs once per sink ended.
void PubSinkDestroy(SdkVideoSink* sink) {
  delete sink;
  sink = nullptr;
  SINK_MANAGER_LOG(LS_INFO) << "Destroy PubSinkDestroy:" << sink;
}

// The view members a local view's configuration hands on.
void CopyViewMembers(const DisplayWindowConfig& from, DisplayWindowConfig* to) {
  // Not copied here: second_flag, ssrc, local_call_id, the stream and track labels, is_screen, the
  // first-frame callback and render_proxy. The two callers add those they need, so a new member of
  // the config must be placed either here or with them.
  to->is_local_view = from.is_local_view;
  to->render_name = from.render_name;
  to->call_id = from.call_id;
  to->view_settings = from.view_settings;
  to->view_value = from.view_value;
  to->aux_render_name = from.aux_render_name;
  to->mode = from.mode;
  to->paused = from.paused;
  to->local_marker = from.local_marker;
  // The bound has to equal the length of display_params in DisplayWindowConfig.
  for (int i = 0; i < 6; ++i) to->display_params[i] = from.display_params[i];
}

bool IsLocalView(const RenderEntry& entry) {
  // Both flags are required: an entry with is_local_view set but second_flag 0 is still found by
  // name, yet is not the local view that UpdateLocalViewConfig and GetLocalViewRender look for.
  return entry.config.is_local_view && entry.config.second_flag;
}

// The screen stream's publish sink is screencast whoever asks for it first:
// the stream conversion asks with kind 1, the device preparation with kind
// 2 and the screen flag, both under "SCREEN_SINK".
bool ServesScreen(const RenderEntry& entry) {
  return entry.publish_stream_type == RenderEntry::kScreenStream ||
         entry.kind == RenderEntryKind::kScreenPublishRequest || entry.config.is_screen;
}

}  // namespace

KivSDKVideoSinkManager::KivSDKVideoSinkManager(SinkFactory* factory) : factory_(factory) {}

KivSDKVideoSinkManager::~KivSDKVideoSinkManager() {
  // Declared outside the locked block, so the swapped-out entries are destroyed after the unlock
  // and the deleters run without the mutex.
  std::vector<RenderEntry> entries;
  {
    rtc::MutexLock lock(&mutex_);
    entries.swap(entries_);
  }
}

bool KivSDKVideoSinkManager::Matches(const RenderEntry& entry, const RenderEntry& key) {
  // Kind and locality must agree first, so a local window and a remote one of the same name stay
  // apart.
  if (entry.kind != key.kind || entry.config.is_local_view != key.config.is_local_view) return false;
  // Local windows are identified by name alone; call id and render id of the key are ignored.
  if (key.config.is_local_view) return entry.config.render_name == key.config.render_name;
  // It is the key's render id that picks the rule. A key with id 0 finds a window by call id and
  // name even when the stored entry has a nonzero id; any other id decides alone, so key ("other",
  // "z", 12) matches entry ("r2", "a", 12).
  if (key.config.view_settings.render_id == 0) {
    return entry.config.call_id == key.config.call_id &&
           entry.config.render_name == key.config.render_name;
  }
  return entry.config.view_settings.render_id == key.config.view_settings.render_id;
}

std::shared_ptr<VideoRenderProxy> KivSDKVideoSinkManager::FindRenderProxy(const RenderEntry& key) {
  rtc::MutexLock lock(&mutex_);
  for (const RenderEntry& entry : entries_) {
    if (!Matches(entry, key)) continue;
    SINK_MANAGER_LOG(LS_INFO) << "FindRenderProxy type:" << entry.kind
                              << ",name:" << entry.config.render_name
                              << ",is_local_view:" << static_cast<int>(entry.config.is_local_view)
                              << ",render_id:" << entry.config.view_settings.render_id
                              << ",sink:" << entry.config.render_proxy.get();
    return entry.config.render_proxy;
  }
  return nullptr;
}

std::shared_ptr<VideoRenderProxy> KivSDKVideoSinkManager::GetOrCreateVideoRender(
    const RenderEntry& entry) {
  // The mutex is free again once this returns, so two threads can both find nothing and both build
  // a renderer; the second search below settles which one is kept.
  if (std::shared_ptr<VideoRenderProxy> found = FindRenderProxy(entry)) return found;
  std::unique_ptr<VideoRenderProxy> made = factory_->CreatSink(entry.kind);
  // Must come before the shared_ptr is built: one with a custom deleter calls it even for a null
  // pointer.
  if (!made) return nullptr;
  std::shared_ptr<VideoRenderProxy> sink(made.release(), RenderDestroy);
  RenderEntry added = entry;
  // The caller's kind only selects what the factory makes. The stored entry is a kRender one, the
  // kind SetRendersPaused acts on.
  added.kind = RenderEntryKind::kRender;
  added.config.render_proxy = sink;
  const DisplayWindowConfig& config = entry.config;
  // Monitor and Init come before the entry is added, so no other thread can find a renderer that
  // is not yet set up.
  sink->SetDeviceMonitor(std::make_shared<DeviceMonitor>(config.track_label, config.local_call_id,
                                                         config.ssrc, entry.device_event_sink,
                                                         config.first_frame_callback));
  sink->Init(config.render_name, config.ssrc, config.view_settings);
  rtc::MutexLock lock(&mutex_);
  // Looked up again: a concurrent creation of the same window wins, and
  // this renderer ends unused.
  for (const RenderEntry& existing : entries_) {
    // The lock was declared after the sink, so on this return the mutex is released first and the
    // surplus renderer is deleted afterwards.
    if (Matches(existing, added)) return existing.config.render_proxy;
  }
  entries_.push_back(added);
  SINK_MANAGER_LOG(LS_INFO) << "GetOrCreateVideoRender type:" << entry.kind
                            << ",name:" << config.render_name
                            << ",render_id:" << config.view_settings.render_id
                            << ",render_proxy:" << sink.get();
  return sink;
}

std::shared_ptr<SdkVideoSink> KivSDKVideoSinkManager::GetOrCreatePublishProxy(RenderEntry* entry) {
  {
    rtc::MutexLock lock(&mutex_);
    for (const RenderEntry& existing : entries_) {
      // Publish sinks are keyed by name only, whatever kind the request carries. The test for a
      // sink skips window and observer entries, which have none.
      if (existing.sink_name == entry->sink_name && existing.publish_sink) {
        entry->publish_sink = existing.publish_sink;
        return existing.publish_sink;
      }
    }
  }
  // Worked out from the request, since publish_stream_type may still hold its camera default when
  // only the kind or the screen flag marks the stream as screen.
  const uint8_t stream_type = ServesScreen(*entry) ? RenderEntry::kScreenStream
                                                   : RenderEntry::kCameraStream;
  std::unique_ptr<SdkVideoSink> made = factory_->CreatPublishSink(stream_type);
  if (!made) return nullptr;
  std::shared_ptr<SdkVideoSink> sink(made.release(), PubSinkDestroy);
  rtc::MutexLock lock(&mutex_);
  // Looked up again: a concurrent creation under the same name wins.
  for (const RenderEntry& existing : entries_) {
    if (existing.sink_name == entry->sink_name && existing.publish_sink) {
      entry->publish_sink = existing.publish_sink;
      return existing.publish_sink;
    }
  }
  // Written back only by the call that registers the sink. A call that finds an existing one fills
  // in publish_sink and leaves the rest of the request alone.
  entry->publish_stream_type = stream_type;
  entry->publish_sink = sink;
  entries_.push_back(*entry);
  SINK_MANAGER_LOG(LS_INFO) << "GetOrCreatePublishProxy type:" << entry->kind
                            << ",name:" << entry->sink_name << ",sink:" << sink.get();
  return sink;
}

std::shared_ptr<VideoRenderDataObserverProxy>
KivSDKVideoSinkManager::CreateRenderDataObserverEntry() {
  std::shared_ptr<VideoRenderDataObserverProxy> proxy(factory_->CreatDataObserverSink());
  if (!proxy) return nullptr;
  RenderEntry entry;
  entry.kind = RenderEntryKind::kRenderDataObserver;
  // Converted to a weak reference: the returned pointer is the owning one, and the entry expires
  // as soon as the caller lets go of it.
  entry.data_observer = proxy;
  rtc::MutexLock lock(&mutex_);
  // The entries of proxies gone go now, so that registering and dropping
  // observers again and again does not grow the array.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const RenderEntry& e) {
                                  // The kind is tested first because a default weak_ptr counts as
                                  // expired too, and without that test window and publish entries
                                  // would be erased.
                                  return e.kind == RenderEntryKind::kRenderDataObserver &&
                                         e.data_observer.expired();
                                }),
                 entries_.end());
  entries_.push_back(entry);
  return proxy;
}

int KivSDKVideoSinkManager::UpdateLocalViewConfig(const RenderEntry& entry) {
  rtc::MutexLock lock(&mutex_);
  for (RenderEntry& local : entries_) {
    // Just the first local view is updated; the return below ends the search.
    if (!IsLocalView(local)) continue;
    DisplayWindowConfig& to = local.config;
    const DisplayWindowConfig& from = entry.config;
    // This overwrites is_local_view as well, so the given config must have it set for the entry to
    // remain the local view. second_flag and render_proxy keep their stored values.
    CopyViewMembers(from, &to);
    to.ssrc = from.ssrc;
    to.local_call_id = from.local_call_id;
    to.stream_label = from.stream_label;
    to.track_label = from.track_label;
    to.is_screen = from.is_screen;
    to.first_frame_callback = from.first_frame_callback;
    local.device_event_sink = entry.device_event_sink;
    return 0;
  }
  return -1;
}

RenderEntry KivSDKVideoSinkManager::GetLocalViewRender() {
  RenderEntry result;
  // Stays kNone even when a local view is found; callers tell the cases apart by the config, for
  // instance by render_proxy being set.
  result.kind = RenderEntryKind::kNone;
  rtc::MutexLock lock(&mutex_);
  for (const RenderEntry& local : entries_) {
    if (!IsLocalView(local)) continue;
    CopyViewMembers(local.config, &result.config);
    result.config.render_proxy = local.config.render_proxy;
    break;
  }
  return result;
}

std::shared_ptr<VideoRenderProxy> KivSDKVideoSinkManager::FindRenderProxyByRenderId(
    int64_t render_id) {
  // Id 0 means no id here. Without this return, 0 would match the first publish, observer or
  // window entry that carries the default.
  if (render_id == 0) return nullptr;
  rtc::MutexLock lock(&mutex_);
  for (const RenderEntry& entry : entries_) {
    if (entry.config.view_settings.render_id != render_id) continue;
    SINK_MANAGER_LOG(LS_INFO) << "FindRenderProxyByRenderId type:" << entry.kind
                              << ",name:" << entry.config.render_name << ",render_id:" << render_id
                              << ",sink:" << entry.config.render_proxy.get();
    return entry.config.render_proxy;
  }
  return nullptr;
}

bool KivSDKVideoSinkManager::HasRenderId(const DisplayWindowConfig& config) {
  rtc::MutexLock lock(&mutex_);
  for (const RenderEntry& entry : entries_) {
    // Unlike FindRenderProxyByRenderId, 0 is compared like any other id and entries of all kinds
    // take part, so a config with id 0 is reported present once one entry has the default id.
    if (entry.config.view_settings.render_id == config.view_settings.render_id) return true;
  }
  return false;
}

bool KivSDKVideoSinkManager::HasRenderName(const DisplayWindowConfig& config) {
  rtc::MutexLock lock(&mutex_);
  for (const RenderEntry& entry : entries_) {
    if (entry.config.call_id == config.call_id && entry.config.render_name == config.render_name)
      return true;
  }
  return false;
}

int KivSDKVideoSinkManager::RemoveRenderProxy(const RenderEntry& key) {
  // Being declared before the lock, it is destroyed after it.
  std::vector<RenderEntry> removed;  // renderers end after the mutex
  rtc::MutexLock lock(&mutex_);
  const DisplayWindowConfig& k = key.config;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const DisplayWindowConfig& c = it->config;
    bool match = false;
    if (it->kind == key.kind && c.is_local_view == k.is_local_view) {
      if (k.is_local_view) {
        // Broader than Matches: for a local window either an equal render id or an equal name is
        // enough.
        match = c.view_settings.render_id == k.view_settings.render_id ||
                c.render_name == k.render_name;
        if (match) {
          SINK_MANAGER_LOG(LS_INFO) << "RemoveRenderProxy type:" << it->kind
                                    << ",name:" << c.render_name
                                    << "render_id:" << c.view_settings.render_id;
        }
      } else if (!k.render_name.empty()) {
        // A named remote key is matched by call id and name, and its render id plays no part.
        match = c.call_id == k.call_id && c.render_name == k.render_name;
        if (match) {
          SINK_MANAGER_LOG(LS_INFO) << "RemoveRenderProxy type" << it->kind
                                    << ",name:" << c.render_name
                                    << ",render_id: " << c.view_settings.render_id;
        }
      } else {
        // An empty name widens the key to the whole call: key ("", "a") removes both "r1" and "r2"
        // of call "a".
        match = c.call_id == k.call_id;
        if (match) {
          SINK_MANAGER_LOG(LS_INFO) << "RemoveRenderProxy type" << it->kind
                                    << ",name: " << c.render_name
                                    << ",render_id: " << c.view_settings.render_id;
        }
      }
    }
    if (!match) {
      ++it;
      continue;
    }
    // Moved out before erase, which would otherwise drop the reference, and perhaps run the
    // deleter, under the mutex.
    removed.push_back(std::move(*it));
    it = entries_.erase(it);
  }
  return 0;
}

int KivSDKVideoSinkManager::RemoveRenderProxyByPointer(const VideoRenderProxy* proxy) {
  SINK_MANAGER_LOG(LS_INFO) << "RemoveRenderProxy render_proxy:" << proxy;
  // Outlives the lock below, for the same reason as the vector in RemoveRenderProxy.
  RenderEntry removed;
  rtc::MutexLock lock(&mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->config.render_proxy.get() != proxy) continue;
    removed = std::move(*it);
    entries_.erase(it);
    break;
  }
  return 0;
}

int KivSDKVideoSinkManager::SetRendersPaused(bool paused) {
  rtc::MutexLock lock(&mutex_);
  for (const RenderEntry& entry : entries_) {
    // Observer and publish entries are passed over. Pause and Resume run with the mutex held, so
    // other calls to the manager wait until the renderers have returned.
    if (entry.kind != RenderEntryKind::kRender || !entry.config.render_proxy) continue;
    if (paused)
      entry.config.render_proxy->Pause();
    else
      entry.config.render_proxy->Resume();
  }
  return 0;
}

size_t KivSDKVideoSinkManager::entry_count() {
  rtc::MutexLock lock(&mutex_);
  return entries_.size();
}
