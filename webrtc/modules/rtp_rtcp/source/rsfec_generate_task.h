#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATE_TASK_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATE_TASK_H_

#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/network_parameters.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet.h"

namespace webrtc {

// What the RS-FEC generator needs of the sender's video header.
struct RsfecVideoHeader {
  static constexpr int kVp8 = 2;
  static constexpr int kVp9 = 3;
  static constexpr int kH264 = 4;
  static constexpr uint8_t kNoTemporalIndex = 255;

  int codec = 0;
  uint8_t temporal_idx = kNoTemporalIndex;  // VP8 and VP9
  // H.264 picture information; -1 when absent.
  int16_t tid = -1;
  int16_t rpicdelta = -1;
  uint8_t w_value = 0;
};

// One media packet handed to the generator, with what came with it.
struct RsfecGenerateTask {
  static constexpr int kKeyFrame = 3;
  static constexpr int kDeltaFrame = 4;

  // Holds one reference to `packet`.
  RsfecGenerateTask(RsfecPacket* packet, const RsfecVideoHeader& video_header,
                    uint64_t packets_of_frame, const NetworkParameters& network, int frame_type)
      : packet(packet),
        video_header(video_header),
        packets_of_frame(packets_of_frame),
        network(network),
        frame_type(frame_type) {
    packet->AddRef();
  }
  ~RsfecGenerateTask() { packet->Release(); }
  RsfecGenerateTask(const RsfecGenerateTask&) = delete;
  RsfecGenerateTask& operator=(const RsfecGenerateTask&) = delete;

  bool marker() const { return (packet->data[1] & 0x80) != 0; }

  RsfecPacket* const packet;
  const RsfecVideoHeader video_header;
  const uint64_t packets_of_frame;
  const NetworkParameters network;
  const int frame_type;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RSFEC_GENERATE_TASK_H_
