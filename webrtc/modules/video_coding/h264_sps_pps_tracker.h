#ifndef WEBRTC_MODULES_VIDEO_CODING_H264_SPS_PPS_TRACKER_H_
#define WEBRTC_MODULES_VIDEO_CODING_H264_SPS_PPS_TRACKER_H_

#include <stdint.h>

#include <map>
#include <vector>

#include "webrtc/modules/video_coding/received_video_packet.h"

namespace webrtc {

// Remembers the H.264 parameter sets of one received stream, seen in band or
// given out of band, and turns each received H.264 payload into Annex B form
// before it enters the packet buffer. The first packet of an IDR frame is
// refused until the parameter sets it needs are known; parameter sets given
// out of band are put in front of it. Not thread-safe: one per RTP video
// receiver.
class H264SpsPpsTracker {
 public:
  enum class PacketAction { kInsert = 0, kDrop = 1, kRequestKeyframe = 2 };

  H264SpsPpsTracker() = default;
  H264SpsPpsTracker(const H264SpsPpsTracker&) = delete;
  H264SpsPpsTracker& operator=(const H264SpsPpsTracker&) = delete;

  // kInsert: `packet->data` now holds the Annex B bytes (and an IDR's first
  // packet its SPS's picture size). kDrop: a STAP-A whose lengths overrun
  // the payload. kRequestKeyframe: an IDR whose PPS or SPS is unknown. The
  // packet is unchanged unless the result is kInsert.
  PacketAction CopyAndFixBitstream(ReceivedVideoPacket* packet);

  // Stores an out-of-band SPS and PPS (each one NAL unit with its header
  // byte); bad ones are logged and ignored.
  void InsertSpsPpsNalus(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps);

 private:
  struct SpsInfo {
    int width = -1;
    int height = -1;
    std::vector<uint8_t> data;  // The whole NAL unit; empty when seen in band only.
  };
  struct PpsInfo {
    int sps_id = -1;
    std::vector<uint8_t> data;  // The whole NAL unit; empty when seen in band only.
  };

  // Ids beyond these limits come only from broken or hostile peers; they
  // make no entry, so the maps stay small.
  static constexpr uint32_t kMaxSpsId = 31;
  static constexpr uint32_t kMaxPpsId = 255;

  std::map<uint32_t, SpsInfo> sps_data_;
  std::map<uint32_t, PpsInfo> pps_data_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_H264_SPS_PPS_TRACKER_H_
