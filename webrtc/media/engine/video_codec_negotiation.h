#ifndef WEBRTC_MEDIA_ENGINE_VIDEO_CODEC_NEGOTIATION_H_
#define WEBRTC_MEDIA_ENGINE_VIDEO_CODEC_NEGOTIATION_H_

#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/rtp_config.h"
#include "webrtc/media/base/codec.h"
#include "webrtc/media/base/mediaparameters.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_mode.h"

namespace cricket {

// One media codec of a negotiated list with the payload types of its
// companions; -1 where there is none.
struct MappedVideoCodec {
  bool operator==(const MappedVideoCodec& other) const {
    return codec == other.codec && ulpfec == other.ulpfec && rsfec == other.rsfec &&
           flexfec_payload_type == other.flexfec_payload_type &&
           rtx_payload_type == other.rtx_payload_type;
  }
  bool operator!=(const MappedVideoCodec& other) const { return !(*this == other); }
  // The codec's text form.
  std::string ToString() const { return codec.ToString(); }

  VideoCodec codec;
  webrtc::UlpfecConfig ulpfec;
  webrtc::RsfecConfig rsfec;
  int flexfec_payload_type = -1;
  int rtx_payload_type = -1;
};

// What a new set of send parameters changes; unset members are unchanged.
struct ChangedSendParameters {
  std::optional<MappedVideoCodec> codec;
  std::optional<std::vector<webrtc::RtpExtension>> rtp_header_extensions;
  std::optional<int> max_bandwidth_bps;
  std::optional<bool> conference_mode;
  std::optional<webrtc::RtcpMode> rtcp_mode;
};

// What a new set of receive parameters changes; unset members are
// unchanged.
struct ChangedRecvParameters {
  std::optional<std::vector<MappedVideoCodec>> codec_settings;
  std::optional<std::vector<webrtc::RtpExtension>> rtp_header_extensions;
  std::optional<int> flexfec_payload_type;
};

// What a video channel has applied for sending: the change records are
// computed against it.
struct AppliedVideoSendParameters {
  std::optional<MappedVideoCodec> send_codec;
  // Unset until extensions were applied once.
  std::optional<std::vector<webrtc::RtpExtension>> send_rtp_extensions;
  VideoSendParameters send_params;
};

// What a video channel has applied for receiving.
struct AppliedVideoRecvParameters {
  std::vector<MappedVideoCodec> recv_codecs;
  std::vector<webrtc::RtpExtension> recv_rtp_extensions;
  int recv_flexfec_payload_type = -1;
};

// "{" the mapped codecs' texts separated by ", " "}".
std::string MappedCodecsToString(const std::vector<MappedVideoCodec>& codecs);

// Every codec's format is valid and at least one is a media codec; false
// with a line otherwise.
bool ValidateCodecFormats(const std::vector<VideoCodec>& codecs);

// The media codecs of `codecs` in order, each with its rtx, red, ulpfec,
// rsfec and flexfec payload types; empty, with a line, when a payload type
// repeats or an rtx names no media codec or red of the list.
std::vector<MappedVideoCodec> MapCodecs(const std::vector<VideoCodec>& codecs);

// The first mapped codec `supported_codecs` holds (H.264 by profile), as
// the remote gave it; none when there is none.
std::optional<MappedVideoCodec> SelectSendVideoCodec(
    const std::vector<MappedVideoCodec>& mapped_codecs,
    const std::vector<VideoCodec>& supported_codecs);

// Fills `changed` with what `params` changes against `applied`; false,
// with a line and `changed` meaningless, when the parameters are refused.
bool GetChangedSendParameters(const VideoSendParameters& params,
                              const AppliedVideoSendParameters& applied,
                              const std::vector<VideoCodec>& supported_codecs,
                              ChangedSendParameters* changed);
bool GetChangedRecvParameters(const VideoRecvParameters& params,
                              const AppliedVideoRecvParameters& applied,
                              const std::vector<VideoCodec>& supported_codecs,
                              ChangedRecvParameters* changed);

// Whether the receive codecs differ in anything but order and flexfec.
bool NonFlexfecReceiveCodecsHaveChanged(std::vector<MappedVideoCodec> before,
                                        std::vector<MappedVideoCodec> after);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_VIDEO_CODEC_NEGOTIATION_H_
