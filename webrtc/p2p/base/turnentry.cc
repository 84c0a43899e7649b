// A TurnPort's peers: permissions, channel bindings, the data path both
// ways and the delayed removal of peers whose connection is gone.

#include "webrtc/p2p/base/turnentry.h"

#include <errno.h>

#include <algorithm>

#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/p2p/base/turnport.h"
#include "webrtc/p2p/base/turnrequests.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

constexpr int TURN_SEND_INDICATION = 0x0016;
constexpr int TURN_CREATE_PERMISSION_REQUEST = 0x0008;
constexpr int TURN_CHANNEL_BIND_REQUEST = 0x0009;
constexpr int kPermissionRefreshMs = 240000;
constexpr int kChannelBindRefreshMs = 240000;
constexpr int kEntryDestructionDelayMs = 300000;
constexpr size_t kChannelDataHeaderSize = 4;

bool MeansAllocationLost(int code) {
  return code == STUN_ERROR_ALLOCATION_GONE || code == STUN_ERROR_ALLOCATION_MISMATCH;
}

}  // namespace

Connection* TurnPort::CreateConnection(const Candidate& remote_candidate,
                                       CandidateOrigin /*origin*/) {
  if (!SupportsProtocol(remote_candidate.protocol()))
    return nullptr;
  if (state_ == STATE_RECEIVEONLY || state_ == STATE_DISCONNECTED)
    return nullptr;
  const std::vector<Candidate>& locals = Candidates();
  for (size_t index = 0; index < locals.size(); ++index) {
    const Candidate& local = locals[index];
    if (local.type() != RELAY_PORT_TYPE ||
        local.address().family() != remote_candidate.address().family()) {
      continue;
    }
    CreateOrRefreshEntry(remote_candidate.address());
    Connection* conn = new ProxyConnection(this, index, remote_candidate);
    AddOrReplaceConnection(conn);
    return conn;
  }
  return nullptr;
}

int TurnPort::SendTo(const void* data, size_t size, const rtc::SocketAddress& addr,
                     const rtc::PacketOptions& options, bool payload) {
  TurnEntry* entry = FindEntry(addr);
  if (!entry) {
    RTC_LOG(LS_ERROR) << "Did not find the TurnEntry for address "
                      << addr.ToSensitiveString();
    return 0;
  }
  if (!ready()) {
    error_ = ENOTCONN;
    return -1;
  }
  const int sent = entry->Send(data, size, payload, options);
  if (sent <= 0) {
    if (socket_)
      error_ = socket_->GetError();
    return -1;
  }
  return static_cast<int>(size);
}

TurnEntry* TurnPort::FindEntry(const rtc::SocketAddress& address) const {
  for (const auto& entry : entries_) {
    if (entry->address() == address)
      return entry.get();
  }
  return nullptr;
}

TurnEntry* TurnPort::FindEntry(int channel_id) const {
  for (const auto& entry : entries_) {
    if (entry->channel_id() == channel_id)
      return entry.get();
  }
  return nullptr;
}

bool TurnPort::EntryExists(TurnEntry* entry) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [entry](const std::unique_ptr<TurnEntry>& e) { return e.get() == entry; });
}

bool TurnPort::HasPermission(const rtc::IPAddress& ip) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&ip](const std::unique_ptr<TurnEntry>& e) {
                       return e->address().ipaddr() == ip;
                     });
}

void TurnPort::CreateOrRefreshEntry(const rtc::SocketAddress& address) {
  if (TurnEntry* entry = FindEntry(address)) {
    entry->set_destruction_timestamp(0);
    return;
  }
  // Numbers are never reused within the port, so they only grow; past the
  // last one the entry keeps a number no bind can use.
  entries_.push_back(std::make_unique<TurnEntry>(this, next_channel_number_, address));
  ++next_channel_number_;
}

void TurnPort::HandleConnectionDestroyed(Connection* conn) {
  if (TurnEntry* entry = FindEntry(conn->remote_candidate().address()))
    ScheduleEntryDestruction(entry);
}

