/*
 * Takes a data channel from kConnecting through kOpen and kClosing to kClosed, and hands out the
 * SCTP stream ids that channels use. Setters, provider signals and close requests only change
 * flags or queues and then call UpdateState, which alone decides when the channel opens or is
 * fully closed. Outgoing control messages and data wait in two queues that OnChannelReady drains,
 * and closing waits for both. Incoming data waits in a third queue until the channel is open or an
 * observer registers.
 */
#include "webrtc/pc/datachannel.h"

#include <utility>

#include "webrtc/pc/sctputils.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

namespace {

// Id of the message that Init posts to the channel itself; OnMessage turns it into
// OnChannelReady(true).
enum { MSG_CHANNELREADY = 0 };

// The highest usable stream id, itself included, which leaves 512 even and 512 odd ids.
const int kMaxSctpSid = 1023;

}  // namespace

// Starts at the role's lowest id and steps by two, so the parity is kept and the lowest free id
// wins. With 0 and 2 taken, a client gets 4. On failure |sid| is left as it was.
bool SctpSidAllocator::AllocateSid(rtc::SSLRole role, int* sid) {
  int potential_sid = (role == rtc::SSL_CLIENT) ? 0 : 1;
  while (used_sids_.count(potential_sid) != 0) {
    potential_sid += 2;
    if (potential_sid > kMaxSctpSid)
      return false;
  }
  used_sids_.insert(potential_sid);
  *sid = potential_sid;
  return true;
}

// Takes an exact id rather than searching for one. Parity is not checked, so an id of either role
// can be reserved, and AllocateSid will then step over it.
bool SctpSidAllocator::ReserveSid(int sid) {
  if (sid < 0 || sid > kMaxSctpSid || used_sids_.count(sid) != 0)
    return false;
  used_sids_.insert(sid);
  return true;
}

// Makes the id available to AllocateSid and ReserveSid again. Releasing an id that is not in use
// changes nothing.
void SctpSidAllocator::ReleaseSid(int sid) {
  used_sids_.erase(sid);
}

// The queue must not be empty. The size is read before the buffer is destroyed, and a pointer
// obtained from Front is dead after this call.
void PacketQueue::Pop() {
  byte_count_ -= packets_.front()->size();
  packets_.pop_front();
}

// The size has to be added before the move, which leaves |packet| null.
void PacketQueue::Push(std::unique_ptr<DataBuffer> packet) {
  byte_count_ += packet->size();
  packets_.push_back(std::move(packet));
}

void PacketQueue::Clear() {
  packets_.clear();
  byte_count_ = 0;
}

// Exchanges buffers and byte counts together, so that each count still matches its own queue.
void PacketQueue::Swap(PacketQueue* other) {
  std::swap(byte_count_, other->byte_count_);
  packets_.swap(other->packets_);
}

// Construction cannot report failure, so Init does the checking and registering. When it refuses,
// the only reference goes out of scope and the channel is destroyed.
rtc::scoped_refptr<DataChannel> DataChannel::Create(
    DataChannelProviderInterface* provider, cricket::DataChannelKind kind,
    const std::string& label, const InternalDataChannelInit& config) {
  rtc::scoped_refptr<DataChannel> channel(
      new rtc::RefCountedObject<DataChannel>(provider, kind, label));
  if (!channel->Init(config))
    return nullptr;
  return channel;
}

DataChannel::DataChannel(DataChannelProviderInterface* provider,
                         cricket::DataChannelKind kind,
                         const std::string& label)
    : label_(label), kind_(kind), provider_(provider) {}

DataChannel::~DataChannel() = default;

