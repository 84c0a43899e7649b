/*
 * Keeps a stream's video sinks and sources in tables by type and name, and wires those of the same
 * type to each other. Adding a sink or source, removing a sink and DetachAllSinks queue their
 * wiring steps under mutex_ and then call ApplyWiring, which makes the calls into the sources with
 * mutex_ released, one thread at a time and in queue order. The stream also passes its call ids
 * and each track's ssrc to the device monitors of its sinks and sources.
 */
#include "ua/api/sdk_impl/sdkmediastream/sdk_media_stream.h"

#include "ua/base/device_monitor.h"
#include "webrtc/rtc_base/logging.h"

#define STREAM_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "SdkMediaStream")

namespace {

// Erases the entry of `name` from `table` and hands over its value, so that
// the caller can release it once it holds no lock; null when there is none.
template <typename T>
std::shared_ptr<T> TakeEntry(std::map<std::string, std::shared_ptr<T>>* table,
                             const std::string& name) {
  // The pointer is moved out before the erase, so the erase destroys an empty pointer and no
  // device destructor runs under the caller's lock.
  auto it = table->find(name);
  if (it == table->end()) return nullptr;
  std::shared_ptr<T> taken = std::move(it->second);
  table->erase(it);
  return taken;
}

}  // namespace

SdkMediaStream::SdkMediaStream() = default;

// A thread still making this stream's wiring calls must be done with it.
SdkMediaStream::~SdkMediaStream() { AwaitWiring(); }

// Only stores the id: monitors stamped earlier keep their old one until UpdateDeviceMonitor runs.
int SdkMediaStream::SetLocalCallID(const std::string& call_id) {
  STREAM_LOG(LS_INFO) << "SetLocalCallID---local_call_id=" << call_id;
  rtc::MutexLock lock(&mutex_);
  local_call_id_ = call_id;
  return 0;
}

int SdkMediaStream::SetRemoteCallID(const std::string& call_id) {
  rtc::MutexLock lock(&mutex_);
  remote_call_id_ = call_id;
  return 0;
}

std::string SdkMediaStream::GetLocalCallID() {
  rtc::MutexLock lock(&mutex_);
  return local_call_id_;
}

std::string SdkMediaStream::GetRemoteCallID() {
  rtc::MutexLock lock(&mutex_);
  return remote_call_id_;
}

// Call without mutex_ held, since the id getters take it. A zero ssrc or an empty id is skipped,
// so the monitor keeps the value it had.
void SdkMediaStream::StampDeviceMonitor(uint32_t type,
                                        const std::shared_ptr<DeviceMonitor>& monitor) {
  if (!monitor) return;
  const uint32_t ssrc = GetSsrc(GetStreamLabel(), GetVideoTrackLabel(type));
  if (ssrc != 0) monitor->SetSsrc(ssrc);
  const std::string local_call_id = GetLocalCallID();
  const std::string remote_call_id = GetRemoteCallID();
  if (!local_call_id.empty()) monitor->SetLocalCallID(local_call_id);
  if (!remote_call_id.empty()) monitor->SetRemoteCallID(remote_call_id);
}

int SdkMediaStream::AddVideoSink(uint32_t type, const std::string& name,
                                 const std::shared_ptr<SdkVideoSink>& sink) {
  if (name.empty() || !IsValidType(type) || !sink) return -1;
  {
    rtc::MutexLock lock(&mutex_);
    SdkStreamTypeSlot& slot = slots_[type];
    // A name already present keeps its entry and its wiring.
    if (!slot.sinks.emplace(name, sink).second) return 0;
    // Whichever of a sink and a source is added second queues their attach. With two sources in
    // the slot, a new sink queues two steps.
    for (auto& source : slot.sources) {
      wiring_queue_.push_back({WiringStep::kAttach, source.second, sink});
    }
  }
  // Outside the block above because ApplyWiring locks mutex_ itself. If another thread is already
  // applying steps, this returns at once and the sink may be attached slightly later.
  ApplyWiring();
  StampDeviceMonitor(type, sink->GetDeviceMonitor());
  return 0;
}

int SdkMediaStream::RemoveVideoSink(uint32_t type, const std::string& name) {
  if (name.empty() || !IsValidType(type)) return -1;
  std::shared_ptr<SdkVideoSink> removed;  // released after the lock
  {
    rtc::MutexLock lock(&mutex_);
    removed = TakeEntry(&slots_[type].sinks, name);
    if (!removed) return 0;
    // Goes through the sources of all types, not just `type`, so a source that never had this sink
    // is asked to drop it too.
    for (auto& slot : slots_) {
      for (auto& source : slot.sources) {
        wiring_queue_.push_back({WiringStep::kDetach, source.second, removed});
      }
    }
  }
  ApplyWiring();
  return 0;
}

// A bad argument and an unknown name both give -1 and leave `*sink` untouched.
int SdkMediaStream::FindVideoSink(uint32_t type, const std::string& name,
                                  std::shared_ptr<SdkVideoSink>* sink) {
  if (name.empty() || !IsValidType(type)) return -1;
  rtc::MutexLock lock(&mutex_);
  auto& sinks = slots_[type].sinks;
  auto it = sinks.find(name);
  if (it == sinks.end()) return -1;
  *sink = it->second;
  return 0;
}

