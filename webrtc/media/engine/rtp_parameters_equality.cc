#include "webrtc/media/engine/rtp_parameters_equality.h"

namespace webrtc {

bool operator==(const RtcpFeedback& a, const RtcpFeedback& b) {
  return a.type == b.type && a.message_type == b.message_type;
}

bool operator==(const RtpCodecParameters& a, const RtpCodecParameters& b) {
  return a.name == b.name && a.kind == b.kind && a.payload_type == b.payload_type &&
         a.clock_rate == b.clock_rate && a.num_channels == b.num_channels &&
         a.max_ptime == b.max_ptime && a.ptime == b.ptime && a.rtcp_feedback == b.rtcp_feedback &&
         a.parameters == b.parameters;
}

bool operator==(const RtpHeaderExtensionParameters& a, const RtpHeaderExtensionParameters& b) {
  return a.uri == b.uri && a.id == b.id && a.encrypt == b.encrypt;
}

bool operator==(const RtpFecParameters& a, const RtpFecParameters& b) {
  return a.ssrc == b.ssrc && a.mechanism == b.mechanism;
}

bool operator==(const RtpRtxParameters& a, const RtpRtxParameters& b) { return a.ssrc == b.ssrc; }

bool operator==(const RtpEncodingParameters& a, const RtpEncodingParameters& b) {
  return a.ssrc == b.ssrc && a.codec_payload_type == b.codec_payload_type && a.fec == b.fec &&
         a.rtx == b.rtx && a.dtx == b.dtx && a.max_bitrate_bps == b.max_bitrate_bps &&
         a.max_framerate == b.max_framerate && a.min_bitrate_bps == b.min_bitrate_bps &&
         a.scale_resolution_down_by == b.scale_resolution_down_by &&
         a.scale_framerate_down_by == b.scale_framerate_down_by && a.active == b.active &&
         a.rid == b.rid && a.dependency_rids == b.dependency_rids;
}

bool operator==(const RtpParameters& a, const RtpParameters& b) {
  return a.mid == b.mid && a.codecs == b.codecs && a.header_extensions == b.header_extensions &&
         a.encodings == b.encodings && a.degradation_preference == b.degradation_preference;
}

}  // namespace webrtc
