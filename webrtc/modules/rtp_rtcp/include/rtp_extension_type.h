#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_EXTENSION_TYPE_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_EXTENSION_TYPE_H_

namespace webrtc {

// The header extensions this system knows. The numbers are internal: on the
// wire an extension is a one-byte element whose id the stream's map assigns.
enum RTPExtensionType : int {
  kRtpExtensionNone = 0,
  kRtpExtensionTransmissionTimeOffset = 1,
  kRtpExtensionAudioLevel = 2,
  kRtpExtensionAbsoluteSendTime = 3,
  kRtpExtensionVideoRotation = 4,
  kRtpExtensionTransportSequenceNumber = 5,
  kRtpExtensionPlayoutDelay = 6,
  kRtpExtensionVideoContentType = 7,
  kRtpExtensionVideoTiming = 8,
  kRtpExtensionRtpStreamId = 9,
  kRtpExtensionRepairedRtpStreamId = 10,
  kRtpExtensionAudioRankingLevel = 11,
  kRtpExtensionPictureId = 12,
  kRtpExtensionMediaExtensionData = 13,
  kRtpExtensionNumberOfExtensions = 14,  // One past the last type.
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_EXTENSION_TYPE_H_
