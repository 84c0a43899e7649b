/*
 * Turns track changes into observers on RTP endpoints. CheckChange() vets each change, the
 * client's role then picks receivers or senders, and the Install() and Uninstall() templates do
 * the same work for both, with a Side constant supplying the lookup and log texts. Endpoints point
 * to their observers without owning them, so receivers_ and senders_ hold the references to both,
 * and an endpoint's pointer is cleared before its entries are dropped. Entries leave by a track
 * removal, by the sweep of ended calls that starts each install, or by DetachAll().
 */
#include "ua/provider/modules/rtp_packet_observer.h"

#include <algorithm>

#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// All three labels count: "audio-1" of call "sub" and "audio-1" of call "sub-2" are different
// tracks.
bool SameTrack(const StreamTrackTuple& a, const StreamTrackTuple& b) {
  return a.call_id == b.call_id && a.stream_label == b.stream_label &&
         a.track_label == b.track_label;
}

}  // namespace

// The listener and the thread are kept as plain pointers, so this object does not keep them alive;
// `alive` is shared and handed on with each report target.
RtpPacketObserver::RtpPacketObserver(rtc::scoped_refptr<PCClientManager> clients,
                                     ProviderEventListener* listener,
                                     rtc::Thread* signaling_thread,
                                     std::shared_ptr<rtc::PendingTaskSafetyFlag> alive)
    : clients_(std::move(clients)),
      listener_(listener),
      signaling_thread_(signaling_thread),
      alive_(std::move(alive)) {
  RTC_LOG(LS_INFO) << "RtpPacketObserver::ctor";
}

RtpPacketObserver::~RtpPacketObserver() {
  RTC_LOG(LS_INFO) << "RtpPacketObserver::~dtor";
  DetachAll();
  clients_ = nullptr;
}

// Works from the endpoints held in the lists, not from a client lookup, so it also reaches
// endpoints of calls that have ended. Pointers are cleared before the lists, since clearing a list
// may release the last reference to an observer. A second call finds empty lists and does nothing.
void RtpPacketObserver::DetachAll() {
  for (InstalledSender& sender : senders_) sender.endpoint->SetObserver(nullptr);
  senders_.clear();
  for (InstalledReceiver& receiver : receivers_) receiver.endpoint->SetObserver(nullptr);
  receivers_.clear();
}

namespace {

// Detaches and drops the entries of |list| whose call |clients| no longer
// has.
template <typename InstalledEndpoint>
void DropEnded(PCClientManager* clients, std::vector<InstalledEndpoint>* list) {
  auto ended = [clients](const InstalledEndpoint& installed) {
    // Without a client manager each call counts as ended, so the whole list is emptied.
    return !clients || !clients->FindPCClient(installed.observer->tuple().call_id);
  };
  // Detaching has its own pass because remove_if moves the kept entries forward and leaves
  // unspecified values behind them; after it, the dropped entries could no longer be reached
  // reliably.
  for (InstalledEndpoint& installed : *list) {
    if (ended(installed)) installed.endpoint->SetObserver(nullptr);
  }
  list->erase(std::remove_if(list->begin(), list->end(), ended), list->end());
}

}  // namespace

// Sweeps both lists, whichever side is being installed, so a new subscribe track also clears out
// ended publish calls.
void RtpPacketObserver::DropObserversOfEndedCalls() {
  DropEnded(clients_.get(), &receivers_);
  DropEnded(clients_.get(), &senders_);
}

// `suffix` ends the warning, for example ", media_type:0" from CheckChange(). The returned pointer
// carries no reference.
PCClient* RtpPacketObserver::FindClient(const StreamTrackTuple& tuple, const char* suffix) const {
  PCClient* client = clients_ ? clients_->FindPCClient(tuple.call_id) : nullptr;
  if (!client)
    RTC_LOG(LS_WARNING) << "it's not found pc client, tuple=" << StreamTrackTupleToString(tuple)
                        << suffix;
  return client;
}

// Tests the info, then the client, then the role, and stops with one warning at the first that
// fails. On true, *client is set and its role is subscribe or publish; with a null info, *client
// is left as the caller set it.
bool RtpPacketObserver::CheckChange(const StreamTrackTuple& tuple, uint32_t media_type,
                                    const StreamChangeInfo* info, PCClient** client) const {
  const std::string type_text = ", media_type:" + std::to_string(media_type);
  if (!info) {
    RTC_LOG(LS_WARNING) << "param is nullptr, tuple=" << StreamTrackTupleToString(tuple)
                        << type_text;
    return false;
  }
  *client = FindClient(tuple, type_text.c_str());
  if (!*client) return false;
  const int32_t direction = (*client)->role();
  if (direction != PCClient::kSubscribe && direction != PCClient::kPublish) {
    RTC_LOG(LS_WARNING) << "direction is not what i want, direction:" << direction
                        << ", tuple=" << StreamTrackTupleToString(tuple);
    return false;
  }
  return true;
}

void RtpPacketObserver::OnTrackAdded(const StreamTrackTuple& tuple, uint32_t media_type,
                                     const StreamChangeInfo* info) {
  PCClient* client = nullptr;
  if (!CheckChange(tuple, media_type, info, &client)) return;
  // CheckChange() let through just two roles, so the other branch is publish.
  if (client->role() == PCClient::kSubscribe)
    SetRtpReceiverObserver(tuple, info->created, info->invoke_id);
  else
    SetRtpSenderObserver(tuple, info->created, info->invoke_id);
}

