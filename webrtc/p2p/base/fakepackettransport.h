#ifndef WEBRTC_P2P_BASE_FAKEPACKETTRANSPORT_H_
#define WEBRTC_P2P_BASE_FAKEPACKETTRANSPORT_H_

#include <string>
#include <vector>

#include "webrtc/p2p/base/packettransportinternal.h"

namespace rtc {

// A scripted packet transport for tests. It keeps every packet handed to
// SendPacket, answers sends with a result the test chooses, and delivers
// packets the test injects as if they had arrived; each accepted send is
// reported on SignalSentPacket:
//
//   rtc::FakePacketTransport rtp("rtp");
//   rtp.SetWritable(true);                 // emits writable and ready-to-send
//   rtp.InjectPacket(bytes, length);       // emits SignalReadPacket
//   rtp.FailSends(ENOTCONN);               // later sends return -1
//
// FakePacketTransportImpl<Base> gives any transport interface derived from
// PacketTransportInternal (the DTLS transport's, say) this behaviour.
template <class Base>
class FakePacketTransportImpl : public Base {
 public:
  struct SentPacketRecord {
    std::string bytes;
    PacketOptions options;
    int flags;
  };

  explicit FakePacketTransportImpl(const std::string& name) : name_(name) {}

  const std::string& debug_name() const override { return name_; }
  bool writable() const override { return writable_; }

  int SendPacket(const char* data, size_t length, const PacketOptions& options,
                 int flags) override {
    if (send_error_ != 0) {
      last_error_ = send_error_;
      return -1;
    }
    sent_.push_back({std::string(data, length), options, flags});
    this->SignalSentPacket(this, SentPacket(options.packet_id, 0));
    return static_cast<int>(length);
  }
  int SetOption(Socket::Option option, int value) override {
    options_.emplace_back(option, value);
    return 0;
  }
  int GetError() override { return last_error_; }

  // Changes the writable state; becoming writable also signals ready-to-send.
  void SetWritable(bool writable) {
    if (writable_ == writable)
      return;
    writable_ = writable;
    this->SignalWritableState(this);
    if (writable_)
      this->SignalReadyToSend(this);
  }
  // Every later send fails with `error` as the last error; 0 lets sends pass.
  void FailSends(int error) { send_error_ = error; }
  void InjectPacket(const char* data, size_t length,
                    const PacketTime& time = PacketTime(), int flags = 0) {
    this->SignalReadPacket(this, data, length, time, flags);
  }

  const std::vector<SentPacketRecord>& sent() const { return sent_; }
  const std::vector<std::pair<Socket::Option, int>>& options() const {
    return options_;
  }

 private:
  const std::string name_;
  bool writable_ = false;
  int send_error_ = 0;
  int last_error_ = 0;
  std::vector<SentPacketRecord> sent_;
  std::vector<std::pair<Socket::Option, int>> options_;
};

using FakePacketTransport = FakePacketTransportImpl<PacketTransportInternal>;

}  // namespace rtc

#endif  // WEBRTC_P2P_BASE_FAKEPACKETTRANSPORT_H_
