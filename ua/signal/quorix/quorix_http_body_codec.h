#ifndef UA_SIGNAL_QUORIX_QUORIX_HTTP_BODY_CODEC_H_
#define UA_SIGNAL_QUORIX_QUORIX_HTTP_BODY_CODEC_H_

// Builds the JSON bodies of the HTTP session's requests. Stateless: one
// instance serves the session, its stack and all its calls at once. Every
// builder but BuildTrickleBody returns a message's compact ToBodyJson text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_signal_records.h"

class QuorixHttpBodyCodec {
 public:
  QuorixHttpBodyCodec() = default;
  QuorixHttpBodyCodec(const QuorixHttpBodyCodec&) = delete;
  QuorixHttpBodyCodec& operator=(const QuorixHttpBodyCodec&) = delete;

  // A new message with every member absent.
  virtual std::shared_ptr<QuorixMessage> CreateMessage() const;
  // {"jsep":{"type","sdp"},"streams":[...]}
  virtual std::string BuildPublishBody(
      const std::vector<PublishStreamInfo>& streams,
      const std::string& jsep_type, const std::string& sdp) const;
  // {"streams":[...]}
  virtual std::string BuildRepublishBody(
      const std::vector<PublishStreamInfo>& streams) const;
  // {"streams":[...]}
  virtual std::string BuildSubscribeBody(
      const std::vector<SubscribeStreamInfo>& streams) const;
  // {"jsep":{"type","sdp"}}
  virtual std::string BuildAnswerBody(const std::string& jsep_type,
                                      const std::string& sdp) const;
  // {"completed": true}, or {"completed": false, "candidate": <candidate>}
  // with the candidate's JSON text inserted as it stands.
  virtual std::string BuildTrickleBody(const bool& completed,
                                       const std::string& candidate) const;
  // {"code","data":{"event","contentType","content"}}
  virtual std::string BuildMessageResponseBody(
      const int32_t& code, const std::string& event,
      const std::string& content_type, const std::string& content) const;
  // {"code","data":{"event"}}
  virtual std::string BuildPushResponseBody(const int32_t& code,
                                            const std::string& event) const;
  // {"contentType","content"}
  virtual std::string BuildUplinkMessageBody(
      const std::string& content_type, const std::string& content) const;
  // {"event":"statusreport","seq","status":{"userid","status"}}
  virtual std::string BuildStatusBody(uint64_t seq,
                                      const QuorixUserStatus& status) const;
  // {"seq","clientrole"}: role 0 "interactive", every other role "live".
  virtual std::string BuildRoleUpdateBody(uint64_t seq, int32_t role) const;
  virtual ~QuorixHttpBodyCodec() = default;
};

// A new, stateless body codec.
std::shared_ptr<QuorixHttpBodyCodec> CreateQuorixHttpBodyCodec();

#endif  // UA_SIGNAL_QUORIX_QUORIX_HTTP_BODY_CODEC_H_
