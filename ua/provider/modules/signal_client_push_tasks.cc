// The SignalingThread tasks of the server's pushes. Each turns the session's
// lists into the records the SDK core expects and reports them; the records
// live until the report returns.

#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/provider_message_listener.h"
#include "ua/provider/modules/signal_client.h"
#include "ua/provider/modules/stream_changed_notifier.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// The records of one report and the array of pointers handed over.
template <class Record>
class ReportArray {
 public:
  explicit ReportArray(size_t count) : records_(count) {
    for (Record& record : records_)
      pointers_.push_back(&record);
  }
  Record& operator[](size_t i) { return records_[i]; }
  Record** data() { return pointers_.empty() ? nullptr : pointers_.data(); }
  uint64_t size() const { return records_.size(); }

 private:
  std::vector<Record> records_;
  std::vector<Record*> pointers_;
};

template <class T>
const std::vector<T>& ListOrEmpty(const std::shared_ptr<std::vector<T>>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

// Groups a publisher's streams by stream label, at most 16 labels of at most
// 16 tracks each; what does not fit is dropped.
void FillPublisher(const PublisherInfo& in, RemotePublisherInfo* out) {
  out->user_id = in.userid;
  out->session = in.session;
  out->call_id = in.callid;
  out->display = in.displayName;
  for (const PublishStreamInfo& stream : in.streams) {
    RemoteStreamInfo* entry = nullptr;
    for (int i = 0; i < out->stream_count; ++i) {
      if (out->streams[i].stream_label == stream.mslabel) {
        entry = &out->streams[i];
        break;
      }
    }
    if (!entry) {
      if (out->stream_count == RemotePublisherInfo::kMaxStreams)
        return;
      entry = &out->streams[out->stream_count++];
      entry->stream_label = stream.mslabel;
    }
    // A seventeenth track of one label would overflow the record.
    if (entry->track_count == RemoteStreamInfo::kMaxTracks)
      continue;
    RemoteTrackInfo& track = entry->tracks[entry->track_count++];
    track.track_label = stream.label;
    track.type = stream.type;
    track.temporal_layers = stream.temporalLayers;
    track.sub_streams = stream.substreams;
    track.track_toggle = stream.state == "active" ? 1 : 0;
    track.video_profile = stream.videoprofile;
    track.audio_profile = stream.audioprofile;
  }
}

}  // namespace

void SignalClient::PeerPublishTask(
    const std::shared_ptr<std::vector<PublisherInfo>>& list) {
  if (DroppedWhileLeaving())
    return;
  if (!list) {
    RTC_LOG(LS_WARNING) << "onPeerPublish, publishers is null";
    return;
  }
  if (list->empty())
    return;
  ReportArray<RemotePublisherInfo> records(list->size());
  for (size_t i = 0; i < list->size(); ++i)
    FillPublisher((*list)[i], &records[i]);
  listener_->OnParticipantPublishNotify(records.data(), records.size());
}

void SignalClient::PeerUnpublishTask(
    const std::shared_ptr<std::vector<PublisherInfo>>& list) {
  if (DroppedWhileLeaving())
    return;
  if (!list) {
    RTC_LOG(LS_WARNING) << "onPeerUnpublish, publishers is null";
    return;
  }
  std::vector<ParticipantCallInfo> calls;
  for (const PublisherInfo& publisher : *list) {
    if (publisher.callid == local_pub_call_id_)
      continue;
    std::vector<std::string> subscriptions;
    for (const auto& entry : sub_pub_call_ids_) {
      if (entry.second == publisher.callid)
        subscriptions.push_back(entry.first);
    }
    for (const std::string& local_sub_call_id : subscriptions) {
      PCClient* client = pc_client_manager_->FindPCClient(local_sub_call_id);
      if (!client) {
        RTC_LOG(LS_WARNING) << "it's not found pc client, local_sub_call_id:"
                            << local_sub_call_id;
        continue;
      }
      StreamChangeInfo info;
      stream_changed_notifier_->UpdateSubscribeTracks(local_sub_call_id,
                                                      SubscribeConfig(), &info);
      pc_client_manager_->RemovePCClientByClient(client);
      sub_pub_call_ids_.erase(local_sub_call_id);
    }
    AdjustRoleAfterUnsubscribe();
    calls.push_back({publisher.userid, publisher.session, publisher.callid});
  }
  if (calls.empty())
    return;
  ReportArray<ParticipantCallInfo> records(calls.size());
  for (size_t i = 0; i < calls.size(); ++i)
    records[i] = calls[i];
  listener_->OnParticipantUnpublishNotify(records.data(), records.size());
}

