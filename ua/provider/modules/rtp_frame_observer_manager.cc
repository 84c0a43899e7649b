/*
 * Attaches a frame observer to each received video track and keeps it registered under the tuple's
 * text form. Adding a track resolves it through the client manager and the finder, builds an
 * observer with its adapter, and hooks the adapter to the track on the worker thread. Removal and
 * destruction detach on the worker before the entry is freed, since the track would otherwise
 * still hold a pointer to the adapter.
 */
#include "ua/provider/modules/rtp_frame_observer_manager.h"

#include <limits>
#include <utility>

#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/worker_invoke.h"
#include "webrtc/rtc_base/logging.h"

RtpFrameObserverManager::RtpFrameObserverManager(rtc::scoped_refptr<PCClientManager> clients,
                                                 VideoTrackFinder find_track,
                                                 ProviderEventListener* listener,
                                                 rtc::Thread* signaling_thread,
                                                 rtc::Thread* worker,
                                                 std::shared_ptr<rtc::PendingTaskSafetyFlag> alive)
    : clients_(std::move(clients)),
      find_track_(std::move(find_track)),
      listener_(listener),
      signaling_thread_(signaling_thread),
      worker_(worker),
      alive_(std::move(alive)) {
  RTC_LOG(LS_INFO) << "RtpFrameObserverManager";
}

RtpFrameObserverManager::~RtpFrameObserverManager() {
  RTC_LOG(LS_INFO) << "~RtpFrameObserverManager";
  // A track that outlives the manager must not keep a freed adapter.
  for (auto& entry : entries_) {
    Entry& kept = entry.second;
    // The entry is captured by reference, which relies on the call finishing on the worker before
    // it returns; the same holds for the other worker calls here.
    InvokeOnWorker(worker_, RTC_FROM_HERE_WITH_FUNCTION("~RtpFrameObserverManager"),
                   [&kept] { kept.track->RemoveSink(kept.adapter.get()); });
  }
}

// Gives a track only for a known client in the subscribe role, and null otherwise. The removing
// flag changes nothing but the logging: it silences the role message.
rtc::scoped_refptr<webrtc::VideoTrackInterface> RtpFrameObserverManager::ReceivedVideoTrack(
    const StreamTrackTuple& tuple, bool removing) const {
  const std::string text = StreamTrackTupleToString(tuple);
  PCClient* client = clients_ ? clients_->FindPCClient(tuple.call_id) : nullptr;
  if (!client) {
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::it's not found pc client, tuple=" << text;
    return nullptr;
  }
  if (client->role() != PCClient::kSubscribe) {
    if (!removing) RTC_LOG(LS_INFO) << "RtpFrameObserverManager::RecvOnly, tuple=" << text;
    return nullptr;
  }
  if (!find_track_) {
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::media_provider is nullptr";
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track = find_track_(tuple);
  if (!track)
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::it's not found video track, tuple=" << text;
  return track;
}

void RtpFrameObserverManager::OnTrackAdded(const StreamTrackTuple& tuple, uint32_t media_type,
                                           const StreamChangeInfo* info) {
  if (media_type != kVideo) {
    RTC_LOG(LS_INFO) << "RtpFrameObserverManager::we only care about video, tuple="
                     << StreamTrackTupleToString(tuple);
    return;
  }
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track = ReceivedVideoTrack(tuple, false);
  if (!track) return;
  const std::string key = StreamTrackTupleToString(tuple);
  // A second add for the same tuple keeps the first observer. Checking before anything is built
  // means no adapter is attached that the map would then refuse to own.
  if (entries_.count(key)) {
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::insert tuple param map failed, tuple=" << key;
    return;
  }
  Entry entry;
  entry.track = track;
  entry.observer = std::make_shared<RtpFrameObserver>(listener_, tuple, signaling_thread_, alive_);
  // The adapter gets a raw pointer to the observer, so the entry holds both and they have to live
  // equally long.
  entry.adapter = std::make_unique<VideoSinkAdapter>(entry.observer.get(), ProviderSinkWants());
  entry.adapter->SetTuple(tuple);
  FrameObserverParam param;
  if (info) {
    param.start = info->created;
    param.invoke_id = info->invoke_id;
  }
  // Done before the sink is attached, so the first frame already finds its start stamp and invoke
  // id. Without info the defaults of the param apply.
  entry.observer->SetFrameObserverParam(param);
  VideoSinkAdapter* adapter = entry.adapter.get();
  InvokeOnWorker(worker_, RTC_FROM_HERE_WITH_FUNCTION("OnTrackAdded"), [&] {
    rtc::VideoSinkWants wants;
    // Sets no pixel limit, so this observer does not make the source scale its frames down.
    wants.max_pixel_count = std::numeric_limits<int>::max();
    track->AddOrUpdateSink(adapter, wants);
  });
  // Moving the entry moves only the owning pointers; the adapter stays at the address the track
  // was given.
  entries_.emplace(key, std::move(entry));
}

void RtpFrameObserverManager::OnTrackRemoved(const StreamTrackTuple& tuple, uint32_t /*media_type*/,
                                             const StreamChangeInfo* /*info*/) {
  // Removal goes through the same lookup as adding, so call it while the client and track can
  // still be found. Otherwise it returns here and the entry stays attached until the destructor.
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track = ReceivedVideoTrack(tuple, true);
  if (!track) return;
  auto found = entries_.find(StreamTrackTupleToString(tuple));
  if (found == entries_.end()) {
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::it's not found frame observer param, tuple="
                        << StreamTrackTupleToString(tuple);
    return;
  }
  Entry& entry = found->second;
  // Detaches from the track stored at adding time, not the one just looked up, so the sink leaves
  // the track it was put on.
  InvokeOnWorker(worker_, RTC_FROM_HERE_WITH_FUNCTION("OnTrackRemoved"),
                 [&entry] { entry.track->RemoveSink(entry.adapter.get()); });
  RTC_LOG(LS_INFO) << "RtpFrameObserverManager::rtp_frame_observer_.use_count="
                   << entry.observer.use_count();
  entries_.erase(found);
}