// The settings are checked before the first call to the provider, so a refused channel leaves
// nothing to undo there.
bool DataChannel::Init(const InternalDataChannelInit& config) {
  if (kind_ == cricket::DCT_RTP) {
    // For the id and the two retransmission settings, -1 means not set. An RTP channel accepts
    // none of them, nor the reliable flag.
    if (config.reliable || config.id != -1 || config.maxRetransmits != -1 ||
        config.maxRetransmitTime != -1) {
      RTC_LOG(LS_ERROR) << "Failed to initialize the RTP data channel due to "
                        << "invalid DataChannelInit.";
      return false;
    }
    // RTP has no OPEN exchange, so only the two SSRCs and a writable transport are still awaited.
    // |config_| keeps its defaults, and the provider is first contacted in UpdateState.
    handshake_state_ = kHandshakeReady;
  } else if (is_sctp()) {
    if (config.id < -1 || config.maxRetransmits < -1 ||
        config.maxRetransmitTime < -1) {
      RTC_LOG(LS_ERROR) << "Failed to initialize the SCTP data channel due to "
                        << "invalid DataChannelInit.";
      return false;
    }
    // A channel may limit retransmissions by count or by time, or by neither, but not by both.
    if (config.maxRetransmits != -1 && config.maxRetransmitTime != -1) {
      RTC_LOG(LS_ERROR)
          << "maxRetransmits and maxRetransmitTime should not be both set.";
      return false;
    }
    // The OPEN message's 16-bit length fields would cut longer texts, and
    // the peer would open a channel of another label.
    if (label_.size() > kMaxOpenMessageStringLength ||
        config.protocol.size() > kMaxOpenMessageStringLength) {
      RTC_LOG(LS_ERROR) << "Failed to initialize the SCTP data channel due to "
                        << "a label or protocol longer than "
                        << kMaxOpenMessageStringLength << " bytes.";
      return false;
    }
    config_ = config;
    switch (config_.open_handshake_role) {
      case InternalDataChannelInit::ROLE_OPENER:
        handshake_state_ = kHandshakeShouldSendOpen;
        break;
      case InternalDataChannelInit::ROLE_ACKER:
        handshake_state_ = kHandshakeShouldSendAck;
        break;
      case InternalDataChannelInit::ROLE_NONE:
        handshake_state_ = kHandshakeReady;
        break;
    }
    // Connects to the provider's signals now. A channel whose id is still -1 has its stream added
    // later, by SetSctpSid.
    OnTransportChannelCreated();
    // The ready state is applied after Create has returned, so that the
    // caller can register its observer first.
    if (provider_->ReadyToSendData()) {
      rtc::Thread::Current()->Post(RTC_FROM_HERE_WITH_FUNCTION("Init"), this,
                                   MSG_CHANNELREADY, nullptr);
    }
  }
  return true;
}

// Zero counts as a limit: maxRetransmits of 0 makes the channel unreliable, while -1 leaves it
// unlimited.
bool DataChannel::reliable() const {
  if (kind_ == cricket::DCT_RTP)
    return false;
  return config_.maxRetransmits == -1 && config_.maxRetransmitTime == -1;
}

// Waiting data is delivered inside this call, even while the channel is still connecting, so the
// observer must be ready for OnMessage before it is registered.
void DataChannel::RegisterObserver(DataChannelObserver* observer) {
  observer_ = observer;
  DeliverQueuedReceivedData();
}

// Drops the send side only. An RTP channel whose receive SSRC is set therefore stays in kClosing
// until RemotePeerRequestClose clears that one too, and a channel with unsent data stays there
// until its queues drain.
void DataChannel::Close() {
  if (state_ == kClosed)
    return;
  send_ssrc_ = 0;
  send_ssrc_set_ = false;
  SetState(kClosing);
  UpdateState();
}

bool DataChannel::Send(const DataBuffer& buffer) {
  if (state_ != kOpen)
    return false;
  // An empty buffer counts as sent but is neither passed on nor counted.
  if (buffer.size() == 0)
    return true;
  // Keep the order: while anything waits, the new buffer waits behind it.
  if (!queued_send_data_.Empty()) {
    if (QueueSendDataMessage(buffer))
      return true;
    // Reporting success here would hide that the data is lost and the
    // channel closing.
    Close();
    return false;
  }
  bool sent = SendDataMessage(buffer, true);
  if (!is_sctp())
    return sent;
  // Sent or queued, the data is taken; a send that closed the channel lost
  // it, and the caller must hear so.
  return state_ == kOpen;
}

// Gives a channel created without an id its stream and registers it. Repeating the current id does
// not add the stream twice.
void DataChannel::SetSctpSid(int sid) {
  if (config_.id == sid)
    return;
  config_.id = sid;
  provider_->AddSctpDataStream(sid);
}

