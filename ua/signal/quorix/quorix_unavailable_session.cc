/*
 * Stands in for a signalling session by refusing its operations asynchronously. An operation packs
 * its ids into a work record, Refuse logs it and posts a task, and the task calls the listener
 * from the looper thread. The caller therefore gets its answer through the callback and not from
 * within its own call. The WebSocket flag, fixed at construction, decides which of the allocation
 * and join requests are refused and which get no answer.
 */
#include "ua/signal/quorix/quorix_unavailable_session.h"

#include <memory>
#include <utility>

#include "webrtc/rtc_base/logging.h"

namespace {

// Carries one refusal to the looper thread. It owns its record because the caller's strings may be
// gone by the time it runs; the listener is only borrowed and must outlive the task.
class ReportTask : public Looper::Task {
 public:
  // The base class is initialised before the members, so the kind is read for the task name before
  // the record is moved into work_.
  ReportTask(QuorixSignalSessionListener* listener, QuorixUnansweredWork work)
      : Looper::Task(QuorixWorkName(work.kind)),
        listener_(listener),
        work_(std::move(work)) {}
  void Run() override { ReportQuorixWorkNotSent(listener_, work_); }

 private:
  QuorixSignalSessionListener* const listener_;
  const QuorixUnansweredWork work_;
};

}  // namespace

// The looper is started here, so operations can be posted as soon as construction ends. The
// listener pointer is kept without taking ownership.
QuorixUnavailableSession::QuorixUnavailableSession(
    QuorixSignalSessionListener* listener, std::string kind_name,
    bool websocket)
    : listener_(listener),
      kind_name_(std::move(kind_name)),
      websocket_(websocket),
      looper_("Looper") {
  // Refuse posts through this handle, so it has to point at the looper before the first operation.
  handle_.looper = &looper_;
  looper_.Start();
  RTC_LOG(LS_ERROR) << "signal session not available: no " << kind_name_
                    << " signalling stack in this program";
}

QuorixUnavailableSession::~QuorixUnavailableSession() {
  // Runs before the members are destroyed, so the looper is stopped while the handle and the
  // listener pointer that its tasks depend on still exist.
  looper_.Stop(true);
}

// Takes the record by value so that it can be moved on into the task. The log line comes first
// because the move may leave the id empty.
void QuorixUnavailableSession::Refuse(QuorixUnansweredWork work) {
  RTC_LOG(LS_ERROR) << QuorixWorkName(work.kind) << " not sent, no "
                    << kind_name_ << " signalling stack, invoke_id:"
                    << work.invoke_id;
  Looper::Post(&handle_, std::make_shared<ReportTask>(listener_, std::move(work)));
}

// The braces fill the record in field order: kind, invoke id, call id, content type, content.
// Swapping two of the strings would still compile and would misroute the answer.
void QuorixUnavailableSession::gslbAuth(const AuthInfo& /*auth*/,
                                        const std::string& invoke_id) {
  // The WebSocket session has no allocation request.
  if (!websocket_)
    Refuse({QuorixWorkKind::kGslb, invoke_id, "", "", ""});
}

// Has no check of the session kind, so both kinds refuse it.
void QuorixUnavailableSession::stsUpdate(const AuthInfo& /*auth*/,
                                         const std::string& invoke_id,
                                         const QuorixStsFlags& /*flags*/) {
  Refuse({QuorixWorkKind::kStsUpdate, invoke_id, "", "", ""});
}

// On the WebSocket kind this returns without a log line or a callback, so a caller must not wait
// for an answer there.
void QuorixUnavailableSession::join(const QuorixJoinConfig& /*config*/,
                                    const std::string& invoke_id) {
  if (!websocket_)
    Refuse({QuorixWorkKind::kJoin, invoke_id, "", "", ""});
}

// The mirror image of join: the WebSocket kind refuses it, and the other kind writes an info line
// and leaves the listener uncalled.
void QuorixUnavailableSession::joinDirect(const JoinDirectInfo& /*info*/,
                                          const std::string& invoke_id) {
  if (websocket_)
    Refuse({QuorixWorkKind::kJoinDirect, invoke_id, "", "", ""});
  else
    RTC_LOG(LS_INFO) << "joinDirect";
}

// The SDP, the streams and the local call id are dropped, because the publish answer is matched by
// invoke id alone.
void QuorixUnavailableSession::publish(
    const std::string& /*sdp*/, const std::vector<PublishStreamInfo>& /*streams*/,
    const std::string& /*local_pub_call_id*/, const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kPublish, invoke_id, "", "", ""});
}

void QuorixUnavailableSession::republish(
    const std::vector<PublishStreamInfo>& /*streams*/,
    const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kRepublish, invoke_id, "", "", ""});
}

void QuorixUnavailableSession::unpublish(const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kUnpublish, invoke_id, "", "", ""});
}

// The local call id is kept because the answer repeats it; the remote one has no place in the
// record.
void QuorixUnavailableSession::subscribe(
    const std::vector<SubscribeStreamInfo>& /*streams*/,
    const std::string& local_sub_call_id,
    const std::string& /*remote_pub_call_id*/, const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kSubscribe, invoke_id, local_sub_call_id, "", ""});
}

void QuorixUnavailableSession::resubscribe(
    const std::vector<SubscribeStreamInfo>& /*streams*/,
    const std::string& local_sub_call_id, const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kResubscribe, invoke_id, local_sub_call_id, "", ""});
}

void QuorixUnavailableSession::unsubscribe(const std::string& local_sub_call_id,
                                           const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kUnsubscribe, invoke_id, local_sub_call_id, "", ""});
}

void QuorixUnavailableSession::answer(const std::string& /*sdp*/,
                                      const std::string& local_sub_call_id,
                                      const std::string& /*remote_pub_call_id*/,
                                      const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kAnswer, invoke_id, local_sub_call_id, "", ""});
}

// Refused like other work and does not stop the looper, so later operations are still answered.
void QuorixUnavailableSession::leave(const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kLeave, invoke_id, "", "", ""});
}

void QuorixUnavailableSession::updatestatus(const QuorixUserStatus& /*status*/,
                                            const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kUpdateStatus, invoke_id, "", "", ""});
}

void QuorixUnavailableSession::updaterole(int32_t /*client_role*/,
                                          const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kUpdateRole, invoke_id, "", "", ""});
}

// Type and text are copied into the record because the failure callback returns both to the
// listener.
void QuorixUnavailableSession::uplinkChannelMessage(
    const std::string& content_type, const std::string& content,
    const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kUplinkMessage, invoke_id, "", content_type, content});
}

// Only the call id survives into the answer; the candidate and the completed flag are not reported
// back.
void QuorixUnavailableSession::trickle(bool /*completed*/,
                                       const std::string& /*candidate*/,
                                       const std::string& call_id,
                                       const std::string& /*remote_pub_call_id*/,
                                       const std::string& invoke_id) {
  Refuse({QuorixWorkKind::kTrickle, invoke_id, call_id, "", ""});
}

// An ack has a tid but no invoke id, and there is no work kind for it, so it cannot go through
// Refuse.
void QuorixUnavailableSession::ack(const std::string& tid) {
  RTC_LOG(LS_ERROR) << "send ack err, tid=" << tid;
}

void QuorixUnavailableSession::messageRespond(
    const std::string& tid, const std::string& /*content_type*/,
    const std::string& /*content*/) {
  RTC_LOG(LS_ERROR) << "send messageRespond err, tid=" << tid;
}

// A default-constructed value, since this session never opens a connection that could be
// described.
QuorixConnectInfo QuorixUnavailableSession::GetConnectInfo() {
  return QuorixConnectInfo();
}
