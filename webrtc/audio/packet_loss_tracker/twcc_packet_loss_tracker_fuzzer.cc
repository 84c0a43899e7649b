// Arbitrary bytes as a run of sent packets and transport-wide feedback
// (the numbers and verdicts a peer chooses) into the send stream's loss
// tracker. Nothing may crash, both rates stay in [0, 1] and the window
// never holds more than half the sequence space.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <optional>
#include <vector>

#include "webrtc/audio/packet_loss_tracker/twcc_packet_loss_tracker_impl.h"

namespace {

void CheckRate(const std::optional<float>& rate) {
  if (rate && !(*rate >= 0.0f && *rate <= 1.0f)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using webrtc::SentPacketFeedback;
  webrtc::TwccPacketLossTrackerImpl tracker(15000, 50, 40);
  uint16_t newest = 0;
  int64_t now_ms = 0;
  size_t i = 0;
  while (i + 3 <= size) {
    const uint8_t op = data[i];
    const uint16_t value = static_cast<uint16_t>(data[i + 1] << 8 | data[i + 2]);
    i += 3;
    if (op & 1) {
      // A packet sent: mostly the next number, sometimes a jump the peer
      // cannot choose but a wrap or an idle stream can.
      newest = static_cast<uint16_t>(newest + ((op & 2) ? value : 1));
      now_ms += op >> 2;
      tracker.OnPacketAdded(newest, now_ms);
    } else {
      // A feedback vector of up to 32 records around the newest number.
      std::vector<SentPacketFeedback> records;
      const int count = (op >> 1) & 31;
      for (int r = 0; r < count && i < size; ++r, ++i) {
        const uint16_t seq = static_cast<uint16_t>(newest - data[i] + ((op & 64) ? value : 0));
        records.emplace_back((data[i] & 1) ? SentPacketFeedback::kNotReceived : now_ms, seq);
      }
      tracker.OnFeedbackRecords(records);
    }
    CheckRate(tracker.WindowLossRate());
    CheckRate(tracker.RecoverableLossRate());
    if (tracker.WindowSize() > 32768) abort();
  }
  return 0;
}
