#ifndef WEBRTC_P2P_BASE_TURNREQUESTS_H_
#define WEBRTC_P2P_BASE_TURNREQUESTS_H_

// The TURN transactions of a TurnPort: Allocate, Refresh, CreatePermission
// and ChannelBind. Each holds its port, which outlives it (the port's
// request manager deletes every outstanding request first).

#include <string>

#include "webrtc/p2p/base/stunrequest.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace cricket {

class TurnEntry;
class TurnPort;

class TurnAllocateRequest : public StunRequest {
 public:
  explicit TurnAllocateRequest(TurnPort* port);

 protected:
  void Prepare(StunMessage* request) override;
  void OnResponse(StunMessage* response) override;
  void OnErrorResponse(StunMessage* response) override;
  void OnTimeout() override;
  void OnSent() override;

 private:
  void OnAuthChallenge(StunMessage* response, int code);
  void OnTryAlternate(StunMessage* response, int code);

  TurnPort* const port_;
  // Whether this request asked for a mobility ticket: only such a request
  // can be answered by dropping the ticket.
  bool asked_for_ticket_ = false;
};

class TurnRefreshRequest : public StunRequest {
 public:
  enum Purpose {
    // Keeps the allocation: an error or time-out makes the port receive-only.
    kKeepAlive,
    // Checks an unsigned expiry notice: an error or time-out reallocates.
    kConfirmExpiry,
  };

  // |lifetime| -1 sends no LIFETIME.
  TurnRefreshRequest(TurnPort* port, int lifetime, bool with_ticket, bool quiet,
                     Purpose purpose = kKeepAlive);
  ~TurnRefreshRequest() override;

 protected:
  void Prepare(StunMessage* request) override;
  void OnResponse(StunMessage* response) override;
  void OnErrorResponse(StunMessage* response) override;
  void OnTimeout() override;
  void OnSent() override;

 private:
  // A failure ends the allocation, as the purpose says.
  void OnFailure();

  TurnPort* const port_;
  const int lifetime_;
  const bool with_ticket_;
  const bool quiet_;
  const Purpose purpose_;
};

// A request for one peer of the port: it forgets its entry once the entry
// is destroyed; answers then change nothing.
class TurnEntryRequest : public StunRequest, public sigslot::has_slots<> {
 protected:
  TurnEntryRequest(TurnPort* port, TurnEntry* entry, const rtc::SocketAddress& ext_addr);

  TurnPort* const port_;
  TurnEntry* entry_;
  const rtc::SocketAddress ext_addr_;

 private:
  void OnEntryDestroyed(TurnEntry* entry);
};

class TurnCreatePermissionRequest : public TurnEntryRequest {
 public:
  TurnCreatePermissionRequest(TurnPort* port, TurnEntry* entry,
                              const rtc::SocketAddress& ext_addr);

 protected:
  void Prepare(StunMessage* request) override;
  void OnResponse(StunMessage* response) override;
  void OnErrorResponse(StunMessage* response) override;
  void OnTimeout() override;
  void OnSent() override;
};

class TurnChannelBindRequest : public TurnEntryRequest {
 public:
  TurnChannelBindRequest(TurnPort* port, TurnEntry* entry, int channel_id,
                         const rtc::SocketAddress& ext_addr);

 protected:
  void Prepare(StunMessage* request) override;
  void OnResponse(StunMessage* response) override;
  void OnErrorResponse(StunMessage* response) override;
  void OnTimeout() override;
  void OnSent() override;

 private:
  const int channel_id_;
};

// The TURN answers the port acts on (the others are STUN's).
enum TurnErrorCode {
  STUN_ERROR_TRY_ALTERNATE = 300,
  STUN_ERROR_MOBILITY_FORBIDDEN = 405,
  STUN_ERROR_ALLOCATION_MISMATCH = 437,
  STUN_ERROR_STALE_NONCE = 438,
  // The service's servers answer this when the allocation is gone.
  STUN_ERROR_ALLOCATION_GONE = 700,
};

// Whether bit 0 of the process-wide ICE flags (the mobility ticket's
// renewal) is set.
bool IceFlagBit0Set();

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TURNREQUESTS_H_