// Can be called again: a refused connection is retried and an existing one is kept, but a known
// stream id is added on each call.
void DataChannel::OnTransportChannelCreated() {
  if (!connected_to_provider_)
    connected_to_provider_ = provider_->ConnectDataChannel(this);
  if (config_.id >= 0)
    provider_->AddSctpDataStream(config_.id);
}

// The queues must be emptied first, because UpdateState holds a closing channel back while either
// has something left to send.
void DataChannel::OnTransportChannelDestroyed() {
  queued_send_data_.Clear();
  queued_control_data_.Clear();
  RemotePeerRequestClose();
}

// The first SSRC stays until closing clears the flag; later calls are ignored. The state is
// updated because this may be the second of the two SSRCs an RTP channel waits for.
void DataChannel::SetSendSsrc(uint32_t send_ssrc) {
  if (send_ssrc_set_)
    return;
  send_ssrc_ = send_ssrc;
  send_ssrc_set_ = true;
  UpdateState();
}

void DataChannel::SetReceiveSsrc(uint32_t receive_ssrc) {
  if (receive_ssrc_set_)
    return;
  receive_ssrc_ = receive_ssrc;
  receive_ssrc_set_ = true;
  UpdateState();
}

// Clears both SSRC flags, unlike Close, so that an RTP channel can get all the way to kClosed.
void DataChannel::RemotePeerRequestClose() {
  if (state_ == kClosed)
    return;
  send_ssrc_set_ = false;
  receive_ssrc_set_ = false;
  SetState(kClosing);
  UpdateState();
}

// Control messages go before data, so a waiting OPEN precedes the data behind it. The state comes
// last, since a sent OPEN may let the channel open and drained queues may let it finish closing.
// Losing writability is only recorded; an open channel stays open.
void DataChannel::OnChannelReady(bool writable) {
  writable_ = writable;
  if (!writable)
    return;
  SendQueuedControlMessages();
  SendQueuedDataMessages();
  UpdateState();
}

void DataChannel::OnMessage(rtc::Message* message) {
  if (message->message_id == MSG_CHANNELREADY)
    OnChannelReady(true);
}

// A provider signal reaches the channels connected to it, so each one picks out its own packets.
// For SCTP the |ssrc| field carries the stream id.
void DataChannel::OnDataReceived(const cricket::ReceiveDataParams& params,
                                 const rtc::CopyOnWriteBuffer& payload) {
  const uint32_t expected =
      is_sctp() ? static_cast<uint32_t>(config_.id) : receive_ssrc_;
  if (params.ssrc != expected)
    return;

  // Control messages never reach the observer. Only an OPEN_ACK is understood here, and only while
  // one is awaited.
  if (params.type == cricket::DMT_CONTROL) {
    if (handshake_state_ != kHandshakeWaitingForAck) {
      RTC_LOG(LS_WARNING) << "DataChannel received unexpected CONTROL message, "
                          << "sid = " << params.ssrc;
      return;
    }
    if (ParseDataChannelOpenAckMessage(payload)) {
      handshake_state_ = kHandshakeReady;
      RTC_LOG(LS_INFO) << "DataChannel received OPEN_ACK message, sid = "
                       << params.ssrc;
    } else {
      RTC_LOG(LS_WARNING) << "DataChannel failed to parse OPEN_ACK message, sid = "
                          << params.ssrc;
    }
    return;
  }

  RTC_LOG(LS_VERBOSE) << "DataChannel received DATA message, sid = "
                      << params.ssrc;
  // Data from the peer means it took our OPEN, as an OPEN_ACK would.
  if (handshake_state_ == kHandshakeWaitingForAck)
    handshake_state_ = kHandshakeReady;

  const bool binary = params.type == cricket::DMT_BINARY;
  auto buffer = std::make_unique<DataBuffer>(payload, binary);
  if (state_ == kOpen && observer_) {
    ++messages_received_;
    bytes_received_ += buffer->size();
    observer_->OnMessage(*buffer);
    return;
  }
  // Filling the queue to exactly 16 MiB is allowed; one byte more discards the whole queue and the
  // new buffer. An SCTP channel then closes, while an RTP channel goes on with an empty queue.
  if (queued_received_data_.byte_count() + payload.size() >
      kMaxQueuedDataBytes) {
    RTC_LOG(LS_ERROR) << "Queued received data exceeds the max buffer size.";
    queued_received_data_.Clear();
    if (is_sctp())
      Close();
    return;
  }
  queued_received_data_.Push(std::move(buffer));
}

