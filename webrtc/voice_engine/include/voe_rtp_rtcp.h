#ifndef WEBRTC_VOICE_ENGINE_INCLUDE_VOE_RTP_RTCP_H_
#define WEBRTC_VOICE_ENGINE_INCLUDE_VOE_RTP_RTCP_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {

// A channel's RTP and RTCP figures.
struct CallStatistics {
  uint16_t fractionLost = 0;  // Q8.
  uint32_t cumulativeLost = 0;
  uint32_t extendedMax = 0;
  uint32_t jitterSamples = 0;
  int64_t rttMs = 0;
  size_t bytesSent = 0;
  int packetsSent = 0;
  size_t bytesReceived = 0;
  int packetsReceived = 0;
  // NTP time (ms) of the first played sample, -1 before one.
  int64_t capture_start_ntp_time_ms_ = -1;
};

// One report block a remote receiver sent about this channel's stream.
struct ReportBlock {
  uint32_t sender_SSRC = 0;  // The reporting receiver.
  uint32_t source_SSRC = 0;
  uint8_t fraction_lost = 0;
  int32_t cumulative_num_packets_lost = 0;
  uint32_t extended_highest_sequence_number = 0;
  uint32_t interarrival_jitter = 0;
  uint32_t last_SR_timestamp = 0;
  uint32_t delay_since_last_SR = 0;
};

// The legacy RTP/RTCP interface of a channel named by its id. 0 or -1, the
// reason in the engine's last error.
class VoERTP_RTCP {
 public:
  static VoERTP_RTCP* GetInterface(VoiceEngine* voice_engine);
  virtual int Release() = 0;

  // Refused while the channel sends.
  virtual int SetLocalSSRC(int channel, unsigned int ssrc) = 0;
  virtual int GetLocalSSRC(int channel, unsigned int& ssrc) = 0;
  virtual int GetRemoteSSRC(int channel, unsigned int& ssrc) = 0;
  // Ids 1..14 when enabling.
  virtual int SetSendAudioLevelIndicationStatus(int channel, bool enable,
                                                unsigned char id = 1) = 0;
  virtual int SetRTCPStatus(int channel, bool enable) = 0;
  virtual int GetRTCPStatus(int channel, bool& enabled) = 0;
  virtual int SetRTCP_CNAME(int channel, const char c_name[256]) = 0;
  virtual int GetRemoteRTCP_CNAME(int channel, char c_name[256]) = 0;
  virtual int GetRTPStatistics(int channel, CallStatistics& stats) = 0;

 protected:
  VoERTP_RTCP() = default;
  virtual ~VoERTP_RTCP() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_INCLUDE_VOE_RTP_RTCP_H_
