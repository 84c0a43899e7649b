#ifndef WEBRTC_P2P_BASE_PACKETTRANSPORTINTERNAL_H_
#define WEBRTC_P2P_BASE_PACKETTRANSPORTINTERNAL_H_

#include <stddef.h>

#include <string>

#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socket.h"

namespace rtc {

// Send flag: the packet is already SRTP-protected; a DTLS transport sends it
// straight over ICE instead of as DTLS application data.
const int PF_SRTP_BYPASS = 0x01;

// A transport that carries whole packets under a channel's RTP transport (a
// DTLS transport, or a plain one without DTLS). Every signal is emitted on
// the network thread, where the transport is used.
class PacketTransportInternal : public sigslot::has_slots<> {
 public:
  PacketTransportInternal(const PacketTransportInternal&) = delete;
  PacketTransportInternal& operator=(const PacketTransportInternal&) = delete;
  ~PacketTransportInternal() override = default;

  // A name for logs.
  virtual const std::string& debug_name() const = 0;
  // Whether packets can be sent now.
  virtual bool writable() const = 0;
  // The number of bytes sent, or a negative value (see GetError).
  virtual int SendPacket(const char* data, size_t length,
                         const PacketOptions& options, int flags) = 0;
  // A socket option passed down; the socket's result.
  virtual int SetOption(Socket::Option option, int value) = 0;
  // The errno value of the last failed send (ENOTCONN is 107).
  virtual int GetError() = 0;
  // The packet transport behind this one: every transport of this system
  // is its own.
  virtual PacketTransportInternal* GetInternal() { return this; }

  // Sending became possible again after a failure.
  sigslot::signal1<PacketTransportInternal*> SignalReadyToSend;
  // (transport, bytes, length, receive time, flags).
  sigslot::signal5<PacketTransportInternal*, const char*, size_t,
                   const PacketTime&, int>
      SignalReadPacket;
  sigslot::signal1<PacketTransportInternal*> SignalWritableState;
  sigslot::signal2<PacketTransportInternal*, const SentPacket&>
      SignalSentPacket;

 protected:
  PacketTransportInternal() = default;
};

}  // namespace rtc

#endif  // WEBRTC_P2P_BASE_PACKETTRANSPORTINTERNAL_H_
