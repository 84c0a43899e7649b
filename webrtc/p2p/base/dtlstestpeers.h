#ifndef WEBRTC_P2P_BASE_DTLSTESTPEERS_H_
#define WEBRTC_P2P_BASE_DTLSTESTPEERS_H_

#include <stddef.h>

#include <memory>
#include <string>

#include "webrtc/p2p/base/fakeicetransport.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/sslfingerprint.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {

// A new ECDSA certificate; generated per call, so two calls differ.
inline rtc::scoped_refptr<rtc::RTCCertificate> CreateTestCertificate(
    const std::string& common_name) {
  return rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate(common_name, rtc::KeyParams(rtc::KT_ECDSA)));
}

inline std::unique_ptr<rtc::SSLFingerprint> Sha256Of(
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  return rtc::SSLFingerprint::Create("sha-256", certificate->identity());
}

// Two fake ICE transports wired to each other: what one has sent reaches
// the other when the test pumps, never inside the sender's own call, so a
// DTLS handshake between them runs step by step as over a network.
class FakeIceLink {
 public:
  FakeIceLink(FakeIceTransport* a, FakeIceTransport* b) : a_(a), b_(b) {}

  // Delivers everything sent so far, and what that provokes, and runs the
  // thread's due messages, until both sides are quiet.
  void Pump() {
    bool moved;
    do {
      moved = DeliverAll();
      rtc::Thread::Current()->ProcessMessages(0);
      moved = DeliverAll() || moved;
    } while (moved);
  }
  // Forgets what `from` has sent so far without delivering it.
  void Drop(FakeIceTransport* from) {
    if (from == a_)
      a_delivered_ = a_->sent().size();
    else
      b_delivered_ = b_->sent().size();
  }

 private:
  bool DeliverAll() {
    const bool from_a = Deliver(a_, &a_delivered_, b_);
    return Deliver(b_, &b_delivered_, a_) || from_a;
  }
  static bool Deliver(FakeIceTransport* from, size_t* delivered,
                      FakeIceTransport* to) {
    bool moved = false;
    while (*delivered < from->sent().size()) {
      const std::string packet = from->sent()[(*delivered)++].bytes;
      to->InjectPacket(packet.data(), packet.size());
      moved = true;
    }
    return moved;
  }

  FakeIceTransport* const a_;
  FakeIceTransport* const b_;
  size_t a_delivered_ = 0;
  size_t b_delivered_ = 0;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_DTLSTESTPEERS_H_
