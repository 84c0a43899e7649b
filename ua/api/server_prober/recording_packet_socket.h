#ifndef UA_API_SERVER_PROBER_RECORDING_PACKET_SOCKET_H_
#define UA_API_SERVER_PROBER_RECORDING_PACKET_SOCKET_H_

#include <string>
#include <vector>

#include "webrtc/rtc_base/asyncpacketsocket.h"

// A packet socket for tests: keeps every datagram sent, refuses sends while
// |fail_sends| is set, and hands scripted datagrams to its readers.
class RecordingPacketSocket : public rtc::AsyncPacketSocket {
 public:
  struct Datagram {
    std::string bytes;
    rtc::SocketAddress to;
  };

  std::vector<Datagram> sent;
  bool fail_sends = false;

  // Delivers |bytes| as if they came from |from|.
  void Deliver(const std::string& bytes, const rtc::SocketAddress& from) {
    SignalReadPacket(this, bytes.data(), bytes.size(), from, rtc::PacketTime());
  }

  rtc::SocketAddress GetLocalAddress() const override { return rtc::SocketAddress("0.0.0.0", 4000); }
  rtc::SocketAddress GetRemoteAddress() const override { return rtc::SocketAddress(); }
  int Send(const void*, size_t, const rtc::PacketOptions&) override { return -1; }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& address,
             const rtc::PacketOptions&) override {
    if (fail_sends) return -1;
    sent.push_back({std::string(static_cast<const char*>(data), size), address});
    return static_cast<int>(size);
  }
  int Close() override { return 0; }
  State GetState() const override { return STATE_BOUND; }
  int GetOption(rtc::Socket::Option, int*) override { return -1; }
  int SetOption(rtc::Socket::Option, int) override { return -1; }
  int GetError() const override { return 0; }
  void SetError(int) override {}
};

#endif  // UA_API_SERVER_PROBER_RECORDING_PACKET_SOCKET_H_
