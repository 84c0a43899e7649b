#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_AUDIO_BANDWIDTH_CONTROL_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_AUDIO_BANDWIDTH_CONTROL_H_

#include <stdint.h>

namespace webrtc {

// The process-wide audio bitrate and redundancy control, as the call's
// bandwidth split drives it.
class AudioBandwidthControl {
 public:
  // The bandwidth the whole call may use (bps).
  virtual void SetAllAvailable(int all_available_bps) = 0;
  // The most padding the streams asked for (bps).
  virtual void SetPaddingLimit(int padding_limit_bps) = 0;
  // The call's round-trip time; taken at most every 100 ms.
  virtual void UpdateRtt(int64_t rtt_ms) = 0;
  // The bandwidth audio needs (bps) within `bandwidth_bps`; 0 for a
  // bandwidth of 0 or less.
  virtual int AudioShare(int bandwidth_bps) = 0;
  // For the split's log line: the RED level and the encoder's bitrate, -1
  // until the first update.
  virtual int GetRedLevel() const = 0;
  virtual int GetAudioBitrate() const = 0;

 protected:
  virtual ~AudioBandwidthControl() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_AUDIO_BANDWIDTH_CONTROL_H_
