#include "ua/provider/test_support/recording_listener.h"

#include <chrono>

#include "ua/provider/modules/collected_stats_report.h"
#include "ua/provider/modules/relay_allocation_info.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/rtc_base/thread.h"

namespace {

std::string S(int value) {
  return std::to_string(value);
}

}  // namespace

void RecordingListener::Record(const std::string& name,
                               std::vector<std::string> args) {
  rtc::Thread* signaling = SharedData::Instance()->GetSignalingThread();
  events_.Add({name, std::move(args),
               signaling != nullptr && signaling->IsCurrent()});
}

std::vector<ListenerEvent> RecordingListener::events() const {
  return events_.All();
}

bool RecordingListener::WaitFor(const std::string& name,
                                ListenerEvent* event,
                                size_t skip) {
  return events_.WaitForMatch(
      [&](const ListenerEvent& e) { return e.name == name; }, skip, event,
      std::chrono::seconds(15));
}

size_t RecordingListener::Count(const std::string& name) const {
  return events_.CountIf(
      [&](const ListenerEvent& e) { return e.name == name; });
}

size_t RecordingListener::off_thread_count() const {
  return events_.CountIf(
      [](const ListenerEvent& e) { return !e.on_signaling_thread; });
}

void RecordingListener::OnGslbResult(const std::string& invoke_id, int result) {
  Record("OnGslbResult", {invoke_id, S(result)});
}

void RecordingListener::OnGslbResult(
    const std::string& invoke_id,
    int result,
    const std::vector<std::string>& pull_streams) {
  std::vector<std::string> args{invoke_id, S(result)};
  args.insert(args.end(), pull_streams.begin(), pull_streams.end());
  Record("OnLiveGslbResult", args);
}

void RecordingListener::OnStsUpdateResult(const std::string& invoke_id,
                                          int result,
                                          const VeskStsInfo& vesk,
                                          const BrixStsInfo& brix) {
  Record("OnStsUpdateResult", {invoke_id, S(result), vesk.access_key_id,
                               brix.bucket_name,
                               std::to_string(vesk.expiration)});
}

void RecordingListener::OnJoinRoomResult(const std::string& invoke_id,
                                         int result,
                                         const std::string& transaction_id) {
  Record("OnJoinRoomResult", {invoke_id, S(result), transaction_id});
}

void RecordingListener::OnLeaveChannelResult(
    const std::string& invoke_id,
    int result,
    const std::string& transaction_id) {
  Record("OnLeaveChannelResult", {invoke_id, S(result), transaction_id});
}