void DataChannel::OnStreamClosedRemotely(int sid) {
  if (is_sctp() && sid == config_.id)
    Close();
}

// The new state is stored before anyone is told, so an observer that calls state() reads the new
// value. The observer hears before the signals fire, and setting the current state again tells
// nobody.
void DataChannel::SetState(DataState state) {
  if (state_ == state)
    return;
  state_ = state;
  if (observer_)
    observer_->OnStateChange();
  if (state_ == kOpen)
    SignalOpened(this);
  else if (state_ == kClosed)
    SignalClosed(this);
}

// Can be called at any time; it does only what the current state still lacks.
void DataChannel::UpdateState() {
  switch (state_) {
    case kConnecting: {
      // Equal flags let through an SCTP channel, which has neither SSRC, and an RTP channel with
      // both. One SSRC alone keeps waiting.
      if (send_ssrc_set_ != receive_ssrc_set_)
        return;
      if (kind_ == cricket::DCT_RTP && !connected_to_provider_)
        connected_to_provider_ = provider_->ConnectDataChannel(this);
      if (connected_to_provider_) {
        // A successful send advances the handshake, so the message is not written again. On a hard
        // failure SendControlMessage closes the channel but leaves the handshake where it was, so
        // the check below fails and cannot reopen it.
        if (handshake_state_ == kHandshakeShouldSendOpen) {
          rtc::CopyOnWriteBuffer payload;
          WriteDataChannelOpenMessage(label_, config_, &payload);
          SendControlMessage(payload);
        } else if (handshake_state_ == kHandshakeShouldSendAck) {
          rtc::CopyOnWriteBuffer payload;
          WriteDataChannelOpenAckMessage(&payload);
          SendControlMessage(payload);
        }
        // Opening does not wait for the OPEN_ACK; a sent OPEN is enough.
        if (writable_ && (handshake_state_ == kHandshakeReady ||
                          handshake_state_ == kHandshakeWaitingForAck)) {
          SetState(kOpen);
          DeliverQueuedReceivedData();
        }
      }
      break;
    }
    case kOpen:
      break;
    case kClosing: {
      // OnChannelReady comes back here after draining, and the close then continues.
      if (!queued_send_data_.Empty() || !queued_control_data_.Empty())
        return;
      // The flag is cleared so that the provider is told once, however often this state is
      // visited.
      if (connected_to_provider_) {
        provider_->DisconnectDataChannel(this);
        connected_to_provider_ = false;
        if (is_sctp() && config_.id >= 0)
          provider_->RemoveSctpDataStream(config_.id);
      }
      if (!connected_to_provider_ && !send_ssrc_set_ && !receive_ssrc_set_)
        SetState(kClosed);
      break;
    }
    case kClosed:
      break;
  }
}

// The counters are raised before the callback, so an observer that reads them finds the current
// buffer included. The buffer is popped only afterwards, as the observer is given a reference to
// it.
void DataChannel::DeliverQueuedReceivedData() {
  if (!observer_)
    return;
  while (!queued_received_data_.Empty()) {
    DataBuffer* buffer = queued_received_data_.Front();
    ++messages_received_;
    bytes_received_ += buffer->size();
    observer_->OnMessage(*buffer);
    queued_received_data_.Pop();
  }
}

// Reports one change for the whole drain, with the amount before it: sixteen queued buffers of 1
// MiB give a single call with 16777216.
void DataChannel::SendQueuedDataMessages() {
  if (queued_send_data_.Empty())
    return;
  const uint64_t start_buffered_amount = buffered_amount();
  while (!queued_send_data_.Empty()) {
    DataBuffer* buffer = queued_send_data_.Front();
    if (!SendDataMessage(*buffer, false))
      break;  // it stays at the head
    queued_send_data_.Pop();
  }
  if (observer_ && buffered_amount() < start_buffered_amount)
    observer_->OnBufferedAmountChange(start_buffered_amount);
}