void TurnPort::ScheduleEntryDestruction(TurnEntry* entry) {
  const int64_t stamp = rtc::TimeMillis();
  entry->set_destruction_timestamp(stamp);
  invoker_.AsyncInvokeDelayed<void>(
      RTC_FROM_HERE, thread(), [this, entry, stamp] { DestroyEntryIfNotCancelled(entry, stamp); },
      kEntryDestructionDelayMs);
}

void TurnPort::DestroyEntryIfNotCancelled(TurnEntry* entry, int64_t timestamp) {
  if (!EntryExists(entry) || entry->destruction_timestamp() != timestamp)
    return;
  DestroyEntry(entry);
}

void TurnPort::DestroyEntry(TurnEntry* entry) {
  entry->SignalDestroyed(entry);
  entries_.remove_if([entry](const std::unique_ptr<TurnEntry>& e) { return e.get() == entry; });
}

void TurnPort::FailAndPruneConnection(const rtc::SocketAddress& address) {
  if (Connection* conn = GetConnection(address))
    conn->FailAndPrune();
}

void TurnPort::HandleChannelData(int channel_id, const char* data, size_t size,
                                 const rtc::PacketTime& packet_time) {
  const size_t length = (static_cast<uint8_t>(data[2]) << 8) | static_cast<uint8_t>(data[3]);
  if (length > size - kChannelDataHeaderSize) {
    RTC_LOG_J(LS_WARNING, this) << "Received TURN channel data message with "
                                << "incorrect length, len=" << length;
    return;
  }
  TurnEntry* entry = FindEntry(channel_id);
  if (!entry) {
    RTC_LOG_J(LS_WARNING, this) << "Received TURN channel data message for invalid "
                                << "channel, channel_id=" << channel_id;
    return;
  }
  DispatchPacket(data + kChannelDataHeaderSize, length, entry->address(), packet_time);
}

void TurnPort::HandleDataIndication(const char* data, size_t size,
                                    const rtc::PacketTime& packet_time) {
  TurnMessage msg;
  rtc::ByteBufferReader buf(data, size);
  if (!msg.Read(&buf)) {
    RTC_LOG_J(LS_WARNING, this) << "Received invalid TURN data indication";
    return;
  }
  const StunAddressAttribute* peer = msg.GetAddress(STUN_ATTR_XOR_PEER_ADDRESS);
  if (!peer) {
    RTC_LOG_J(LS_WARNING, this) << "Missing STUN_ATTR_XOR_PEER_ADDRESS attribute "
                                << "in data indication.";
    return;
  }
  const StunByteStringAttribute* payload = msg.GetByteString(STUN_ATTR_DATA);
  if (!payload) {
    RTC_LOG_J(LS_WARNING, this) << "Missing STUN_ATTR_DATA attribute in "
                                << "data indication.";
    return;
  }
  const rtc::SocketAddress& peer_addr = peer->GetAddress();
  if (!HasPermission(peer_addr.ipaddr())) {
    RTC_LOG_J(LS_WARNING, this) << "Received TURN data indication with unknown "
                                << "peer address, addr=" << peer_addr.ToSensitiveString();
  }
  DispatchPacket(payload->bytes(), payload->length(), peer_addr, packet_time);
}

void TurnPort::DispatchPacket(const char* data, size_t size,
                              const rtc::SocketAddress& remote_addr,
                              const rtc::PacketTime& packet_time) {
  if (Connection* conn = GetConnection(remote_addr)) {
    conn->OnReadPacket(data, size, packet_time);
    return;
  }
  Port::OnReadPacket(data, size, remote_addr, PROTO_UDP);
}

TurnEntry::TurnEntry(TurnPort* port, int channel_id, const rtc::SocketAddress& ext_addr)
    : port_(port), channel_id_(channel_id), ext_addr_(ext_addr) {
  SendCreatePermissionRequest(0);
}

void TurnEntry::SendCreatePermissionRequest(int delay) {
  port_->request_manager_.SendDelayed(new TurnCreatePermissionRequest(port_, this, ext_addr_),
                                      delay);
}

void TurnEntry::SendChannelBindRequest(int delay) {
  port_->request_manager_.SendDelayed(
      new TurnChannelBindRequest(port_, this, channel_id_, ext_addr_), delay);
}