#define RECORD_CALL_RESULT(name)                                          \
  void RecordingListener::name(const std::string& invoke_id, int result,  \
                               const std::string& call_id,                \
                               const std::string& transaction_id) {       \
    Record(#name, {invoke_id, S(result), call_id, transaction_id});       \
  }

RECORD_CALL_RESULT(OnPublishResult)
RECORD_CALL_RESULT(OnRepublishResult)
RECORD_CALL_RESULT(OnUnpublishResult)
RECORD_CALL_RESULT(OnSubscribeResult)
RECORD_CALL_RESULT(OnResubscribeResult)
RECORD_CALL_RESULT(OnUnsubscribeResult)

void RecordingListener::OnUpdateStatusResult(const std::string& invoke_id,
                                             int result) {
  Record("OnUpdateStatusResult", {invoke_id, S(result)});
}

void RecordingListener::onUpdateRoleResult(const std::string& invoke_id,
                                           int result) {
  Record("onUpdateRoleResult", {invoke_id, S(result)});
}

void RecordingListener::OnParticipantJoinNofity(ParticipantInfo** users,
                                                uint64_t count,
                                                int sessions) {
  std::vector<std::string> args{std::to_string(count), S(sessions)};
  for (uint64_t i = 0; i < count; ++i)
    args.push_back(users[i]->user_id + "/" + users[i]->display + "/" +
                   users[i]->session);
  Record("OnParticipantJoinNofity", args);
}

void RecordingListener::OnParticipantLeaveNotify(ParticipantInfo** users,
                                                 uint64_t count) {
  std::vector<std::string> args{std::to_string(count)};
  for (uint64_t i = 0; i < count; ++i)
    args.push_back(users[i]->user_id + "/" + users[i]->display + "/" +
                   users[i]->session);
  Record("OnParticipantLeaveNotify", args);
}

void RecordingListener::OnParticipantSubscribeNotify(
    ParticipantSubscribeInfo** users,
    uint64_t count) {
  std::vector<std::string> args{std::to_string(count)};
  for (uint64_t i = 0; i < count; ++i) {
    std::string text = users[i]->user_id + "/" + users[i]->session;
    for (const SubscribedStreamInfo& s : users[i]->streams)
      text += "/" + s.mslabel + ":" + s.label + ":" + s.type;
    args.push_back(text);
  }
  Record("OnParticipantSubscribeNotify", args);
}

void RecordingListener::OnParticipantUnsubscribeNotify(ParticipantInfo** users,
                                                       uint64_t count) {
  std::vector<std::string> args{std::to_string(count)};
  for (uint64_t i = 0; i < count; ++i)
    args.push_back(users[i]->user_id + "/" + users[i]->display + "/" +
                   users[i]->session);
  Record("OnParticipantUnsubscribeNotify", args);
}

void RecordingListener::OnParticipantPublishNotify(
    RemotePublisherInfo** publishers,
    uint64_t count) {
  std::vector<std::string> args{std::to_string(count)};
  for (uint64_t i = 0; i < count; ++i) {
    const RemotePublisherInfo& p = *publishers[i];
    std::string text = p.user_id + "/" + p.call_id + "/" + p.display;
    for (int s = 0; s < p.stream_count; ++s) {
      text += "/" + p.streams[s].stream_label + "[";
      for (int t = 0; t < p.streams[s].track_count; ++t)
        text += p.streams[s].tracks[t].track_label + ":" +
                S(p.streams[s].tracks[t].track_toggle) + ",";
      text += "]";
    }
    args.push_back(text);
  }
  Record("OnParticipantPublishNotify", args);
}

void RecordingListener::OnParticipantUnpublishNotify(
    ParticipantCallInfo** calls,
    uint64_t count) {
  std::vector<std::string> args{std::to_string(count)};
  for (uint64_t i = 0; i < count; ++i)
    args.push_back(calls[i]->user_id + "/" + calls[i]->session + "/" +
                   calls[i]->call_id);
  Record("OnParticipantUnpublishNotify", args);
}

void RecordingListener::OnParticipantStatusNotify(
    ParticipantStatusInfo** statuses,
    uint64_t count) {
  std::vector<std::string> args{std::to_string(count)};
  for (uint64_t i = 0; i < count; ++i)
    args.push_back(statuses[i]->status + "/" + statuses[i]->user_id);
  Record("OnParticipantStatusNotify", args);
}

void RecordingListener::OnMediaStatusNotification(
    const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) {
  std::vector<std::string> args{std::to_string(statuses.size())};
  for (const auto& status : statuses)
    args.push_back(status->callid);
  Record("OnMediaStatusNotification", args);
}

void RecordingListener::OnByeMessage(int code) {
  Record("OnByeMessage", {S(code)});
}

void RecordingListener::OnConnectionChange(const std::string& call_id,
                                           int state) {
  Record("OnConnectionChange", {call_id, S(state)});
}

void RecordingListener::OnConnectionStatusChange(int status, int reason) {
  Record("OnConnectionStatusChange", {S(status), S(reason)});
}

void RecordingListener::OnAllocation(const std::string& call_id,
                                     const RelayAllocationInfo* allocation) {
  if (!allocation) {
    Record("OnAllocation", {call_id});
    return;
  }
  Record("OnAllocation",
         {call_id, S(allocation->result),
          std::to_string(allocation->allocation_time), allocation->message,
          allocation->address, allocation->protocol,
          S(allocation->transport_type)});
}

void RecordingListener::OnCollectStats(
    const std::string& call_id,
    const std::vector<CollectedStatsReport>* reports) {
  // The call id, then one "type id name=value,..." text per report.
  std::vector<std::string> args{call_id};
  for (const CollectedStatsReport& report : reports ? *reports
                                                    : std::vector<CollectedStatsReport>()) {
    std::string text = report.type + " " + report.id;
    for (const auto& value : report.values)
      text += " " + value.first + "=" + value.second;
    args.push_back(text);
  }
  Record("OnCollectStats", args);
}

void RecordingListener::OnFirstPacketReceived(const std::string& call_id,
                                              const std::string& stream_label,
                                              const std::string& track_label,
                                              int,
                                              const std::string& invoke_id) {
  Record("OnFirstPacketReceived",
         {call_id, stream_label, track_label, invoke_id});
}

void RecordingListener::OnResolutionChange(const std::string& call_id,
                                           const std::string& stream_label,
                                           const std::string& track_label,
                                           int width,
                                           int height) {
  Record("OnResolutionChange",
         {call_id, stream_label, track_label, S(width), S(height)});
}

void RecordingListener::OnFirstPacketSent(const std::string& call_id,
                                          const std::string& stream_label,
                                          const std::string& track_label,
                                          int,
                                          const std::string& invoke_id) {
  Record("OnFirstPacketSent", {call_id, stream_label, track_label, invoke_id});
}

void RecordingListener::OnFirstFrameReceived(const std::string& call_id,
                                             const std::string& stream_label,
                                             const std::string& track_label,
                                             int,
                                             const std::string& invoke_id) {
  Record("OnFirstFrameReceived",
         {call_id, stream_label, track_label, invoke_id});
}

void RecordingListener::OnMediaEvent(int code) {
  Record("OnMediaEvent", {S(code)});
}

void RecordingListener::OnCheckStatus() {
  Record("OnCheckStatus", {});
}

void RecordingListener::OnLiveStreamingSignalingResult(
    int result,
    const std::string& invoke_id) {
  Record("OnLiveStreamingSignalingResult", {S(result), invoke_id});
}

void RecordingListener::OnLiveStreamingTrackAdded(
    const std::string& call_id,
    const std::string& stream_label,
    const std::string& track_label) {
  Record("OnLiveStreamingTrackAdded", {call_id, stream_label, track_label});
}

void RecordingListener::OnError(const std::string& call_id,
                                const ProviderErrorInfo& error) {
  Record("OnError", {call_id, S(error.code), error.message});
}

void RecordingListener::OnMediaExtensionMsgReceived(const uint8_t* bytes,
                                                    uint64_t length,
                                                    uint32_t ssrc) {
  Record("OnMediaExtensionMsgReceived",
         {std::string(reinterpret_cast<const char*>(bytes), length),
          std::to_string(ssrc)});
}

void RecordingListener::OnMessage(const std::string& tid,
                                  const std::string& content_type,
                                  const std::string& content) {
  Record("OnMessage", {tid, content_type, content});
}

void RecordingListener::OnUplinkChannelMessage(const std::string& invoke_id,
                                               int code,
                                               const std::string& content_type,
                                               const std::string& content) {
  Record("OnUplinkChannelMessage", {invoke_id, S(code), content_type, content});
}
