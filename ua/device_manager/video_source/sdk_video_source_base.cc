/*
 * Pushes frames to a source's sinks on the calling thread, with the sinks and per-stream state
 * behind one mutex. Derived sources that convert frames use ForwardToSinks, which feeds the
 * adapters with the mutex already held; ForwardFrame locks for itself and calls the sinks
 * directly. Both record the delivering thread while sinks run. The calls that attach, remove or
 * count sinks test that record before locking, because a sink calling back would find the mutex
 * already held.
 */
#include "ua/device_manager/video_source/sdk_video_source_base.h"

#include <utility>
#include <vector>

#include "ua/video_process/video_process_container.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

#define SOURCE_LOG(sev) RTC_LOG_TAG(sev, "PAAS_DM", "SDKVideoSourceBase")

SDKVideoSourceBase::SDKVideoSourceBase() = default;

SDKVideoSourceBase::~SDKVideoSourceBase() {
  // The end of a source ends the effects of its stream.
  VideoStreamKey key;
  bool bound = false;
  {
    // Only the key and a flag are read under this lock, so RemoveEffect runs with the source mutex
    // free.
    rtc::MutexLock lock(&mutex_);
    key = stream_key_;
    bound = effect_ != nullptr;
  }
  if (bound)
    if (std::shared_ptr<VideoEffectManager> effects = VideoProcessContainer::Instance()->effect_manager())
      effects->RemoveEffect(key);
  // Adapters go before the sinks they point at; no frame runs any more.
  rtc::MutexLock lock(&mutex_);
  // In each AttachedSink the adapter is declared after the sink, so it is destroyed first, while
  // the sink its raw pointer names is still referenced.
  sinks_.clear();
}

bool SDKVideoSourceBase::CalledFromDelivery(const char* operation) {
  // Read without the mutex: a thread can find its own id here only if it stored it and is still
  // inside the delivery. Any other thread sees a different or empty id, gets false and then waits
  // for the mutex as usual.
  if (delivering_thread_.load() != std::this_thread::get_id()) return false;
  // A sink must not change its source's sinks from the frame it is handed:
  // the source mutex is held for the whole delivery.
  RTC_DCHECK(false) << operation << " called from the source's own frame delivery";
  SOURCE_LOG(LS_ERROR) << operation << " refused: called from the source's own frame delivery";
  return true;
}

void SDKVideoSourceBase::ForwardToSinks(const RawVideoFrame& frame, const VideoSinkAdapter* skip) {
  delivering_thread_.store(std::this_thread::get_id());
  for (auto& entry : sinks_) {
    const std::shared_ptr<VideoSinkAdapter> adapter = entry.second.adapter;
    if (adapter.get() != skip) adapter->ConvertAndForward(frame);
  }
  delivering_thread_.store(std::thread::id());
}

void SDKVideoSourceBase::ForwardToSink(VideoSinkAdapter* adapter, const RawVideoFrame& frame) {
  delivering_thread_.store(std::this_thread::get_id());
  adapter->ConvertAndForward(frame);
  delivering_thread_.store(std::thread::id());
}

void SDKVideoSourceBase::ShowToObservers(const RawVideoFrame& frame) {
  std::shared_ptr<VideoFrameObserverList> observers =
      VideoProcessContainer::Instance()->observer_list();
  if (observers && observers->IsEnabled()) observers->Deliver(stream_key_, frame);
}

std::shared_ptr<VideoSinkAdapter> SDKVideoSourceBase::FirstRendererAdapter() {
  // The map is ordered by sink address, so the first renderer is the one at the lowest address,
  // not the one attached first.
  for (auto& entry : sinks_)
    if (entry.second.sink->GetSinkKind() == SdkVideoSink::kRendererKind) return entry.second.adapter;
  return nullptr;
}

int SDKVideoSourceBase::ForwardFrame(const RawVideoFrame& frame) {
  rtc::MutexLock lock(&mutex_);
  std::shared_ptr<VideoFrameObserverList> observers =
      VideoProcessContainer::Instance()->observer_list();
  // Observers see the frame before any sink does, and this path does not run effect_.
  if (observers && observers->IsEnabled()) observers->DeliverReceived(stream_key_, frame);
  delivering_thread_.store(std::this_thread::get_id());
  for (auto& entry : sinks_) entry.second.sink->OnFrame(frame);
  delivering_thread_.store(std::thread::id());
  return 0;
}

