#ifndef WEBRTC_PC_FIRSTPACKETTRACKER_H_
#define WEBRTC_PC_FIRSTPACKETTRACKER_H_

#include <stdint.h>

#include <vector>

#include "webrtc/rtc_base/thread.h"

namespace cricket {

// The SSRCs whose first RTP packet a channel has reported. Lives on its
// owner thread (the channel's network thread); a call from another thread
// runs there and waits for it.
class FirstPacketTracker {
 public:
  explicit FirstPacketTracker(rtc::Thread* owner_thread)
      : owner_thread_(owner_thread) {}
  FirstPacketTracker(const FirstPacketTracker&) = delete;
  FirstPacketTracker& operator=(const FirstPacketTracker&) = delete;

  // A peer can make up an SSRC in every packet (before SRTP checks it):
  // past this many SSRCs no first packet is reported.
  static constexpr size_t kMaxSsrcs = 64;

  // Whether no packet of |ssrc| was recorded while there is room for it.
  bool IsFirstPacket(uint32_t ssrc);
  void Record(uint32_t ssrc);
  // Forgets |ssrc|, so its next packet is reported again.
  void Clear(uint32_t ssrc);

 private:
  rtc::Thread* const owner_thread_;
  std::vector<uint32_t> ssrcs_;
  bool full_logged_ = false;
};

}  // namespace cricket

#endif  // WEBRTC_PC_FIRSTPACKETTRACKER_H_
