#ifndef WEBRTC_PC_DATACHANNEL_H_
#define WEBRTC_PC_DATACHANNEL_H_

#include <stdint.h>

#include <deque>
#include <memory>
#include <set>
#include <string>

#include "webrtc/api/datachannelinterface.h"
#include "webrtc/api/proxy.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/pc/mediasessionoptions.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

namespace webrtc {

class DataChannel;

// What a data channel sends through and asks about its transport: the
// session. A provider that accepts a channel in ConnectDataChannel
// connects the channel's OnChannelReady, OnDataReceived and
// OnStreamClosedRemotely to its own signals.
class DataChannelProviderInterface {
 public:
  virtual bool SendData(const cricket::SendDataParams& params,
                        const rtc::CopyOnWriteBuffer& payload,
                        cricket::SendDataResult* result) = 0;
  // Whether the channel is now connected to the transport's signals.
  virtual bool ConnectDataChannel(DataChannel* data_channel) = 0;
  virtual void DisconnectDataChannel(DataChannel* data_channel) = 0;
  virtual void AddSctpDataStream(int sid) = 0;
  virtual void RemoveSctpDataStream(int sid) = 0;
  // Whether the transport can send now.
  virtual bool ReadyToSendData() const = 0;

 protected:
  virtual ~DataChannelProviderInterface() = default;
};

// The settings of a channel with its side of the OPEN handshake.
struct InternalDataChannelInit : public DataChannelInit {
  enum OpenHandshakeRole {
    ROLE_OPENER = 0,  // sends OPEN
    ROLE_ACKER = 1,   // the peer sent OPEN; answers OPEN_ACK
    ROLE_NONE = 2,    // negotiated out of band
  };
  InternalDataChannelInit() = default;
  // A negotiated channel has no handshake; any other opens it.
  explicit InternalDataChannelInit(const DataChannelInit& base)
      : DataChannelInit(base),
        open_handshake_role(base.negotiated ? ROLE_NONE : ROLE_OPENER) {}

  OpenHandshakeRole open_handshake_role = ROLE_OPENER;
};

// Hands out SCTP stream ids 0 to 1023: even ones to the DTLS client, odd
// ones to the server.
class SctpSidAllocator {
 public:
  // False when the role's ids are all taken.
  bool AllocateSid(rtc::SSLRole role, int* sid);
  // False for an id out of range or in use.
  bool ReserveSid(int sid);
  void ReleaseSid(int sid);

 private:
  std::set<int> used_sids_;
};

// Buffers of a data channel in arrival order, with their total size.
class PacketQueue {
 public:
  bool Empty() const { return packets_.empty(); }
  DataBuffer* Front() { return packets_.front().get(); }
  void Pop();
  void Push(std::unique_ptr<DataBuffer> packet);
  void Clear();
  void Swap(PacketQueue* other);
  uint64_t byte_count() const { return byte_count_; }

