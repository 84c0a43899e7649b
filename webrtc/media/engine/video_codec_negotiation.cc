#include "webrtc/media/engine/video_codec_negotiation.h"

#include <algorithm>
#include <map>

#include "webrtc/media/engine/video_codec_list.h"
#include "webrtc/media/engine/webrtcmediaengine.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

constexpr int kMaxRtpPayloadType = 127;

// The payload type an rtx codec names, or -1 when "apt" is missing, not a
// number or no RTP payload type. Remote lists come here, so the text is
// read with overflow checks.
int AssociatedPayloadType(const VideoCodec& rtx) {
  int apt = -1;
  if (!rtx.GetParam("apt", &apt) || apt < 0 || apt > kMaxRtpPayloadType) return -1;
  return apt;
}

bool SupportedByUs(const std::vector<VideoCodec>& supported_codecs, const VideoCodec& codec) {
  return FindMatchingCodec(supported_codecs, codec).has_value();
}

bool ValidateParameters(const std::vector<VideoCodec>& codecs,
                        const std::vector<webrtc::RtpExtension>& extensions) {
  return ValidateCodecFormats(codecs) && ValidateRtpExtensions(extensions);
}

}  // namespace

std::string MappedCodecsToString(const std::vector<MappedVideoCodec>& codecs) {
  std::string text = "{";
  for (size_t i = 0; i < codecs.size(); ++i) text += (i ? ", " : "") + codecs[i].ToString();
  return text + "}";
}

bool ValidateCodecFormats(const std::vector<VideoCodec>& codecs) {
  bool has_media_codec = false;
  for (const VideoCodec& codec : codecs) {
    if (!codec.ValidateCodecFormat()) return false;
    if (codec.GetCodecType() == VideoCodec::CODEC_VIDEO) has_media_codec = true;
  }
  if (!has_media_codec) {
    RTC_LOG(LS_ERROR) << "Setting codecs without a video codec is invalid: "
                      << CodecVectorToString(codecs);
    return false;
  }
  return true;
}

std::vector<MappedVideoCodec> MapCodecs(const std::vector<VideoCodec>& codecs) {
  std::vector<MappedVideoCodec> mapped;
  std::map<int, VideoCodec::CodecType> roles;
  std::map<int, int> rtx_by_apt;  // in ascending order of apt
  int red_payload_type = -1;
  int ulpfec_payload_type = -1;
  int flexfec_payload_type = -1;
  int rsfec_payload_type = -1;

  for (const VideoCodec& codec : codecs) {
    const VideoCodec::CodecType role = codec.GetCodecType();
    if (!roles.emplace(codec.id, role).second) {
      RTC_LOG(LS_ERROR) << "Payload type already registered: " << codec.ToString();
      return {};
    }
    switch (role) {
      case VideoCodec::CODEC_RED:
        red_payload_type = codec.id;
        break;
      case VideoCodec::CODEC_ULPFEC:
        ulpfec_payload_type = codec.id;
        break;
      case VideoCodec::CODEC_FLEXFEC:
        flexfec_payload_type = codec.id;
        break;
      case VideoCodec::CODEC_RSFEC:
        rsfec_payload_type = codec.id;
        break;
      case VideoCodec::CODEC_RTX: {
        const int apt = AssociatedPayloadType(codec);
        if (apt < 0) {
          RTC_LOG(LS_ERROR) << "RTX codec with invalid or no associated payload type: "
                            << codec.ToString();
          return {};
        }
        rtx_by_apt[apt] = codec.id;
        break;
      }
      case VideoCodec::CODEC_VIDEO:
        mapped.push_back(MappedVideoCodec{codec, {}, {}, -1, -1});
        break;
    }
  }

  int red_rtx_payload_type = -1;
  for (const auto& [apt, rtx_payload_type] : rtx_by_apt) {
    auto role = roles.find(apt);
    if (role == roles.end()) {
      RTC_LOG(LS_ERROR) << "RTX mapped to payload not in codec list.";
      return {};
    }
    if (role->second != VideoCodec::CODEC_VIDEO && role->second != VideoCodec::CODEC_RED) {
      RTC_LOG(LS_ERROR) << "RTX not mapped to regular video codec or RED codec.";
      return {};
    }
    if (apt == red_payload_type) red_rtx_payload_type = rtx_payload_type;
  }

  for (MappedVideoCodec& codec : mapped) {
    codec.ulpfec = {ulpfec_payload_type, red_payload_type, red_rtx_payload_type};
    codec.rsfec = {rsfec_payload_type, red_rtx_payload_type};
    codec.flexfec_payload_type = flexfec_payload_type;
    auto rtx = rtx_by_apt.find(codec.codec.id);
    if (rtx != rtx_by_apt.end() && rtx->second != 0 && rtx->second != red_payload_type)
      codec.rtx_payload_type = rtx->second;
  }
  return mapped;
}

