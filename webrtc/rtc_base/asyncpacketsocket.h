#ifndef WEBRTC_RTC_BASE_ASYNCPACKETSOCKET_H_
#define WEBRTC_RTC_BASE_ASYNCPACKETSOCKET_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socket.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

// How to rewrite a send time inside an outgoing packet.
struct PacketTimeUpdateParams {
  int rtp_sendtime_extension_id = -1;
  std::vector<char> srtp_auth_key;
  int srtp_auth_tag_len = -1;
  int64_t srtp_packet_index = -1;
};

// Options that travel with every packet sent.
struct PacketOptions {
  int dscp = -1;  // -1: unchanged.
  int packet_id = -1;  // -1: none.
  PacketTimeUpdateParams packet_time_params;
};

// When a packet was received, in microseconds.
struct PacketTime {
  PacketTime() = default;
  PacketTime(int64_t timestamp, int64_t not_before)
      : timestamp(timestamp), not_before(not_before) {}

  int64_t timestamp = -1;
  int64_t not_before = -1;
};

// A packet that left: its id from the options and when (rtc::TimeMillis).
struct SentPacket {
  SentPacket() = default;
  SentPacket(int packet_id, int64_t send_time_ms)
      : packet_id(packet_id), send_time_ms(send_time_ms) {}

  int packet_id = -1;
  int64_t send_time_ms = -1;
};

// A socket that carries whole packets. Its signals are emitted on the
// thread of the wrapped socket's server, where it must be used.
class AsyncPacketSocket : public sigslot::has_slots<> {
 public:
  enum State {
    STATE_CLOSED = 0,
    STATE_BINDING = 1,
    STATE_BOUND = 2,
    STATE_CONNECTING = 3,
    STATE_CONNECTED = 4,
  };

  AsyncPacketSocket() = default;
  AsyncPacketSocket(const AsyncPacketSocket&) = delete;
  AsyncPacketSocket& operator=(const AsyncPacketSocket&) = delete;
  ~AsyncPacketSocket() override = default;

  virtual SocketAddress GetLocalAddress() const = 0;
  virtual SocketAddress GetRemoteAddress() const = 0;

  // The size of the packet when it was accepted, or -1 with the error set.
  virtual int Send(const void* data,
                   size_t size,
                   const PacketOptions& options) = 0;
  virtual int SendTo(const void* data,
                     size_t size,
                     const SocketAddress& address,
                     const PacketOptions& options) = 0;

  virtual int Close() = 0;
  virtual State GetState() const = 0;
  virtual int GetOption(Socket::Option option, int* value) = 0;
  virtual int SetOption(Socket::Option option, int value) = 0;
  virtual int GetError() const = 0;
  virtual void SetError(int error) = 0;

  // A packet arrived; |data| is valid only during the emission.
  sigslot::signal5<AsyncPacketSocket*,
                   const char*,
                   size_t,
                   const SocketAddress&,
                   const PacketTime&,
                   sigslot::single_threaded>
      SignalReadPacket;
  sigslot::signal2<AsyncPacketSocket*, const SentPacket&,
                   sigslot::single_threaded>
      SignalSentPacket;
  // Sending may go on after a send was refused or buffered.
  sigslot::signal1<AsyncPacketSocket*, sigslot::single_threaded>
      SignalReadyToSend;
  // The local address became known; for sockets that learn it late.
  sigslot::signal2<AsyncPacketSocket*, const SocketAddress&,
                   sigslot::single_threaded>
      SignalAddressReady;
  sigslot::signal1<AsyncPacketSocket*, sigslot::single_threaded> SignalConnect;
  // The int is the error, 0 for an orderly close.
  sigslot::signal2<AsyncPacketSocket*, int, sigslot::single_threaded>
      SignalClose;
  // A listening socket accepted a connection; the receiver owns the new
  // socket.
  sigslot::signal2<AsyncPacketSocket*, AsyncPacketSocket*,
                   sigslot::single_threaded>
      SignalNewConnection;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_ASYNCPACKETSOCKET_H_