int TurnEntry::Send(const void* data, size_t size, bool payload,
                    const rtc::PacketOptions& options) {
  rtc::ByteBufferWriter buf;
  if (state_ == STATE_BOUND) {
    buf.WriteUInt16(static_cast<uint16_t>(channel_id_));
    buf.WriteUInt16(static_cast<uint16_t>(size));
    buf.WriteBytes(static_cast<const char*>(data), size);
  } else {
    TurnMessage msg;
    msg.SetType(TURN_SEND_INDICATION);
    msg.SetTransactionID(rtc::CreateRandomString(kStunTransactionIdLength));
    msg.AddAttribute(
        std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_PEER_ADDRESS, ext_addr_));
    msg.AddAttribute(std::make_unique<StunByteStringAttribute>(STUN_ATTR_DATA, data, size));
    msg.Write(&buf);
    // Channel numbers past the last valid one cannot be bound: such a peer
    // keeps using Send indications.
    if (state_ == STATE_UNBOUND && payload && channel_id_ <= TurnPort::kLastChannelNumber) {
      SendChannelBindRequest(0);
      state_ = STATE_BINDING;
    }
  }
  return port_->SendToServer(buf.Data(), buf.Length(), options);
}

void TurnEntry::OnCreatePermissionSuccess() {
  RTC_LOG_J(LS_INFO, port_) << "Create permission for " << ext_addr_.ToSensitiveString()
                            << " succeeded";
  port_->SignalCreatePermissionResult(port_, ext_addr_, 0);
  // A bound channel keeps the permission alive through its own refresh.
  if (state_ != STATE_BOUND) {
    SendCreatePermissionRequest(kPermissionRefreshMs);
    RTC_LOG_J(LS_INFO, port_) << "Scheduled create-permission-request in "
                              << kPermissionRefreshMs << "ms.";
  }
}

void TurnEntry::OnCreatePermissionError(StunMessage* response, int code) {
  if (code == STUN_ERROR_STALE_NONCE) {
    if (port_->UpdateNonce(response))
      SendCreatePermissionRequest(0);
    return;
  }
  if (Connection* conn = port_->GetConnection(ext_addr_)) {
    conn->FailAndPrune();
    RTC_LOG(LS_ERROR) << "Received TURN CreatePermission error response, "
                      << "code=" << code << "; pruned connection.";
  }
  port_->SignalCreatePermissionResult(port_, ext_addr_, code);
}

void TurnEntry::OnChannelBindSuccess() {
  RTC_LOG_J(LS_INFO, port_) << "Channel bind for " << ext_addr_.ToSensitiveString()
                            << " succeeded";
  state_ = STATE_BOUND;
}

void TurnEntry::OnChannelBindError(StunMessage* response, int code) {
  if (code == STUN_ERROR_STALE_NONCE) {
    if (port_->UpdateNonce(response))
      SendChannelBindRequest(0);
    return;
  }
  state_ = STATE_UNBOUND;
  port_->FailAndPruneConnection(ext_addr_);
}

void TurnEntry::OnChannelBindTimeout() {
  state_ = STATE_UNBOUND;
  port_->FailAndPruneConnection(ext_addr_);
}

TurnEntryRequest::TurnEntryRequest(TurnPort* port, TurnEntry* entry,
                                   const rtc::SocketAddress& ext_addr)
    : StunRequest(new TurnMessage()), port_(port), entry_(entry), ext_addr_(ext_addr) {
  entry_->SignalDestroyed.connect(this, &TurnEntryRequest::OnEntryDestroyed);
}

void TurnEntryRequest::OnEntryDestroyed(TurnEntry* entry) {
  if (entry_ == entry)
    entry_ = nullptr;
}

TurnCreatePermissionRequest::TurnCreatePermissionRequest(TurnPort* port, TurnEntry* entry,
                                                         const rtc::SocketAddress& ext_addr)
    : TurnEntryRequest(port, entry, ext_addr) {}

void TurnCreatePermissionRequest::Prepare(StunMessage* request) {
  request->SetType(TURN_CREATE_PERMISSION_REQUEST);
  request->AddAttribute(
      std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_PEER_ADDRESS, ext_addr_));
  port_->AddRequestAuthInfo(request);
}

