// The TurnPort's life after the allocation: Refresh requests and their
// schedule, stale nonces, mobility tickets, the server's expiry notice and
// the release of the allocation.

#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/turnport.h"
#include "webrtc/p2p/base/turnrequests.h"
#include "webrtc/rtc_base/stringencode.h"

namespace cricket {
namespace {

constexpr int TURN_REFRESH_REQUEST = 0x0004;
// Has to stay above the refresh margin: a lifetime of 120 s still leaves 120000 - 60000 = 60000 ms
// of delay, while a minimum of 60 s or less could yield a zero or negative one.
constexpr int kMinLifetimeSeconds = 120;
// A refresh leaves one minute before the allocation would expire.
constexpr int kRefreshMarginMs = 60000;
// Serves to pass the minimum check in RenewMobilityTicket. The renewal itself is built with
// lifetime -1, so this number is not sent to the server.
constexpr int kTicketRenewalLifetimeSeconds = 600;
constexpr int kTicketRenewalDelayMs = 1;

}  // namespace

// Queues the next refresh one margin ahead of expiry: a lifetime of 600 s gives 600000 - 60000 =
// 540000 ms. A lifetime of 119 returns false and leaves a refresh that is already pending
// untouched.
bool TurnPort::ScheduleRefresh(int lifetime) {
  RTC_LOG_J(LS_INFO, this) << "TurnPort::ScheduleRefresh lifetime " << lifetime;
  if (lifetime < kMinLifetimeSeconds) {
    RTC_LOG_J(LS_WARNING, this) << "Received response with lifetime that was "
                                << "too short, lifetime=" << lifetime;
    return false;
  }
  // One chain per port: every success answer (ticket renewals included)
  // schedules a refresh, and without this each would start a chain of its
  // own beside the pending one.
  if (scheduled_refresh_ && scheduled_refresh_->count() == 0)
    delete scheduled_refresh_;
  // A tracked request that was already sent is not deleted above, because this call may come from
  // its own OnResponse, which still uses its members afterwards. The port merely stops tracking it
  // here.
  scheduled_refresh_ = new TurnRefreshRequest(this, -1, false, false);
  request_manager_.SendDelayed(scheduled_refresh_, lifetime * 1000 - kRefreshMarginMs);
  return true;
}

// Runs for the death of any refresh request, tracked or not. The comparison keeps an answered
// request, destroyed after its successor was scheduled, from clearing the pointer to that
// successor.
void TurnPort::OnRefreshRequestGone(TurnRefreshRequest* request) {
  if (scheduled_refresh_ == request)
    scheduled_refresh_ = nullptr;
}

// True means both realm and nonce were replaced, which is what OnErrorResponse needs before it
// repeats the refresh; with the old nonce the server would refuse it again.
bool TurnPort::UpdateNonce(StunMessage* response) {
  const StunByteStringAttribute* realm = response->GetByteString(STUN_ATTR_REALM);
  if (!realm) {
    RTC_LOG(LS_ERROR) << "Missing STUN_ATTR_REALM attribute in "
                      << "stale nonce error response.";
    return false;
  }
  SetRealm(realm->GetString());
  const StunByteStringAttribute* nonce = response->GetByteString(STUN_ATTR_NONCE);
  if (!nonce) {
    RTC_LOG(LS_ERROR) << "Missing STUN_ATTR_NONCE attribute in "
                      << "stale nonce error response.";
    return false;
  }
  SetNonce(nonce->GetString());
  return true;
}

// Once state_ leaves STATE_READY, expiry notices and the release return early, and clearing the
// manager stops refreshes that are queued or being retransmitted.
void TurnPort::OnRefreshError() {
  request_manager_.Clear();
  state_ = STATE_RECEIVEONLY;
  for (Connection* conn : GetConnections())
    conn->FailAndPrune();
}

void TurnPort::OnTurnMobilityTicket(const std::string& ticket) {
  if (ticket == mobility_ticket_)
    return;
  mobility_ticket_ = ticket;
  RTC_LOG_J(LS_INFO, this) << "OnTurnMobilityTicket ticket length " << ticket.size();
}

void TurnPort::NotifyToReallocate() {
  if (!ready())
    return;
  // state() is the base port's life cycle, a different thing from the TURN state_ that ready()
  // tests.
  if (state() == KEEP_ALIVE_UNTIL_PRUNED && IceFlagBit0Set()) {
    RenewMobilityTicket(kTicketRenewalLifetimeSeconds);
    return;
  }
  thread()->Post(RTC_FROM_HERE, this, MSG_REALLOCATE);
  RTC_LOG_J(LS_VERBOSE, this) << "I am notified of the expiration of five tuple";
}

void TurnPort::OnExpiryNotice() {
  if (!ready())
    return;
  if (state() == KEEP_ALIVE_UNTIL_PRUNED && IceFlagBit0Set()) {
    // The renewal is an authenticated Refresh already.
    RenewMobilityTicket(kTicketRenewalLifetimeSeconds);
    return;
  }
  // The notice carries no integrity: anyone who can send from the server's
  // address could end the allocation with it. One authenticated Refresh
  // asks the server; only its error or silence reallocates.
  RTC_LOG_J(LS_VERBOSE, this) << "I am notified of the expiration of five tuple";
  // This request is not tracked in scheduled_refresh_. If the server confirms the allocation,
  // OnResponse replaces the pending refresh with a new one and nothing else changes.
  request_manager_.SendDelayed(
      new TurnRefreshRequest(this, -1, false, true, TurnRefreshRequest::kConfirmExpiry), 0);
}

bool TurnPort::RenewMobilityTicket(int lifetime) {
  if (lifetime < kMinLifetimeSeconds || mobility_ticket_.empty())
    return false;
  // Runs beside the pending refresh; its success answer then replaces that one through
  // ScheduleRefresh, so a single chain remains.
  request_manager_.SendDelayed(new TurnRefreshRequest(this, -1, true, false),
                               kTicketRenewalDelayMs);
  RTC_LOG_J(LS_VERBOSE, this) << "Schedule refresh for the renewal of mobility ticket";
  return true;
}

// Unlike OnRefreshError this leaves the connections alone and hands the decision to whoever
// listens to the signal.
void TurnPort::OnReallocateNotice() {
  RTC_LOG_J(LS_VERBOSE, this) << " notified to realloate";
  request_manager_.Clear();
  state_ = STATE_RECEIVEONLY;
  SignalNotifiedToReallocate(this);
}

void TurnPort::ReleaseAllocation() {
  if (!webrtc::KivGlobalConfig::IsIceFlagBit1Set() || !ready())
    return;
  // Sent at once and dropped: never retransmitted, no answer handled.
  TurnRefreshRequest release(this, 0, false, true);
  request_manager_.Send(&release);
  request_manager_.Remove(&release);
}

// A negative lifetime sends no LIFETIME attribute and leaves the duration to the server, while 0
// asks it to end the allocation. The purpose matters only on failure, where it selects the message
// to post.
TurnRefreshRequest::TurnRefreshRequest(TurnPort* port, int lifetime, bool with_ticket,
                                       bool quiet, Purpose purpose)
    : StunRequest(new TurnMessage()),
      port_(port),
      lifetime_(lifetime),
      with_ticket_(with_ticket),
      quiet_(quiet),
      purpose_(purpose) {}

// Reports to the port on every path, so the port has to outlive its requests.
TurnRefreshRequest::~TurnRefreshRequest() { port_->OnRefreshRequestGone(this); }

void TurnRefreshRequest::Prepare(StunMessage* request) {
  request->SetType(TURN_REFRESH_REQUEST);
  if (lifetime_ >= 0) {
    request->AddAttribute(std::make_unique<StunUInt32Attribute>(
        STUN_ATTR_LIFETIME, static_cast<uint32_t>(lifetime_)));
  }
  if (with_ticket_ && !port_->mobility_ticket_.empty() && port_->mobility_enabled_) {
    request->AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_MOBILITY_TICKET,
                                                                    port_->mobility_ticket_));
    RTC_LOG_J(LS_VERBOSE, port_) << "TURN refresh request prepared with ticket of length "
                                  << port_->mobility_ticket_.size()
                                  << ", id=" << rtc::hex_encode(id());
  } else {
    RTC_LOG_J(LS_VERBOSE, port_) << "TURN refresh request prepared id="
                                  << rtc::hex_encode(id());
  }
  // Authentication goes in last, since a STUN integrity attribute covers only what precedes it.
  request->AddAttribute(
      std::make_unique<StunByteStringAttribute>(STUN_ATTR_SOFTWARE, std::string(kTurnSoftware)));
  port_->AddRequestAuthInfo(request);
}

