#include "ua/signal/quorix/quorix_message_codec.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_request_parts.h"

namespace {

const char* ChannelProfileName(int32_t profile) {
  switch (profile) {
    case 2:
      return "cdn_live";
    case 1:
      return "interactive_live";
    default:
      return "communication";
  }
}

// The candidate line out of the JSON text the peer-connection client writes:
// its leading {"candidate":" and its first closing brace go.
std::string CandidateLine(const std::string& json) {
  static const std::string kPrefix = "{\"candidate\":\"";
  std::string line = json;
  size_t at = line.find(kPrefix);
  if (at != std::string::npos)
    line.erase(at, kPrefix.size());
  at = line.find('}');
  if (at != std::string::npos)
    line.erase(at, 1);
  return line;
}

}  // namespace

std::shared_ptr<QuorixMessageCodec> CreateQuorixMessageCodec() {
  return std::make_shared<QuorixMessageCodec>();
}

std::shared_ptr<QuorixMessage> QuorixMessageCodec::CreateMessage() const {
  return std::make_shared<QuorixMessage>();
}

std::shared_ptr<QuorixMessage> QuorixMessageCodec::NewRequest(
    const char* messagetype) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetMessageType(NewQuorixText(messagetype));
  return message;
}

std::shared_ptr<QuorixMessageHeader> QuorixMessageCodec::NewHeader(
    const std::string& tid, const std::string& callid,
    const std::string& callee) const {
  std::shared_ptr<const JoinDirectInfo> join = std::atomic_load(&join_);
  auto header = std::make_shared<QuorixMessageHeader>(join ? *join
                                                           : JoinDirectInfo());
  if (!tid.empty())
    header->SetTid(NewQuorixText(tid));
  if (!callid.empty())
    header->SetCallid(NewQuorixText(callid));
  if (!callee.empty())
    header->SetCallee(NewQuorixText(callee));
  return header;
}

std::string QuorixMessageCodec::Build(int32_t kind,
                                      const QuorixWsRequest& request,
                                      const std::string& tid) {
  const QuorixWsRequest& r = request;
  switch (kind) {
    case kQuorixMessageJoin:
      return BuildJoin(r.joinInfo, tid);
    case kQuorixMessageLeave:
      return BuildLeave(tid);
    case kQuorixMessagePublish:
      return BuildPublish(tid, r.publishStreams, r.callId, r.jsepType, r.sdp);
    case kQuorixMessageRepublish:
      return BuildRepublish(tid, r.publishStreams, r.callId);
    case kQuorixMessageUnpublish:
      return BuildUnpublish(tid, r.callId);
    case kQuorixMessageSubscribe:
      return BuildSubscribe(tid, r.subscribeStreams, r.callId, r.callee);
    case kQuorixMessageAnswer:
      return BuildAnswer(tid, r.jsepType, r.sdp, r.callId, r.callee);
    case kQuorixMessageResubscribe:
      return BuildResubscribe(tid, r.subscribeStreams, r.callId, r.callee);
    case kQuorixMessageUnsubscribe:
      return BuildUnsubscribe(tid, r.callId, r.callee);
    case kQuorixMessageIceCandidate:
      return BuildIceCandidate(tid, r.completed, r.candidate, r.callId,
                               r.callee);
    case kQuorixMessageResponse:
      return BuildResponse(tid, r.code, r.event);
    case kQuorixMessageMessageRespond:
      return BuildMessageRespond(tid, r.contentType, r.content);
    case kQuorixMessageUplinkMessage:
      return BuildUplinkMessage(tid, r.code, r.event, r.contentType, r.content);
    case kQuorixMessageStatus:
      return BuildStatus(tid, r.seq, QuorixUserStatus{r.status, r.userId});
    case kQuorixMessageRoleUpdate:
      return BuildRoleUpdate(tid, r.seq, r.role);
    case kQuorixMessageStsUpdate:
      return BuildStsUpdate(tid, r.veskToken, r.brixToken);
    case kQuorixMessageHeartbeat:
      return BuildHeartbeat(tid);
    case kQuorixMessageReconnect:
      return BuildReconnect(tid, r.servers);
    default:
      return std::string();
  }
}