void RtpPacketObserver::OnTrackRemoved(const StreamTrackTuple& tuple, uint32_t media_type,
                                       const StreamChangeInfo* info) {
  PCClient* client = nullptr;
  // A removal needs a non-null info too, although none of its fields are used, and a client that
  // still exists. If the client went first, the entries wait for the next sweep or DetachAll().
  if (!CheckChange(tuple, media_type, info, &client)) return;
  if (client->role() == PCClient::kSubscribe)
    UnsetRtpReceiverObserver(tuple);
  else
    UnsetRtpSenderObserver(tuple);
}

// Gives the observer its own copy of all it needs to report, so it never has to reach back into
// this object.
RtpTrackReportTarget RtpPacketObserver::Target(const StreamTrackTuple& tuple,
                                               const LogTimeStamp& start,
                                               const std::string& invoke_id) const {
  RtpTrackReportTarget target;
  target.tuple = tuple;
  target.start = start;
  target.invoke_id = invoke_id;
  target.listener = listener_;
  target.signaling_thread = signaling_thread_;
  target.alive = alive_;
  return target;
}

// One side's endpoints: how the tuple's receiver or sender is found and what
// the logs call it.
template <typename Endpoint>
struct RtpPacketObserver::Side {
  const char* set_text;
  const char* unset_text;
  const char* missing_text;
  // A member pointer, so that one template can call either finder of PCClient. It takes the track
  // label alone; the stream label plays no part in the lookup.
  rtc::scoped_refptr<Endpoint> (PCClient::*find)(const std::string&);
};

template <typename Endpoint>
rtc::scoped_refptr<Endpoint> RtpPacketObserver::FindEndpoint(const StreamTrackTuple& tuple,
                                                            const Side<Endpoint>& side,
                                                            const char* operation_text) const {
  RTC_LOG(LS_INFO) << operation_text << StreamTrackTupleToString(tuple);
  // Looked up here as well because the public Set and Unset methods get here without
  // CheckChange().
  PCClient* client = FindClient(tuple, "");
  if (!client) return nullptr;
  rtc::scoped_refptr<Endpoint> endpoint = (client->*side.find)(tuple.track_label);
  if (!endpoint) RTC_LOG(LS_WARNING) << side.missing_text << StreamTrackTupleToString(tuple);
  return endpoint;
}

template <typename Observer, typename Endpoint>
void RtpPacketObserver::Install(const Side<Endpoint>& side, const StreamTrackTuple& tuple,
                                const LogTimeStamp& start, const std::string& invoke_id,
                                std::vector<Installed<Observer, Endpoint>>* list) {
  // Without this the lists would grow by every call of every join.
  DropObserversOfEndedCalls();
  rtc::scoped_refptr<Endpoint> endpoint = FindEndpoint(tuple, side, side.set_text);
  if (!endpoint) return;
  rtc::scoped_refptr<Observer> observer(
      new rtc::RefCountedObject<Observer>(Target(tuple, start, invoke_id)));
  // The endpoint gets a plain pointer; the local reference holds the observer until the list has
  // its own.
  endpoint->SetObserver(observer.get());
  // Existing entries for the tuple are not looked for: a repeated add replaces the endpoint's
  // observer and leaves the earlier one listed until the tuple is removed.
  list->push_back({observer, endpoint});
}

template <typename Observer, typename Endpoint>
void RtpPacketObserver::Uninstall(const Side<Endpoint>& side, const StreamTrackTuple& tuple,
                                  std::vector<Installed<Observer, Endpoint>>* list) {
  rtc::scoped_refptr<Endpoint> endpoint = FindEndpoint(tuple, side, side.unset_text);
  if (!endpoint) return;  // the tuple's observers stay listed
  // Comes before the erase, which may release the last reference to the observer the endpoint
  // points to.
  endpoint->SetObserver(nullptr);
  // Removes each entry of the tuple, so one removal undoes repeated adds.
  list->erase(std::remove_if(list->begin(), list->end(),
                             [&tuple](const Installed<Observer, Endpoint>& installed) {
                               return SameTrack(installed.observer->tuple(), tuple);
                             }),
              list->end());
}

// The values follow the field order of Side: set text, unset text, missing text, finder.
const RtpPacketObserver::Side<webrtc::RtpReceiverInterface> RtpPacketObserver::kReceivers = {
    "SetRtpReceiverObserver, tuple=", "UnsetRtpReceiverObserver, tuple=",
    "it's not found rtp receiver, tuple=", &PCClient::FindReceiverByTrackLabel};
const RtpPacketObserver::Side<webrtc::RtpSenderInterface> RtpPacketObserver::kSenders = {
    "SetRtpSenderObserver, tuple=", "UnsetRtpSenderObserver, tuple=",
    "it's not found rtp sender, tuple=", &PCClient::FindSenderByTrackLabel};

// Does not look at the client's role; a direct caller picks the side itself, whereas
// OnTrackAdded() picks it by role.
void RtpPacketObserver::SetRtpReceiverObserver(const StreamTrackTuple& tuple,
                                               const LogTimeStamp& start,
                                               const std::string& invoke_id) {
  Install(kReceivers, tuple, start, invoke_id, &receivers_);
}

void RtpPacketObserver::UnsetRtpReceiverObserver(const StreamTrackTuple& tuple) {
  Uninstall(kReceivers, tuple, &receivers_);
}

void RtpPacketObserver::SetRtpSenderObserver(const StreamTrackTuple& tuple,
                                             const LogTimeStamp& start,
                                             const std::string& invoke_id) {
  Install(kSenders, tuple, start, invoke_id, &senders_);
}

// If the sender is no longer found, its entries stay until an install after the call has ended, or
// until DetachAll().
void RtpPacketObserver::UnsetRtpSenderObserver(const StreamTrackTuple& tuple) {
  Uninstall(kSenders, tuple, &senders_);
}