int SDKVideoSourceBase::AddVideoSink(const std::shared_ptr<SdkVideoSink>& sink) {
  if (!sink || CalledFromDelivery("AddVideoSink")) return -1;
  rtc::MutexLock lock(&mutex_);
  if (sinks_.count(sink.get())) {
    SOURCE_LOG(LS_INFO) << "AddVideoSink failed sink =" << sink.get();
    return -1;
  }
  AttachedSink attached;
  attached.sink = sink;
  // The adapter gets a raw pointer; the shared pointer stored beside it keeps the sink alive as
  // long as the entry stays in the map.
  attached.adapter = std::make_shared<VideoSinkAdapter>(sink.get(), sink->GetWants());
  sinks_.emplace(sink.get(), std::move(attached));
  SOURCE_LOG(LS_INFO) << "AddVideoSink sinkCount =" << sinks_.size() << " new sink =" << sink.get();
  SOURCE_LOG(LS_INFO) << "AddVideoSink cur callid =" << stream_key_.call_id
                      << " track=" << stream_key_.track_label;
  return 0;
}

int SDKVideoSourceBase::RemoveVideoSink(const std::shared_ptr<SdkVideoSink>& sink) {
  SOURCE_LOG(LS_INFO) << "RemoveVideoSink sink:" << sink.get();
  if (CalledFromDelivery("RemoveVideoSink")) return -1;
  AttachedSink removed;  // released after the lock
  {
    rtc::MutexLock lock(&mutex_);
    auto found = sinks_.find(sink.get());
    // A null sink ends here too, since AddVideoSink never stores a null key.
    if (found == sinks_.end()) {
      RTC_LOG(LS_WARNING) << "it's not found sink";
      SOURCE_LOG(LS_INFO) << "RemoveVideoSink sink failed not found sink " << sink.get();
      return 0;
    }
    removed = std::move(found->second);
    sinks_.erase(found);
  }
  return 0;
}

int SDKVideoSourceBase::RemoveAllVideoSink() {
  if (CalledFromDelivery("RemoveAllVideoSink")) return -1;
  // Declared before the lock and so destroyed after it: a sink whose last reference is here runs
  // its destructor with the mutex free.
  std::map<SdkVideoSink*, AttachedSink> removed;  // released after the lock
  rtc::MutexLock lock(&mutex_);
  SOURCE_LOG(LS_INFO) << "RemoveAllVideoSink";
  removed.swap(sinks_);
  return 0;
}

int32_t SDKVideoSourceBase::GetSinkCount() {
  if (CalledFromDelivery("GetSinkCount")) return -1;
  rtc::MutexLock lock(&mutex_);
  SOURCE_LOG(LS_INFO) << "sinkCount:" << sinks_.size();
  return static_cast<int32_t>(sinks_.size());
}

int SDKVideoSourceBase::SetDeviceMonitor(std::shared_ptr<DeviceMonitor> monitor) {
  SOURCE_LOG(LS_INFO) << "SetDeviceMonitor:" << monitor.get();
  rtc::MutexLock lock(&mutex_);
  device_monitor_ = std::move(monitor);
  return 0;
}

std::shared_ptr<DeviceMonitor> SDKVideoSourceBase::GetDeviceMonitor() {
  rtc::MutexLock lock(&mutex_);
  return device_monitor_;
}

int SDKVideoSourceBase::SetTargetResolution(int32_t width, int32_t height) {
  // Under the source mutex: frames read the target while they flow.
  rtc::MutexLock lock(&mutex_);
  target_width_ = width;
  target_height_ = height;
  return 0;
}

SourceSize SDKVideoSourceBase::target_resolution() {
  rtc::MutexLock lock(&mutex_);
  return SourceSize{target_width_, target_height_};
}

int SDKVideoSourceBase::SetStreamInfo(const VideoStreamKey& key) {
  rtc::MutexLock lock(&mutex_);
  stream_key_.call_id = key.call_id;
  stream_key_.is_screen = key.is_screen;
  stream_key_.track_label = key.track_label;
  SOURCE_LOG(LS_INFO) << "SetStreamInfo callid:" << key.call_id << " track:" << key.track_label;
  // The key must be filled in first, as the lookup uses it. If no effect came back, the next call
  // tries again.
  if (!effect_) effect_ = VideoProcessContainer::Instance()->GetEffectForStream(stream_key_);
  return 0;
}

VideoStreamKey SDKVideoSourceBase::stream_key() {
  rtc::MutexLock lock(&mutex_);
  return stream_key_;
}