std::string QuorixMessageCodec::BuildJoin(const JoinDirectInfo& join,
                                          const std::string& tid) {
  auto stored = std::make_shared<const JoinDirectInfo>(join);
  std::atomic_store(&join_, stored);

  std::shared_ptr<QuorixMessage> message = NewRequest("join");
  auto header = std::make_shared<QuorixMessageHeader>();
  auto set_text = [&header](void (QuorixMessageHeader::*setter)(QuorixText),
                            const std::string& value) {
    if (!value.empty())
      ((*header).*setter)(NewQuorixText(value));
  };
  set_text(&QuorixMessageHeader::SetAppid, stored->appid);
  set_text(&QuorixMessageHeader::SetUserid, stored->userid);
  set_text(&QuorixMessageHeader::SetRoom, stored->room);
  set_text(&QuorixMessageHeader::SetSession, stored->session);
  set_text(&QuorixMessageHeader::SetNonce, stored->nonce);
  header->SetTimestamp(std::make_shared<uint64_t>(stored->timestamp));
  set_text(&QuorixMessageHeader::SetDisplayName, stored->displayName);
  header->SetTokensid(std::make_shared<bool>(stored->tokenSid));
  header->SetTcpturn(std::make_shared<bool>(stored->tcpTurn));
  set_text(&QuorixMessageHeader::SetToken, stored->token);
  set_text(&QuorixMessageHeader::SetTid, tid);
  message->SetHeader(header);

  auto configure = std::make_shared<QuorixConfigure>();
  configure->SetDownlinkStreamMerge(
      std::make_shared<bool>(stored->downlinkSimulcastCamera));
  configure->Set1v1TccForwardEnable(
      std::make_shared<bool>(stored->enable1v1Singlestream));
  configure->SetSubSuperStreamEnable(
      std::make_shared<bool>(stored->subSuperStreamEnable));
  configure->SetClientrole(
      NewQuorixText(stored->clientRole == 1 ? "live" : "interactive"));
  configure->SetChannelprofile(NewQuorixText(ChannelProfileName(stored->channelProfile)));
  configure->SetEnableVideoNackFECV1(
      std::make_shared<bool>(stored->enableVideoAdaptNackRS));
  configure->SetNEXOSuperClientEnable(std::make_shared<bool>(true));
  message->SetConfigure(configure);
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildLeave(const std::string& tid) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("leave");
  message->SetHeader(NewHeader(tid, "", ""));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildPublish(
    const std::string& tid, const std::vector<PublishStreamInfo>& streams,
    const std::string& callid, const std::string& jsep_type,
    const std::string& sdp) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("publish");
  message->SetHeader(NewHeader(tid, callid, ""));
  message->SetJsep(NewJsep(jsep_type, sdp));
  message->SetPublishStreams(NewPublishStreams(streams));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildRepublish(
    const std::string& tid, const std::vector<PublishStreamInfo>& streams,
    const std::string& callid) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("republish");
  message->SetHeader(NewHeader(tid, callid, ""));
  message->SetPublishStreams(NewPublishStreams(streams));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildUnpublish(const std::string& tid,
                                               const std::string& callid) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("unpublish");
  message->SetHeader(NewHeader(tid, callid, ""));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildSubscribe(
    const std::string& tid, const std::vector<SubscribeStreamInfo>& streams,
    const std::string& callid, const std::string& callee) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("subscribe");
  message->SetHeader(NewHeader(tid, callid, callee));
  message->SetSubscribeStreams(NewSubscribeStreams(streams));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildAnswer(const std::string& tid,
                                            const std::string& jsep_type,
                                            const std::string& sdp,
                                            const std::string& callid,
                                            const std::string& callee) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("answer");
  message->SetHeader(NewHeader(tid, callid, callee));
  message->SetJsep(NewJsep(jsep_type, sdp));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildResubscribe(
    const std::string& tid, const std::vector<SubscribeStreamInfo>& streams,
    const std::string& callid, const std::string& callee) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("resubscribe");
  message->SetHeader(NewHeader(tid, callid, callee));
  message->SetSubscribeStreams(NewSubscribeStreams(streams));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildUnsubscribe(
    const std::string& tid, const std::string& callid,
    const std::string& callee) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("unsubscribe");
  message->SetHeader(NewHeader(tid, callid, callee));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildIceCandidate(
    const std::string& tid, bool completed, const std::string& candidate,
    const std::string& callid, const std::string& callee) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("icecandidate");
  message->SetHeader(NewHeader(tid, callid, callee));
  message->SetCompleted(std::make_shared<bool>(completed));
  if (!completed) {
    auto record = std::make_shared<QuorixCandidate>();
    record->sdpMLineIndex = std::make_shared<uint64_t>(0);
    record->sdpMid = NewQuorixText("audio");
    if (!candidate.empty())
      record->candidate = NewQuorixText(CandidateLine(candidate));
    message->SetCandidate(record);
  }
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildResponse(const std::string& tid,
                                              int32_t code,
                                              const std::string& event) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("response");
  message->SetHeader(NewHeader(tid, "", ""));
  message->SetCode(std::make_shared<int32_t>(code));
  auto data = std::make_shared<QuorixMessageData>();
  data->event = NewQuorixText(event);
  message->SetData(data);
  return message->ToJson(false);
}