int SdkMediaStream::AddVideoSource(uint32_t type, const std::string& name,
                                   const std::shared_ptr<SDKVideoSourceBase>& source) {
  STREAM_LOG(LS_INFO) << "AddVideoSource---type:" << type << ", source_name:" << name
                      << ", video_source:" << source.get();
  if (name.empty() || !IsValidType(type) || !source) return -1;
  {
    rtc::MutexLock lock(&mutex_);
    SdkStreamTypeSlot& slot = slots_[type];
    if (!slot.sources.emplace(name, source).second) return 0;
    for (auto& sink : slot.sinks) {
      wiring_queue_.push_back({WiringStep::kAttach, source, sink.second});
    }
  }
  ApplyWiring();
  StampDeviceMonitor(type, source->GetDeviceMonitor());
  return 0;
}

// An unknown name also returns 0. A queued wiring step holds its own reference, so the source can
// outlive this call.
int SdkMediaStream::RemoveVideoSource(uint32_t type, const std::string& name) {
  if (name.empty() || !IsValidType(type)) return -1;
  // The last reference to a remote source destroys it, which waits for the
  // source's own lock: released after the stream's.
  std::shared_ptr<SDKVideoSourceBase> removed;
  rtc::MutexLock lock(&mutex_);
  removed = TakeEntry(&slots_[type].sources, name);
  return 0;
}

int SdkMediaStream::FindVideSource(const std::string& name,
                                   std::shared_ptr<SDKVideoSourceBase>* source) {
  if (name.empty()) return -1;
  rtc::MutexLock lock(&mutex_);
  bool found = false;
  // The search goes on after a match: if two types hold the same name, the later slot's source is
  // returned.
  for (auto& slot : slots_) {
    auto it = slot.sources.find(name);
    if (it == slot.sources.end()) continue;
    *source = it->second;
    found = true;
  }
  return found ? 0 : -1;
}

// The steps go behind those already queued, so a pending attach is made first and then undone. The
// table entries stay. Never call this from inside a source's wiring call: AwaitWiring would wait
// for the very thread it runs on.
void SdkMediaStream::DetachAllSinks() {
  {
    rtc::MutexLock lock(&mutex_);
    for (auto& slot : slots_) {
      for (auto& source : slot.sources) {
        wiring_queue_.push_back({WiringStep::kDetachAll, source.second, nullptr});
      }
    }
  }
  ApplyWiring();
  AwaitWiring();
}

void SdkMediaStream::ApplyWiring() {
  mutex_.Lock();
  // The thread that set wiring_ rechecks the queue under mutex_ before clearing the flag, so it
  // also picks up the steps this caller queued.
  if (wiring_) {
    mutex_.Unlock();
    return;
  }
  wiring_ = true;
  while (!wiring_queue_.empty()) {
    WiringStep step = std::move(wiring_queue_.front());
    wiring_queue_.pop_front();
    // A source call may wait for the source's own lock. Holding mutex_ meanwhile could deadlock
    // with a thread that has that lock and wants this stream.
    mutex_.Unlock();
    switch (step.action) {
      case WiringStep::kAttach:
        step.source->AddVideoSink(step.sink);
        break;
      case WiringStep::kDetach:
        step.source->RemoveVideoSink(step.sink);
        break;
      case WiringStep::kDetachAll:
        step.source->RemoveAllVideoSink();
        break;
    }
    step = WiringStep();  // the step may hold the last reference: drop it unlocked
    mutex_.Lock();
  }
  // Cleared in the same hold of mutex_ that found the queue empty; a gap between the two could
  // strand a step queued in it.
  wiring_ = false;
  mutex_.Unlock();
  wiring_done_.notify_all();
}

void SdkMediaStream::AwaitWiring() {
  rtc::MutexLock lock(&mutex_);
  while (wiring_ || !wiring_queue_.empty()) wiring_done_.wait(mutex_);
}

std::vector<std::shared_ptr<DeviceMonitor>> SdkMediaStream::MonitorsOf(uint32_t type) {
  SdkStreamTypeSlot slot;
  {
    rtc::MutexLock lock(&mutex_);
    // The copy shares ownership, so the devices stay alive while they are asked even if another
    // thread removes them.
    slot = slots_[type];
  }
  // The devices are asked with no lock held.
  std::vector<std::shared_ptr<DeviceMonitor>> monitors;
  for (auto& sink : slot.sinks) monitors.push_back(sink.second->GetDeviceMonitor());
  for (auto& source : slot.sources) monitors.push_back(source.second->GetDeviceMonitor());
  return monitors;
}

int SdkMediaStream::UpdateDeviceMonitor() {
  const std::string local_call_id = GetLocalCallID();
  STREAM_LOG(LS_INFO) << "UpdateDeviceMonitor Start: localCallId=" << local_call_id
                      << ", remoteCallId=" << GetRemoteCallID();
  for (uint32_t type : {kSdkVideoSourceCameraLarge, kSdkVideoSourceCameraSmall,
                        kSdkVideoSourceScreenShare}) {
    const uint32_t ssrc = GetSsrc(GetStreamLabel(), GetVideoTrackLabel(type));
    // A type without an ssrc is passed over entirely, so its monitors don't get the local call id
    // here either.
    if (ssrc == 0) continue;
    STREAM_LOG(LS_INFO) << "UpdateDeviceMonitor ssrc=" << ssrc << ", type=" << type;
    for (const std::shared_ptr<DeviceMonitor>& monitor : MonitorsOf(type)) {
      if (!monitor) continue;
      // Unlike in StampDeviceMonitor, an empty local id is written too.
      monitor->SetLocalCallID(local_call_id);
      monitor->SetSsrc(ssrc);
    }
  }
  STREAM_LOG(LS_INFO) << "UpdateDeviceMonitor---End: localCallId=" << local_call_id
                      << ", remoteCallId=" << GetRemoteCallID();
  return 0;
}