void TurnRefreshRequest::OnSent() {
  if (!quiet_) {
    RTC_LOG_J(LS_INFO, port_) << "TURN refresh request sent"
                              << (with_ticket_ ? " with 8016 ticket" : "")
                              << ", id=" << rtc::hex_encode(id());
  }
  // Needed for quiet requests too: the base class counts the sending here, and ScheduleRefresh
  // relies on count() to tell a waiting request from a sent one.
  StunRequest::OnSent();
}

void TurnRefreshRequest::OnResponse(StunMessage* response) {
  if (!quiet_) {
    RTC_LOG_J(LS_INFO, port_) << "TURN refresh requested successfully"
                              << ", id=" << rtc::hex_encode(id()) << ", code=0"
                              << ", rtt=" << Elapsed();
  }
  port_->last_refresh_rtt_ms_ = Elapsed();
  const StunUInt32Attribute* lifetime = response->GetUInt32(STUN_ATTR_LIFETIME);
  if (!lifetime) {
    RTC_LOG_J(LS_WARNING, port_) << "Missing STUN_ATTR_TURN_LIFETIME attribute in "
                                 << "refresh success response.";
    return;
  }
  if (const StunByteStringAttribute* ticket =
          response->GetByteString(STUN_ATTR_MOBILITY_TICKET)) {
    port_->OnTurnMobilityTicket(ticket->GetString());
  }
  port_->ScheduleRefresh(static_cast<int>(lifetime->value()));
  port_->SignalTurnRefreshResult(port_, 0);
}

