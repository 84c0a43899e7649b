#ifndef UA_SIGNAL_QUORIX_QUORIX_MESSAGE_CODEC_H_
#define UA_SIGNAL_QUORIX_QUORIX_MESSAGE_CODEC_H_

// Builds the envelope text of every request the WebSocket session sends.
// Each builder fills a fresh message and returns its compact ToJson text.
// Every builder but BuildJoin makes its header from the record of the last
// BuildJoin; before any join its join members are present and empty.
// Builders may run on several threads, BuildJoin among them: the stored
// record is swapped atomically and a header keeps its own copies.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_ws_request.h"

// Selects the builder in QuorixMessageCodec::Build.
enum QuorixMessageKind : int32_t {
  kQuorixMessageJoin = 0,
  kQuorixMessageLeave = 1,
  kQuorixMessagePublish = 2,
  kQuorixMessageRepublish = 3,
  kQuorixMessageUnpublish = 4,
  kQuorixMessageSubscribe = 5,
  kQuorixMessageAnswer = 6,
  kQuorixMessageResubscribe = 7,
  kQuorixMessageUnsubscribe = 8,
  kQuorixMessageIceCandidate = 9,
  kQuorixMessageResponse = 10,
  kQuorixMessageMessageRespond = 11,
  kQuorixMessageUplinkMessage = 12,
  kQuorixMessageStatus = 13,
  kQuorixMessageRoleUpdate = 14,
  kQuorixMessageStsUpdate = 15,
  kQuorixMessageHeartbeat = 16,
  kQuorixMessageReconnect = 17,
};

class QuorixMessageCodec {
 public:
  QuorixMessageCodec() = default;
  QuorixMessageCodec(const QuorixMessageCodec&) = delete;
  QuorixMessageCodec& operator=(const QuorixMessageCodec&) = delete;
  virtual ~QuorixMessageCodec() = default;

  // A new message with every member absent.
  virtual std::shared_ptr<QuorixMessage> CreateMessage() const;
  // The text of the builder `kind` selects, its arguments taken from
  // `request`; the empty text for a kind outside 0 to 17.
  virtual std::string Build(int32_t kind, const QuorixWsRequest& request,
                            const std::string& tid);
  // Stores a copy of `join` for the later builders' headers.
  virtual std::string BuildJoin(const JoinDirectInfo& join,
                                const std::string& tid);
  virtual std::string BuildLeave(const std::string& tid) const;
  virtual std::string BuildPublish(const std::string& tid,
                                   const std::vector<PublishStreamInfo>& streams,
                                   const std::string& callid,
                                   const std::string& jsep_type,
                                   const std::string& sdp) const;
  virtual std::string BuildRepublish(
      const std::string& tid, const std::vector<PublishStreamInfo>& streams,
      const std::string& callid) const;
  virtual std::string BuildUnpublish(const std::string& tid,
                                     const std::string& callid) const;
  virtual std::string BuildSubscribe(
      const std::string& tid, const std::vector<SubscribeStreamInfo>& streams,
      const std::string& callid, const std::string& callee) const;
  virtual std::string BuildAnswer(const std::string& tid,
                                  const std::string& jsep_type,
                                  const std::string& sdp,
                                  const std::string& callid,
                                  const std::string& callee) const;
  virtual std::string BuildResubscribe(
      const std::string& tid, const std::vector<SubscribeStreamInfo>& streams,
      const std::string& callid, const std::string& callee) const;
  virtual std::string BuildUnsubscribe(const std::string& tid,
                                       const std::string& callid,
                                       const std::string& callee) const;
  // `candidate` is the one-line JSON of a local candidate; its line goes into
  // the body. With `completed` the body carries only "completed".
  virtual std::string BuildIceCandidate(const std::string& tid, bool completed,
                                        const std::string& candidate,
                                        const std::string& callid,
                                        const std::string& callee) const;
  // The answer to a server push.
  virtual std::string BuildResponse(const std::string& tid, int32_t code,
                                    const std::string& event) const;
  virtual std::string BuildUplinkMessage(const std::string& tid, int32_t code,
                                         const std::string& event,
                                         const std::string& content_type,
                                         const std::string& content) const;
  virtual std::string BuildMessageRespond(const std::string& tid,
                                          const std::string& content_type,
                                          const std::string& content) const;
  virtual std::string BuildStsUpdate(const std::string& tid, bool vesk_token,
                                     bool brix_token) const;
  virtual std::string BuildStatus(const std::string& tid, uint64_t seq,
                                  const QuorixUserStatus& status) const;
  // Role 0 is "interactive", every other role "live".
  virtual std::string BuildRoleUpdate(const std::string& tid, uint64_t seq,
                                      int32_t role) const;
  virtual std::string BuildHeartbeat(const std::string& tid) const;
  virtual std::string BuildReconnect(
      const std::string& tid, const std::vector<std::string>& servers) const;

 private:
  std::shared_ptr<QuorixMessage> NewRequest(const char* messagetype) const;
  std::shared_ptr<QuorixMessageHeader> NewHeader(
      const std::string& tid, const std::string& callid,
      const std::string& callee) const;

  std::shared_ptr<const JoinDirectInfo> join_;
};

// A new codec with no join stored yet.
std::shared_ptr<QuorixMessageCodec> CreateQuorixMessageCodec();

#endif  // UA_SIGNAL_QUORIX_QUORIX_MESSAGE_CODEC_H_
