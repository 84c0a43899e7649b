#include "ua/signal/quorix/quorix_http_body_codec.h"

#include <memory>
#include <string>

#include "ua/signal/quorix/quorix_request_parts.h"

std::shared_ptr<QuorixHttpBodyCodec> CreateQuorixHttpBodyCodec() {
  return std::make_shared<QuorixHttpBodyCodec>();
}

std::shared_ptr<QuorixMessage> QuorixHttpBodyCodec::CreateMessage() const {
  return std::make_shared<QuorixMessage>();
}

std::string QuorixHttpBodyCodec::BuildPublishBody(
    const std::vector<PublishStreamInfo>& streams, const std::string& jsep_type,
    const std::string& sdp) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetJsep(NewJsep(jsep_type, sdp));
  message->SetPublishStreams(NewPublishStreams(streams));
  return message->ToBodyJson(false);
}

std::string QuorixHttpBodyCodec::BuildRepublishBody(
    const std::vector<PublishStreamInfo>& streams) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetPublishStreams(NewPublishStreams(streams));
  return message->ToBodyJson(false);
}

std::string QuorixHttpBodyCodec::BuildSubscribeBody(
    const std::vector<SubscribeStreamInfo>& streams) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetSubscribeStreams(NewSubscribeStreams(streams));
  return message->ToBodyJson(false);
}

std::string QuorixHttpBodyCodec::BuildAnswerBody(const std::string& jsep_type,
                                                 const std::string& sdp) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetJsep(NewJsep(jsep_type, sdp));
  return message->ToBodyJson(false);
}

// Written by hand, as the room servers expect: the candidate is already the
// JSON object of the peer-connection client and goes in unescaped.
std::string QuorixHttpBodyCodec::BuildTrickleBody(
    const bool& completed, const std::string& candidate) const {
  if (completed)
    return "{\"completed\": true}";
  return "{\"completed\": false, \"candidate\": " + candidate + "}";
}

std::string QuorixHttpBodyCodec::BuildMessageResponseBody(
    const int32_t& code, const std::string& event,
    const std::string& content_type, const std::string& content) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetCode(std::make_shared<int32_t>(code));
  auto data = std::make_shared<QuorixMessageData>();
  data->event = NewQuorixText(event);
  data->contentType = NewQuorixText(content_type);
  data->content = NewQuorixText(content);
  message->SetData(data);
  return message->ToBodyJson(false);
}

std::string QuorixHttpBodyCodec::BuildPushResponseBody(
    const int32_t& code, const std::string& event) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetCode(std::make_shared<int32_t>(code));
  auto data = std::make_shared<QuorixMessageData>();
  data->event = NewQuorixText(event);
  message->SetData(data);
  return message->ToBodyJson(false);
}

std::string QuorixHttpBodyCodec::BuildUplinkMessageBody(
    const std::string& content_type, const std::string& content) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetContentType(NewQuorixText(content_type));
  message->SetContent(NewQuorixText(content));
  return message->ToBodyJson(false);
}

std::string QuorixHttpBodyCodec::BuildStatusBody(
    uint64_t seq, const QuorixUserStatus& status) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetEvent(NewQuorixText("statusreport"));
  message->SetSeq(std::make_shared<uint64_t>(seq));
  auto record = std::make_shared<QuorixStatus>();
  record->userid = NewQuorixText(status.userid);
  record->status = NewQuorixText(status.status);
  message->SetStatus(record);
  return message->ToBodyJson(false);
}

std::string QuorixHttpBodyCodec::BuildRoleUpdateBody(uint64_t seq,
                                                     int32_t role) const {
  std::shared_ptr<QuorixMessage> message = CreateMessage();
  message->SetSeq(std::make_shared<uint64_t>(seq));
  message->SetClientrole(NewQuorixText(QuorixClientRoleName(role)));
  return message->ToBodyJson(false);
}
