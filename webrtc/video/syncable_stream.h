#ifndef WEBRTC_VIDEO_SYNCABLE_STREAM_H_
#define WEBRTC_VIDEO_SYNCABLE_STREAM_H_

#include <stdint.h>

#include <optional>

namespace webrtc {

// How the A/V synchroniser sees an audio or a video receive stream: where
// its media stands against the sender's clock, and the delay it is asked to
// keep. Called on the synchroniser's thread, under its lock: an
// implementation never calls back into the synchroniser.
class SyncableStream {
 public:
  // Where the stream's media stands.
  struct Info {
    int64_t latest_receive_time_ms = 0;
    // RTP timestamp of the newest packet.
    uint32_t latest_received_capture_timestamp = 0;
    // The last RTCP sender report: its NTP time and RTP timestamp.
    uint32_t capture_time_ntp_secs = 0;
    uint32_t capture_time_ntp_frac = 0;
    uint32_t capture_time_source_clock = 0;
    int32_t current_delay_ms = 0;
  };

  virtual ~SyncableStream() = default;

  // The stream's remote SSRC.
  virtual uint32_t SyncId() const = 0;
  // None before the stream has received media (or, as each stream says, a
  // sender report).
  virtual std::optional<Info> GetSyncInfo() const = 0;
  // The RTP timestamp being played out now.
  virtual uint32_t PlayoutTimestamp() const = 0;
  virtual void SetMinimumPlayoutDelay(int delay_ms) = 0;
  // The delay the synchroniser wants kept as the stream's base.
  virtual void SetSyncDesiredDelay(int delay_ms) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_SYNCABLE_STREAM_H_