std::optional<MappedVideoCodec> SelectSendVideoCodec(
    const std::vector<MappedVideoCodec>& mapped_codecs,
    const std::vector<VideoCodec>& supported_codecs) {
  for (const MappedVideoCodec& mapped : mapped_codecs) {
    if (SupportedByUs(supported_codecs, mapped.codec)) return mapped;
  }
  return std::nullopt;
}

bool GetChangedSendParameters(const VideoSendParameters& params,
                              const AppliedVideoSendParameters& applied,
                              const std::vector<VideoCodec>& supported_codecs,
                              ChangedSendParameters* changed) {
  if (!ValidateParameters(params.codecs, params.extensions)) return false;
  std::optional<MappedVideoCodec> selected =
      SelectSendVideoCodec(MapCodecs(params.codecs), supported_codecs);
  if (!selected) {
    RTC_LOG(LS_ERROR) << "No video codecs supported.";
    return false;
  }
  if (!webrtc::field_trial::IsEnabled("WebRTC-FlexFEC-03")) {
    if (selected->flexfec_payload_type != -1) {
      RTC_LOG(LS_INFO) << "Remote supports flexfec-03, but we will not send since "
                       << "WebRTC-FlexFEC-03 field trial is not enabled.";
    }
    selected->flexfec_payload_type = -1;
  }
  if (!applied.send_codec || *applied.send_codec != *selected) changed->codec = selected;

  std::vector<webrtc::RtpExtension> extensions =
      FilterRtpExtensions(params.extensions, webrtc::RtpExtension::IsSupportedForVideo, true);
  if (!applied.send_rtp_extensions || *applied.send_rtp_extensions != extensions)
    changed->rtp_header_extensions = std::move(extensions);

  // Below -1 is no bandwidth at all: ignored; 0 means no limit.
  if (params.max_bandwidth_bps >= -1 &&
      params.max_bandwidth_bps != applied.send_params.max_bandwidth_bps)
    changed->max_bandwidth_bps = params.max_bandwidth_bps == 0 ? -1 : params.max_bandwidth_bps;
  if (params.conference_mode != applied.send_params.conference_mode)
    changed->conference_mode = params.conference_mode;
  if (params.rtcp.reduced_size != applied.send_params.rtcp.reduced_size) {
    changed->rtcp_mode =
        params.rtcp.reduced_size ? webrtc::RtcpMode::kReducedSize : webrtc::RtcpMode::kCompound;
  }
  return true;
}

bool GetChangedRecvParameters(const VideoRecvParameters& params,
                              const AppliedVideoRecvParameters& applied,
                              const std::vector<VideoCodec>& supported_codecs,
                              ChangedRecvParameters* changed) {
  if (!ValidateParameters(params.codecs, params.extensions)) return false;
  std::vector<MappedVideoCodec> mapped = MapCodecs(params.codecs);
  if (mapped.empty()) {
    RTC_LOG(LS_ERROR) << "SetRecvParameters called without any video codecs.";
    return false;
  }
  for (const MappedVideoCodec& codec : mapped) {
    if (!SupportedByUs(supported_codecs, codec.codec)) {
      RTC_LOG(LS_ERROR) << "SetRecvParameters called with unsupported video codec: "
                        << codec.codec.ToString();
      return false;
    }
  }
  const int flexfec_payload_type = mapped.front().flexfec_payload_type;
  if (NonFlexfecReceiveCodecsHaveChanged(applied.recv_codecs, mapped))
    changed->codec_settings = std::move(mapped);

  std::vector<webrtc::RtpExtension> extensions =
      FilterRtpExtensions(params.extensions, webrtc::RtpExtension::IsSupportedForVideo, false);
  if (extensions != applied.recv_rtp_extensions)
    changed->rtp_header_extensions = std::move(extensions);
  if (flexfec_payload_type != applied.recv_flexfec_payload_type)
    changed->flexfec_payload_type = flexfec_payload_type;
  return true;
}

bool NonFlexfecReceiveCodecsHaveChanged(std::vector<MappedVideoCodec> before,
                                        std::vector<MappedVideoCodec> after) {
  if (before.size() != after.size()) return true;
  auto by_payload_type_descending = [](const MappedVideoCodec& a, const MappedVideoCodec& b) {
    return a.codec.id > b.codec.id;
  };
  std::sort(before.begin(), before.end(), by_payload_type_descending);
  std::sort(after.begin(), after.end(), by_payload_type_descending);
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].codec != after[i].codec || !(before[i].ulpfec == after[i].ulpfec) ||
        before[i].rtx_payload_type != after[i].rtx_payload_type ||
        !(before[i].rsfec == after[i].rsfec))
      return true;
  }
  return false;
}

}  // namespace cricket