 private:
  std::deque<std::unique_ptr<DataBuffer>> packets_;
  uint64_t byte_count_ = 0;
};

// One application data channel: over RTP (a send and a receive SSRC) or
// an SCTP stream (its id, opened by the OPEN / OPEN_ACK handshake). It
// never touches a transport: sending, stream registration and readiness go
// to its provider. Signalling thread.
class DataChannel : public DataChannelInterface,
                    public sigslot::has_slots<>,
                    public rtc::MessageHandler {
 public:
  // Null, registering nothing, for settings the kind does not allow.
  static rtc::scoped_refptr<DataChannel> Create(
      DataChannelProviderInterface* provider, cricket::DataChannelKind kind,
      const std::string& label, const InternalDataChannelInit& config);

  // The limit of each of the send and the receive queue.
  static constexpr uint64_t kMaxQueuedDataBytes = 16 * 1024 * 1024;

  void RegisterObserver(DataChannelObserver* observer) override;
  void UnregisterObserver() override { observer_ = nullptr; }
  std::string label() const override { return label_; }
  bool reliable() const override;
  bool ordered() const override { return config_.ordered; }
  uint16_t maxRetransmitTime() const override {
    return static_cast<uint16_t>(config_.maxRetransmitTime);
  }
  uint16_t maxRetransmits() const override {
    return static_cast<uint16_t>(config_.maxRetransmits);
  }
  std::string protocol() const override { return config_.protocol; }
  bool negotiated() const override { return config_.negotiated; }
  int id() const override { return config_.id; }
  DataState state() const override { return state_; }
  uint32_t messages_sent() const override { return messages_sent_; }
  uint64_t bytes_sent() const override { return bytes_sent_; }
  uint32_t messages_received() const override { return messages_received_; }
  uint64_t bytes_received() const override { return bytes_received_; }
  uint64_t buffered_amount() const override {
    return queued_send_data_.byte_count();
  }
  void Close() override;
  bool Send(const DataBuffer& buffer) override;

  // For the peer connection.
  void SetSctpSid(int sid);
  void OnTransportChannelCreated();
  // Drops what waits to be sent, then closes as on the peer's request.
  void OnTransportChannelDestroyed();
  void SetSendSsrc(uint32_t send_ssrc);
  void SetReceiveSsrc(uint32_t receive_ssrc);
  void RemotePeerRequestClose();

  // Slots of the provider's signals.
  void OnChannelReady(bool writable);
  void OnDataReceived(const cricket::ReceiveDataParams& params,
                      const rtc::CopyOnWriteBuffer& payload);
  void OnStreamClosedRemotely(int sid);

  void OnMessage(rtc::Message* message) override;

  sigslot::signal1<DataChannel*> SignalOpened;
  sigslot::signal1<DataChannel*> SignalClosed;

 protected:
  DataChannel(DataChannelProviderInterface* provider,
              cricket::DataChannelKind kind, const std::string& label);
  ~DataChannel() override;

 private:
  enum HandshakeState {
    kHandshakeInit = 0,
    kHandshakeShouldSendOpen = 1,
    kHandshakeShouldSendAck = 2,
    kHandshakeWaitingForAck = 3,
    kHandshakeReady = 4,
  };

  bool Init(const InternalDataChannelInit& config);
  void SetState(DataState state);
  void UpdateState();
  void DeliverQueuedReceivedData();
  void SendQueuedDataMessages();
  // False when the buffer was not handed to the provider (also when it was
  // queued); may close the channel.
  bool SendDataMessage(const DataBuffer& buffer, bool queue_if_blocked);
  bool QueueSendDataMessage(const DataBuffer& buffer);
  void SendQueuedControlMessages();
  bool SendControlMessage(const rtc::CopyOnWriteBuffer& payload);
  bool is_sctp() const { return kind_ == cricket::DCT_SCTP; }

  const std::string label_;
  InternalDataChannelInit config_;
  DataChannelObserver* observer_ = nullptr;
  DataState state_ = kConnecting;
  uint32_t messages_sent_ = 0;
  uint64_t bytes_sent_ = 0;
  uint32_t messages_received_ = 0;
  uint64_t bytes_received_ = 0;
  const cricket::DataChannelKind kind_;
  DataChannelProviderInterface* const provider_;
  HandshakeState handshake_state_ = kHandshakeInit;
  bool connected_to_provider_ = false;
  bool send_ssrc_set_ = false;
  bool receive_ssrc_set_ = false;
  bool writable_ = false;
  uint32_t send_ssrc_ = 0;
  uint32_t receive_ssrc_ = 0;
  PacketQueue queued_control_data_;
  PacketQueue queued_received_data_;
  PacketQueue queued_send_data_;
};

// DataChannelProxyWithInternal<Internal>: every operation on the
// signalling thread.
BEGIN_PROXY_MAP(DataChannel)
PROXY_METHOD1(void, RegisterObserver, DataChannelObserver*)
PROXY_METHOD0(void, UnregisterObserver)
PROXY_CONSTMETHOD0(std::string, label)
PROXY_CONSTMETHOD0(bool, reliable)
PROXY_CONSTMETHOD0(bool, ordered)
PROXY_CONSTMETHOD0(uint16_t, maxRetransmitTime)
PROXY_CONSTMETHOD0(uint16_t, maxRetransmits)
PROXY_CONSTMETHOD0(std::string, protocol)
PROXY_CONSTMETHOD0(bool, negotiated)
PROXY_CONSTMETHOD0(int, id)
PROXY_CONSTMETHOD0(DataChannelInterface::DataState, state)
PROXY_CONSTMETHOD0(uint32_t, messages_sent)
PROXY_CONSTMETHOD0(uint64_t, bytes_sent)
PROXY_CONSTMETHOD0(uint32_t, messages_received)
PROXY_CONSTMETHOD0(uint64_t, bytes_received)
PROXY_CONSTMETHOD0(uint64_t, buffered_amount)
PROXY_METHOD0(void, Close)
PROXY_METHOD1(bool, Send, const DataBuffer&)
END_PROXY_MAP()

}  // namespace webrtc

#endif  // WEBRTC_PC_DATACHANNEL_H_