// |queue_if_blocked| is false while draining, because the buffer is still at the head of the queue
// and would otherwise be queued twice.
bool DataChannel::SendDataMessage(const DataBuffer& buffer,
                                  bool queue_if_blocked) {
  cricket::SendDataParams params;
  if (is_sctp()) {
    params.ordered = config_.ordered;
    // Until the peer acknowledged OPEN, unordered data could overtake it.
    if (handshake_state_ != kHandshakeReady && !config_.ordered) {
      params.ordered = true;
      RTC_LOG(LS_VERBOSE) << "Sending data as ordered for unordered DataChannel "
                          << "because the OPEN_ACK message has not been received.";
    }
    params.max_rtx_count = config_.maxRetransmits;
    params.max_rtx_ms = config_.maxRetransmitTime;
    params.ssrc = static_cast<uint32_t>(config_.id);
  } else {
    params.ssrc = send_ssrc_;
  }
  params.type = buffer.binary ? cricket::DMT_BINARY : cricket::DMT_TEXT;

  cricket::SendDataResult send_result = cricket::SDR_SUCCESS;
  if (provider_->SendData(params, buffer.data, &send_result)) {
    ++messages_sent_;
    bytes_sent_ += buffer.size();
    return true;
  }
  // For RTP a failed send is just reported: nothing is queued and the channel stays open.
  if (!is_sctp())
    return false;
  // A blocked buffer that is queued, or still is, leaves the channel alone. One that no longer
  // fits falls through and closes it like a hard failure.
  if (send_result == cricket::SDR_BLOCK) {
    if (!queue_if_blocked || QueueSendDataMessage(buffer))
      return false;
  }
  RTC_LOG(LS_ERROR) << "Closing the DataChannel due to a failure to send data, "
                    << "send_result = " << send_result;
  Close();
  return false;
}

// The limit is compared with what already waits, without the new buffer, so the queue may end
// above 16 MiB by up to one buffer.
bool DataChannel::QueueSendDataMessage(const DataBuffer& buffer) {
  const uint64_t start_buffered_amount = buffered_amount();
  if (start_buffered_amount >= kMaxQueuedDataBytes) {
    RTC_LOG(LS_ERROR) << "Can't buffer any more data for the data channel.";
    return false;
  }
  queued_send_data_.Push(std::make_unique<DataBuffer>(buffer));
  if (observer_ && buffered_amount() > start_buffered_amount)
    observer_->OnBufferedAmountChange(start_buffered_amount);
  return true;
}

// The queue is swapped out first because SendControlMessage puts a blocked message back into
// |queued_control_data_|. Looping over that queue directly would not end while the transport
// blocks.
void DataChannel::SendQueuedControlMessages() {
  PacketQueue control_packets;
  control_packets.Swap(&queued_control_data_);
  while (!control_packets.Empty()) {
    SendControlMessage(control_packets.Front()->data);
    control_packets.Pop();
  }
}

// Returns false for a queued message too. The handshake moves only on a successful send, so a
// message that was queued still finds its own state when it is sent again.
bool DataChannel::SendControlMessage(const rtc::CopyOnWriteBuffer& payload) {
  // Read before sending, since success changes the handshake state.
  const bool is_open_message = handshake_state_ == kHandshakeShouldSendOpen;
  cricket::SendDataParams params;
  params.ssrc = static_cast<uint32_t>(config_.id);
  // OPEN goes ordered, so that data behind it cannot overtake it.
  params.ordered = config_.ordered || is_open_message;
  params.type = cricket::DMT_CONTROL;

  cricket::SendDataResult send_result = cricket::SDR_SUCCESS;
  const bool sent = provider_->SendData(params, payload, &send_result);
  if (sent) {
    RTC_LOG(LS_INFO) << "Sent CONTROL message on channel " << config_.id;
    if (handshake_state_ == kHandshakeShouldSendAck)
      handshake_state_ = kHandshakeReady;
    else if (handshake_state_ == kHandshakeShouldSendOpen)
      handshake_state_ = kHandshakeWaitingForAck;
  } else if (send_result == cricket::SDR_BLOCK) {
    queued_control_data_.Push(std::make_unique<DataBuffer>(payload, true));
  } else {
    RTC_LOG(LS_ERROR) << "Closing the DataChannel due to a failure to send"
                      << " the CONTROL message, send_result = " << send_result;
    Close();
  }
  return sent;
}

}  // namespace webrtc