void TurnCreatePermissionRequest::OnSent() {
  if (entry_) {
    RTC_LOG_J(LS_INFO, port_) << "TURN create permission request sent"
                              << ", id=" << rtc::hex_encode(id()) << " cid "
                              << entry_->channel_id() << " eaddr "
                              << ext_addr_.ToSensitiveString();
  }
  StunRequest::OnSent();
}

void TurnCreatePermissionRequest::OnResponse(StunMessage* /*response*/) {
  RTC_LOG_J(LS_INFO, port_) << "TURN permission requested successfully"
                            << ", id=" << rtc::hex_encode(id()) << ", code=0"
                            << ", rtt=" << Elapsed();
  if (entry_)
    entry_->OnCreatePermissionSuccess();
}

void TurnCreatePermissionRequest::OnErrorResponse(StunMessage* response) {
  const int code = response->GetErrorCodeValue();
  RTC_LOG_J(LS_WARNING, port_) << "Received TURN create permission error response"
                               << ", id=" << rtc::hex_encode(id()) << ", code=" << code
                               << ", rtt=" << Elapsed();
  if (MeansAllocationLost(code)) {
    port_->NotifyToReallocate();
    return;
  }
  if (entry_)
    entry_->OnCreatePermissionError(response, code);
}

void TurnCreatePermissionRequest::OnTimeout() {
  RTC_LOG_J(LS_WARNING, port_) << "TURN create permission timeout " << rtc::hex_encode(id());
  if (entry_)
    port_->FailAndPruneConnection(ext_addr_);
}

TurnChannelBindRequest::TurnChannelBindRequest(TurnPort* port, TurnEntry* entry,
                                               int channel_id,
                                               const rtc::SocketAddress& ext_addr)
    : TurnEntryRequest(port, entry, ext_addr), channel_id_(channel_id) {}

void TurnChannelBindRequest::Prepare(StunMessage* request) {
  request->SetType(TURN_CHANNEL_BIND_REQUEST);
  request->AddAttribute(std::make_unique<StunUInt32Attribute>(
      STUN_ATTR_CHANNEL_NUMBER, static_cast<uint32_t>(channel_id_) << 16));
  request->AddAttribute(
      std::make_unique<StunXorAddressAttribute>(STUN_ATTR_XOR_PEER_ADDRESS, ext_addr_));
  port_->AddRequestAuthInfo(request);
}

void TurnChannelBindRequest::OnSent() {
  RTC_LOG_J(LS_INFO, port_) << "TURN channel bind request sent"
                            << ", id=" << rtc::hex_encode(id());
  StunRequest::OnSent();
}

void TurnChannelBindRequest::OnResponse(StunMessage* /*response*/) {
  RTC_LOG_J(LS_INFO, port_) << "TURN channel bind requested successfully"
                            << ", id=" << rtc::hex_encode(id()) << ", code=0"
                            << ", rtt=" << Elapsed();
  if (!entry_)
    return;
  entry_->OnChannelBindSuccess();
  port_->request_manager_.SendDelayed(
      new TurnChannelBindRequest(port_, entry_, channel_id_, ext_addr_), kChannelBindRefreshMs);
  RTC_LOG_J(LS_INFO, port_) << "Scheduled channel bind in " << kChannelBindRefreshMs << "ms.";
}

void TurnChannelBindRequest::OnErrorResponse(StunMessage* response) {
  const int code = response->GetErrorCodeValue();
  RTC_LOG_J(LS_WARNING, port_) << "Received TURN channel bind error response"
                               << ", id=" << rtc::hex_encode(id()) << ", code=" << code
                               << ", rtt=" << Elapsed();
  if (MeansAllocationLost(code)) {
    port_->NotifyToReallocate();
    return;
  }
  if (entry_)
    entry_->OnChannelBindError(response, code);
}

void TurnChannelBindRequest::OnTimeout() {
  RTC_LOG_J(LS_WARNING, port_) << "TURN channel bind timeout " << rtc::hex_encode(id());
  if (entry_)
    entry_->OnChannelBindTimeout();
}

}  // namespace cricket
