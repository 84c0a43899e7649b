/*
 * Compares two VideoSendTiming values member by member: the six deltas and the timing-frame flag
 * all have to match. A member added to the struct has to be added here too, or differences in it
 * go unnoticed.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"

namespace webrtc {

bool VideoSendTiming::operator==(const VideoSendTiming& other) const {
  return encode_start_delta_ms == other.encode_start_delta_ms &&
         encode_finish_delta_ms == other.encode_finish_delta_ms &&
         packetization_finish_delta_ms == other.packetization_finish_delta_ms &&
         pacer_exit_delta_ms == other.pacer_exit_delta_ms &&
         network_timestamp_delta_ms == other.network_timestamp_delta_ms &&
         network2_timestamp_delta_ms == other.network2_timestamp_delta_ms &&
         is_timing_frame == other.is_timing_frame;
}

}  // namespace webrtc
