/*
 * Settles which error correction a video send stream uses when several are configured at once.
 * ConfigureSendStreamProtection copies the payload types, then clears the losers in a fixed order,
 * keeping local flags in step with the result, and derives use_fec from what is left.
 * FlexfecSenderUsable is a separate check on the RTP configuration that returns at the first
 * condition not met.
 */
#include "webrtc/video/send_stream_protection.h"

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

SendStreamProtection ConfigureSendStreamProtection(const SendStreamProtectionConfig& config) {
  SendStreamProtection result;
  result.red_payload_type = config.red_payload_type;
  result.ulpfec_payload_type = config.ulpfec_payload_type;
  result.rsfec_payload_type = config.rsfec_payload_type;
  result.flexfec = config.flexfec_sender;
  const bool nack = config.nack_history_ms > 0;
  // The H5 flag masks these local flags but not the copied payload types: 96, 97 and 98 stay in
  // the result while none of them counts towards use_fec.
  bool red = config.red_payload_type >= 0 && !config.h5_compatible;
  bool ulpfec = config.ulpfec_payload_type >= 0 && !config.h5_compatible;
  const bool rsfec = config.rsfec_payload_type >= 0 && !config.h5_compatible;

  // FlexFEC wins over RED and ULPFEC. Clearing both here also keeps the RED check further down
  // from logging a second reason for ULPFEC.
  if (result.flexfec && red) {
    result.red_payload_type = -1;
    red = false;
    RTC_LOG(LS_INFO) << "Both FlexFEC and RED are configured. Disabling RED.";
  }
  if (result.flexfec && ulpfec) {
    result.ulpfec_payload_type = -1;
    ulpfec = false;
    RTC_LOG(LS_INFO) << "Both FlexFEC and ULPFEC are configured. Disabling ULPFEC.";
  }
  const std::optional<VideoCodecType> codec_type = VideoCodecTypeFromName(config.payload_name);
  // A name with no known codec type compares unequal to both, so it counts as having no picture
  // ID.
  const bool has_picture_id = codec_type == kVideoCodecVP8 || codec_type == kVideoCodecVP9;
  // Drops ULPFEC alone; RED keeps its payload type.
  if (nack && ulpfec && !has_picture_id) {
    result.ulpfec_payload_type = -1;
    ulpfec = false;
    RTC_LOG(LS_WARNING) << "Transmitting payload type without picture ID using NACK+ULPFEC is a waste of "
                           "bandwidth since ULPFEC packets also have to be retransmitted. Disabling ULPFEC.";
  }
  if (ulpfec) {
    // Reads `red` as the steps above left it, so this has to follow them.
    if (!red) {
      result.ulpfec_payload_type = -1;
      ulpfec = false;
      RTC_LOG(LS_WARNING) << "ULPFEC is enabled but RED is disabled. Disabling ULPFEC.";
    } else {
      RTC_LOG(LS_INFO) << "ULPFEC is enabled";
    }
  }
  // Comes last and overrides FlexFEC, but a RED type that FlexFEC has already cleared stays at -1.
  if (rsfec) {
    // The line says FlexFEC goes too, and so it does: a FlexFEC stream beside
    // RS-FEC would protect the same packets twice.
    result.ulpfec_payload_type = -1;
    ulpfec = false;
    result.flexfec = false;
    RTC_LOG(LS_WARNING) << "RSFEC is enabled. Disabling ULPFEC & FLEXFEC";
  }
  // Uses the final flags, not the payload types, which can still be set under the H5 flag.
  result.use_fec = result.flexfec || ulpfec || rsfec;
  result.use_nack = nack;
  return result;
}

bool FlexfecSenderUsable(const VideoSendStreamConfig::Rtp& rtp) {
  const VideoSendStreamConfig::Flexfec& flexfec = rtp.flexfec;
  // FlexFEC was not asked for, so there is nothing to warn about.
  if (flexfec.payload_type < 0) return false;
  if (flexfec.ssrc == 0) {
    RTC_LOG(LS_WARNING) << "FlexFEC is enabled, but no FlexFEC SSRC given. Therefore disabling FlexFEC.";
    return false;
  }
  if (flexfec.protected_media_ssrcs.empty()) {
    RTC_LOG(LS_WARNING)
        << "FlexFEC is enabled, but no protected media SSRC given. Therefore disabling FlexFEC.";
    return false;
  }
  // Tested before the size of the protected list, so two media SSRCs with two protected ones get
  // the simulcast warning.
  if (rtp.ssrcs.size() > 1) {
    RTC_LOG(LS_WARNING) << "Both FlexFEC and simulcast are enabled. This combination is however not "
                           "supported by our current FlexFEC implementation. Therefore disabling FlexFEC.";
    return false;
  }
  if (flexfec.protected_media_ssrcs.size() > 1) {
    RTC_LOG(LS_WARNING) << "The supplied FlexfecConfig contained multiple protected media streams, but our "
                           "implementation currently only supports protecting a single media stream. To "
                           "avoid confusion, disabling FlexFEC completely.";
    return false;
  }
  return true;
}

}  // namespace webrtc
