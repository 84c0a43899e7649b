#ifndef WEBRTC_MEDIA_ENGINE_STREAM_STATS_MEMORY_H_
#define WEBRTC_MEDIA_ENGINE_STREAM_STATS_MEMORY_H_

#include <stdint.h>

#include "webrtc/rtc_base/timeutils.h"

namespace cricket {

// A share the call-level streams report as a fraction, as the whole
// percentage the statistics carry (truncated toward zero).
inline int SharePercent(float share) { return static_cast<int>(share * 100); }

// What a stream wrapper remembers of its previous statistics call: the
// byte count and when it was taken (first: the wrapper's creation), and the
// packet counters, so that rates and deltas cover the time between calls.
struct StreamStatsMemory {
  // Receive bitrates need this much time between two reads.
  static constexpr int64_t kMinReceiveIntervalMs = 501;

  struct Sample {
    int64_t bitrate_bps;  // -1 when the interval was too short
    int packets_delta;
    int lost_delta;
  };

  // Takes the current counters at |now_ms|; the rate needs |min_interval_ms|.
  Sample Take(int64_t bytes, int packets, int lost, int64_t now_ms, int64_t min_interval_ms) {
    // Counters below the previous ones belong to a call-level stream made
    // anew since (a codec or configuration change): they count from zero,
    // and a difference to the old stream's counts would be negative.
    if (bytes < previous_bytes || packets < previous_packets || lost < previous_lost) {
      previous_bytes = 0;
      previous_packets = 0;
      previous_lost = 0;
    }
    Sample sample;
    const int64_t elapsed_ms = now_ms - previous_time_ms;
    sample.bitrate_bps = elapsed_ms >= min_interval_ms
                             ? (bytes - previous_bytes) * 8000 / elapsed_ms
                             : -1;
    sample.packets_delta = packets - previous_packets;
    sample.lost_delta = lost - previous_lost;
    previous_bytes = bytes;
    previous_time_ms = now_ms;
    previous_packets = packets;
    previous_lost = lost;
    return sample;
  }

  int64_t previous_bytes = 0;
  int64_t previous_time_ms = rtc::TimeMillis();
  int previous_packets = 0;
  int previous_lost = 0;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_STREAM_STATS_MEMORY_H_