// The WebSocket session sends no uplink channel message and no answer to a
// downlink one: both builders give the empty text, which the stack knows.
std::string QuorixMessageCodec::BuildUplinkMessage(
    const std::string& /*tid*/, int32_t /*code*/, const std::string& /*event*/,
    const std::string& /*content_type*/, const std::string& /*content*/) const {
  return std::string();
}

std::string QuorixMessageCodec::BuildMessageRespond(
    const std::string& /*tid*/, const std::string& /*content_type*/,
    const std::string& /*content*/) const {
  return std::string();
}

std::string QuorixMessageCodec::BuildStsUpdate(const std::string& tid,
                                               bool vesk_token,
                                               bool brix_token) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("stsupdate");
  std::shared_ptr<QuorixMessageHeader> header = NewHeader(tid, "", "");
  header->SetVesktoken(std::make_shared<bool>(vesk_token));
  header->SetBrixtoken(std::make_shared<bool>(brix_token));
  message->SetHeader(header);
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildStatus(
    const std::string& tid, uint64_t seq, const QuorixUserStatus& status) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("status");
  message->SetHeader(NewHeader(tid, "", ""));
  message->SetEvent(NewQuorixText("statusreport"));
  message->SetSeq(std::make_shared<uint64_t>(seq));
  auto record = std::make_shared<QuorixStatus>();
  record->userid = NewQuorixText(status.userid);
  record->status = NewQuorixText(status.status);
  message->SetStatus(record);
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildRoleUpdate(const std::string& tid,
                                                uint64_t seq,
                                                int32_t role) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("roleupdate");
  message->SetHeader(NewHeader(tid, "", ""));
  message->SetSeq(std::make_shared<uint64_t>(seq));
  auto record = std::make_shared<QuorixRole>();
  record->clientrole = NewQuorixText(QuorixClientRoleName(role));
  message->SetRole(record);
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildHeartbeat(const std::string& tid) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("heartbeat");
  message->SetHeader(NewHeader(tid, "", ""));
  return message->ToJson(false);
}

std::string QuorixMessageCodec::BuildReconnect(
    const std::string& tid, const std::vector<std::string>& servers) const {
  std::shared_ptr<QuorixMessage> message = NewRequest("reconnect");
  std::shared_ptr<QuorixMessageHeader> header = NewHeader(tid, "", "");
  if (!servers.empty()) {
    auto list = std::make_shared<std::vector<QuorixText>>();
    for (const std::string& server : servers)
      list->push_back(NewQuorixText(server));
    header->SetServers(list);
  }
  message->SetHeader(header);
  return message->ToJson(false);
}