void SignalClient::OfferTask(const std::string& local_sub_call_id,
                             const std::string& sdp) {
  if (DroppedWhileLeaving())
    return;
  auto pending = pending_subscribes_.find(local_sub_call_id);
  if (pending == pending_subscribes_.end()) {
    RTC_LOG(LS_WARNING)
        << "it's not found remote publish call id, local_sub_call_id:"
        << local_sub_call_id;
    return;
  }
  const std::string invoke_id = pending->second;
  rtc::scoped_refptr<InvokeContext> context =
      invoke_context_manager_->Find(invoke_id);
  if (!context || context->kind != InvokeContext::kSubscribe) {
    RTC_LOG(LS_WARNING) << "it's not found invoke context, invoke_id:"
                        << invoke_id;
    pending_subscribes_.erase(pending);
    return;
  }
  PCClient* client = pc_client_manager_->FindPCClient(local_sub_call_id);
  if (!client) {
    RTC_LOG(LS_WARNING) << "it's not found pc client, local_sub_call_id:"
                        << local_sub_call_id;
    pending_subscribes_.erase(pending);
    invoke_context_manager_->Take(invoke_id);
    return;
  }
  // The offer may come before the subscribe answer.
  sub_pub_call_ids_.emplace(
      local_sub_call_id,
      static_cast<SubscribeInvokeContext*>(context.get())->remote_pub_call_id);
  std::string error;
  client->ApplyRemoteOffer(invoke_id, "offer", sdp, true, true, &error);
}

void SignalClient::MessageTask(const std::string& tid,
                               const std::string& content_type,
                               const std::string& content) {
  if (DroppedWhileLeaving())
    return;
  if (message_listener_)
    message_listener_->OnMessage(tid, content_type, content);
}

void SignalClient::PeerJoinTask(
    const std::shared_ptr<std::vector<PeerInfo>>& peers,
    int32_t sessions) {
  if (DroppedWhileLeaving())
    return;
  const std::vector<PeerInfo>& list = ListOrEmpty(peers);
  ReportArray<ParticipantInfo> records(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    records[i] = {list[i].userid, list[i].displayname, list[i].session};
  listener_->OnParticipantJoinNofity(records.data(), records.size(), sessions);
}

void SignalClient::PeerLeaveTask(
    const std::shared_ptr<std::vector<PeerInfo>>& peers) {
  if (DroppedWhileLeaving())
    return;
  const std::vector<PeerInfo>& list = ListOrEmpty(peers);
  ReportArray<ParticipantInfo> records(list.size());
  for (size_t i = 0; i < list.size(); ++i)
    records[i] = {list[i].userid, std::string(), list[i].session};
  listener_->OnParticipantLeaveNotify(records.data(), records.size());
}

void SignalClient::PeerSubscribeTask(
    const std::shared_ptr<std::vector<SubscriberInfo>>& subscribers,
    bool subscribe) {
  if (DroppedWhileLeaving())
    return;
  const std::vector<SubscriberInfo>& list = ListOrEmpty(subscribers);
  if (!subscribe) {
    ReportArray<ParticipantInfo> records(list.size());
    for (size_t i = 0; i < list.size(); ++i)
      records[i] = {list[i].userid, std::string(), list[i].session};
    listener_->OnParticipantUnsubscribeNotify(records.data(), records.size());
    return;
  }
  ReportArray<ParticipantSubscribeInfo> records(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    records[i].user_id = list[i].userid;
    records[i].session = list[i].session;
    for (const SubscribeStreamInfo& stream : list[i].streams)
      records[i].streams.push_back({stream.mslabel, stream.label, stream.type,
                                    stream.videoprofile, stream.audioprofile});
  }
  listener_->OnParticipantSubscribeNotify(records.data(), records.size());
}

void SignalClient::PeerStatusTask(
    const std::shared_ptr<std::vector<PeerStatusInfo>>& statuses) {
  if (DroppedWhileLeaving())
    return;
  const std::vector<PeerStatusInfo>& list = ListOrEmpty(statuses);
  ReportArray<ParticipantStatusInfo> records(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    records[i].status = list[i].status;
    records[i].user_id = list[i].userid;
  }
  listener_->OnParticipantStatusNotify(records.data(), records.size());
}
