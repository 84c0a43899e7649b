#ifndef WEBRTC_API_RTPPARAMETERS_H_
#define WEBRTC_API_RTPPARAMETERS_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "webrtc/api/mediatypes.h"

namespace webrtc {

// The RTP parameters of a sender or receiver: its codecs, header extensions
// and encodings. Plain records; copies copy every field.

enum class FecMechanism { RED, RED_AND_ULPFEC, FLEXFEC };

enum class RtcpFeedbackType { CCM, NACK, REMB, TRANSPORT_CC };

enum class RtcpFeedbackMessageType { GENERIC_NACK, PLI, FIR };

enum class DtxStatus { DISABLED, ENABLED };

enum class DegradationPreference {
  MAINTAIN_FRAMERATE,
  MAINTAIN_RESOLUTION,
  BALANCED,
};

struct RtcpFeedback {
  RtcpFeedbackType type = RtcpFeedbackType::CCM;
  std::optional<RtcpFeedbackMessageType> message_type;
};

struct RtpCodecParameters {
  std::string name;
  cricket::MediaType kind = cricket::MEDIA_TYPE_AUDIO;
  int payload_type = 0;
  std::optional<int> clock_rate;
  std::optional<int> num_channels;
  std::optional<int> max_ptime;
  std::optional<int> ptime;
  std::vector<RtcpFeedback> rtcp_feedback;
  std::unordered_map<std::string, std::string> parameters;
};

struct RtpHeaderExtensionParameters {
  std::string uri;
  int id = 0;
  bool encrypt = false;
};

struct RtpFecParameters {
  std::optional<uint32_t> ssrc;
  FecMechanism mechanism = FecMechanism::RED;
};

struct RtpRtxParameters {
  std::optional<uint32_t> ssrc;
};

// One encoding; a default value has every optional field unset.
struct RtpEncodingParameters {
  std::optional<uint32_t> ssrc;
  std::optional<int> codec_payload_type;
  std::optional<RtpFecParameters> fec;
  std::optional<RtpRtxParameters> rtx;
  std::optional<DtxStatus> dtx;
  std::optional<int> max_bitrate_bps;
  std::optional<int> max_framerate;
  std::optional<int> min_bitrate_bps;
  double scale_resolution_down_by = 1.0;
  double scale_framerate_down_by = 1.0;
  bool active = true;
  std::string rid;
  std::vector<std::string> dependency_rids;
};

// One RTP header extension binding of a session description.
struct RtpExtension {
  RtpExtension() = default;
  RtpExtension(const std::string& uri, int id) : uri(uri), id(id) {}
  RtpExtension(const std::string& uri, int id, bool encrypt)
      : uri(uri), id(id), encrypt(encrypt) {}

  bool operator==(const RtpExtension& rhs) const {
    return uri == rhs.uri && id == rhs.id && encrypt == rhs.encrypt;
  }

  // "{uri: <uri>, id: <id>[, encrypt]}".
  std::string ToString() const;

  // Whether the extension may be negotiated for audio, for video, or sent
  // encrypted (exact URI comparison).
  static bool IsSupportedForAudio(const std::string& uri);
  static bool IsSupportedForVideo(const std::string& uri);
  static bool IsEncryptableUri(const std::string& uri);

  // Header extension encryption (RFC 6904).
  static const char kEncryptHeaderExtensionsUri[];
  static const char kAudioLevelUri[];
  static const char kTimestampOffsetUri[];
  static const char kAbsSendTimeUri[];
  static const char kVideoRotationUri[];
  static const char kTransportSequenceNumberUri[];
  static const char kPlayoutDelayUri[];
  static const char kVideoContentTypeUri[];
  static const char kVideoTimingUri[];
  // The system's own extensions.
  static const char kAudioRankingLevelUri[];
  static const char kPictureIdUri[];
  static const char kMediaExtensionDataUri[];
  // RFC 8852 stream ids.
  static const char kRtpStreamIdUri[];
  static const char kRepairedRtpStreamIdUri[];

  static constexpr int kMediaExtensionDataDefaultId = 14;

  std::string uri;
  int id = 0;
  bool encrypt = false;
};

// The first extension with exactly |uri|, or null.
const RtpExtension* FindRtpExtensionByUri(
    const std::vector<RtpExtension>& extensions, const std::string& uri);

// Every encrypted binding, and a plain one only when no later binding has
// its URI and none kept already has it; in input order.
std::vector<RtpExtension> DropDuplicateRtpExtensions(
    const std::vector<RtpExtension>& extensions);

struct RtpParameters {
  std::string transaction_id;
  std::string mid;
  std::vector<RtpCodecParameters> codecs;
  std::vector<RtpHeaderExtensionParameters> header_extensions;
  std::vector<RtpEncodingParameters> encodings;
  DegradationPreference degradation_preference =
      DegradationPreference::BALANCED;
};

}  // namespace webrtc

#endif  // WEBRTC_API_RTPPARAMETERS_H_
