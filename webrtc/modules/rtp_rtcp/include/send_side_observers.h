#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_SEND_SIDE_OBSERVERS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_SEND_SIDE_OBSERVERS_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The observers an RTP sender tells about what it sends. Each is borrowed,
// may be null, and is called on the thread that sent (encoder, pacer or
// process thread); the bitrate, frame count and delay observers with the
// sender's statistics lock held, so no observer calls back into the sender.

// Total and retransmission bitrates (bps, 0 while unknown), from the module
// process thread.
class BitrateStatisticsObserver {
 public:
  virtual void Notify(uint32_t total_bitrate_bps, uint32_t retransmit_bitrate_bps, uint32_t ssrc) = 0;

 protected:
  virtual ~BitrateStatisticsObserver() = default;
};

struct FrameCounts {
  int key_frames = 0;
  int delta_frames = 0;
};

// Video frames handed to the packetizer so far.
class FrameCountObserver {
 public:
  virtual void FrameCountUpdated(const FrameCounts& frame_counts, uint32_t ssrc) = 0;

 protected:
  virtual ~FrameCountObserver() = default;
};

// Capture-to-send delay over the last second: rounded average and maximum.
class SendSideDelayObserver {
 public:
  virtual void SendSideDelayUpdated(int avg_delay_ms, int max_delay_ms, uint32_t ssrc) = 0;

 protected:
  virtual ~SendSideDelayObserver() = default;
};

// Each media packet sent with a transport-wide number and a capture time.
class SendPacketObserver {
 public:
  virtual void OnSendPacket(uint16_t packet_id, int64_t capture_time_ms, uint32_t ssrc) = 0;

 protected:
  virtual ~SendPacketObserver() = default;
};

// The RTP header bytes per packet, each time they change.
class OverheadObserver {
 public:
  virtual void OnOverheadChanged(size_t overhead_bytes_per_packet) = 0;

 protected:
  virtual ~OverheadObserver() = default;
};

// The event log's face for outgoing RTP and RTCP: the header of each RTP
// packet the transport took, with its probe cluster (-1 for none), and each
// RTCP packet the transport took.
class RtpPacketEventLog {
 public:
  virtual void LogOutgoingRtpHeader(const uint8_t* header, size_t header_length, int probe_cluster_id) = 0;
  virtual void LogOutgoingRtcpPacket(const uint8_t* packet, size_t length) = 0;

 protected:
  virtual ~RtpPacketEventLog() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_SEND_SIDE_OBSERVERS_H_
