#include "ua/provider/modules/rtp_packet_observer.h"

#include <algorithm>

#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

bool SameTrack(const StreamTrackTuple& a, const StreamTrackTuple& b) {
  return a.call_id == b.call_id && a.stream_label == b.stream_label &&
         a.track_label == b.track_label;
}

}  // namespace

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
  for (InstalledSender& sender : senders_) sender.endpoint->SetObserver(nullptr);
  senders_.clear();
  for (InstalledReceiver& receiver : receivers_) receiver.endpoint->SetObserver(nullptr);
  receivers_.clear();
  clients_ = nullptr;
}

PCClient* RtpPacketObserver::FindClient(const StreamTrackTuple& tuple, const char* suffix) const {
  PCClient* client = clients_ ? clients_->FindPCClient(tuple.call_id) : nullptr;
  if (!client)
    RTC_LOG(LS_WARNING) << "it's not found pc client, tuple=" << StreamTrackTupleToString(tuple)
                        << suffix;
  return client;
}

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
  if (client->role() == PCClient::kSubscribe)
    SetRtpReceiverObserver(tuple, info->created, info->invoke_id);
  else
    SetRtpSenderObserver(tuple, info->created, info->invoke_id);
}

void RtpPacketObserver::OnTrackRemoved(const StreamTrackTuple& tuple, uint32_t media_type,
                                       const StreamChangeInfo* info) {
  PCClient* client = nullptr;
  if (!CheckChange(tuple, media_type, info, &client)) return;
  if (client->role() == PCClient::kSubscribe)
    UnsetRtpReceiverObserver(tuple);
  else
    UnsetRtpSenderObserver(tuple);
}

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

void RtpPacketObserver::SetRtpReceiverObserver(const StreamTrackTuple& tuple,
                                               const LogTimeStamp& start,
                                               const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "SetRtpReceiverObserver, tuple=" << StreamTrackTupleToString(tuple);
  PCClient* client = FindClient(tuple, "");
  if (!client) return;
  rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver =
      client->FindReceiverByTrackLabel(tuple.track_label);
  if (!receiver) {
    RTC_LOG(LS_WARNING) << "it's not found rtp receiver, tuple=" << StreamTrackTupleToString(tuple);
    return;
  }
  rtc::scoped_refptr<RtpReceiverObserver> observer(
      new rtc::RefCountedObject<RtpReceiverObserver>(Target(tuple, start, invoke_id)));
  receiver->SetObserver(observer.get());
  receivers_.push_back({observer, receiver});
}

void RtpPacketObserver::UnsetRtpReceiverObserver(const StreamTrackTuple& tuple) {
  RTC_LOG(LS_INFO) << "UnsetRtpReceiverObserver, tuple=" << StreamTrackTupleToString(tuple);
  PCClient* client = FindClient(tuple, "");
  if (!client) return;
  rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver =
      client->FindReceiverByTrackLabel(tuple.track_label);
  if (!receiver) {
    RTC_LOG(LS_WARNING) << "it's not found rtp receiver, tuple=" << StreamTrackTupleToString(tuple);
    return;
  }
  receiver->SetObserver(nullptr);
  receivers_.erase(std::remove_if(receivers_.begin(), receivers_.end(),
                                  [&tuple](const InstalledReceiver& installed) {
                                    return SameTrack(installed.observer->tuple(), tuple);
                                  }),
                   receivers_.end());
}

void RtpPacketObserver::SetRtpSenderObserver(const StreamTrackTuple& tuple,
                                             const LogTimeStamp& start,
                                             const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "SetRtpSenderObserver, tuple=" << StreamTrackTupleToString(tuple);
  PCClient* client = FindClient(tuple, "");
  if (!client) return;
  rtc::scoped_refptr<webrtc::RtpSenderInterface> sender =
      client->FindSenderByTrackLabel(tuple.track_label);
  if (!sender) {
    RTC_LOG(LS_WARNING) << "it's not found rtp sender, tuple=" << StreamTrackTupleToString(tuple);
    return;
  }
  rtc::scoped_refptr<RtpSenderObserver> observer(
      new rtc::RefCountedObject<RtpSenderObserver>(Target(tuple, start, invoke_id)));
  sender->SetObserver(observer.get());
  senders_.push_back({observer, sender});
}

void RtpPacketObserver::UnsetRtpSenderObserver(const StreamTrackTuple& tuple) {
  RTC_LOG(LS_INFO) << "UnsetRtpSenderObserver, tuple=" << StreamTrackTupleToString(tuple);
  PCClient* client = FindClient(tuple, "");
  if (!client) return;
  rtc::scoped_refptr<webrtc::RtpSenderInterface> sender =
      client->FindSenderByTrackLabel(tuple.track_label);
  if (!sender) {
    RTC_LOG(LS_WARNING) << "it's not found rtp sender, tuple=" << StreamTrackTupleToString(tuple);
    return;
  }
  sender->SetObserver(nullptr);
  senders_.erase(std::remove_if(senders_.begin(), senders_.end(),
                                [&tuple](const InstalledSender& installed) {
                                  return SameTrack(installed.observer->tuple(), tuple);
                                }),
                 senders_.end());
}