void TurnRefreshRequest::OnErrorResponse(StunMessage* response) {
  const int code = response->GetErrorCodeValue();
  if (code == STUN_ERROR_STALE_NONCE) {
    if (port_->UpdateNonce(response)) {
      // Carrying purpose_ over matters: a confirming refresh that meets a stale nonce must still
      // end in reallocation, not in a refresh error, if the second try fails.
      port_->request_manager_.SendDelayed(
          new TurnRefreshRequest(port_, -1, false, true, purpose_), 0);
    }
    return;
  }
  RTC_LOG_J(LS_WARNING, port_) << "Received TURN refresh error response"
                               << ", id=" << rtc::hex_encode(id()) << ", code=" << code
                               << ", rtt=" << Elapsed();
  // This only posts a message, so listeners to the signal below receive the error code while the
  // port is still in its previous state.
  OnFailure();
  port_->SignalTurnRefreshResult(port_, code);
}

void TurnRefreshRequest::OnTimeout() {
  RTC_LOG_J(LS_WARNING, port_) << "TURN refresh timeout " << rtc::hex_encode(id());
  OnFailure();
}

// Posted instead of handled here, because both outcomes clear the request manager, and that must
// not happen while one of its requests is still inside a callback.
void TurnRefreshRequest::OnFailure() {
  port_->thread()->Post(RTC_FROM_HERE, port_,
                        purpose_ == kConfirmExpiry ? TurnPort::MSG_REALLOCATE
                                                   : TurnPort::MSG_REFRESH_ERROR);
}

}  // namespace cricket
