/*
 * Defines the URIs of the RTP header extensions and the checks and list helpers that work on them.
 * The three predicates compare a URI with fixed subsets of the constants and keep no state. The
 * two list functions read the caller's vector without changing it: one returns a pointer into it,
 * the other a filtered copy.
 */
#include "webrtc/api/rtpparameters.h"

#include <algorithm>
#include <sstream>

// The host of the system's own extension URIs; one value for every peer.
#define KIV_EXTENSION_URI_HOST "http://www.webrtc.org"

namespace webrtc {

const char RtpExtension::kEncryptHeaderExtensionsUri[] =
    "urn:ietf:params:rtp-hdrext:encrypt";
const char RtpExtension::kAudioLevelUri[] =
    "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
const char RtpExtension::kTimestampOffsetUri[] =
    "urn:ietf:params:rtp-hdrext:toffset";
const char RtpExtension::kAbsSendTimeUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
const char RtpExtension::kVideoRotationUri[] = "urn:3gpp:video-orientation";
const char RtpExtension::kTransportSequenceNumberUri[] =
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
const char RtpExtension::kPlayoutDelayUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/playout-delay";
const char RtpExtension::kVideoContentTypeUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/video-content-type";
const char RtpExtension::kVideoTimingUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/video-timing";
// Adjacent string literals are joined at compile time, so the host macro has to stay a plain
// literal and the path has to bring its own leading slash.
const char RtpExtension::kAudioRankingLevelUri[] =
    KIV_EXTENSION_URI_HOST "/experiments/rtp-hdrext/audio_ranking_level_id";
const char RtpExtension::kPictureIdUri[] =
    KIV_EXTENSION_URI_HOST "/experiments/rtp-hdrext/picture_id";
const char RtpExtension::kMediaExtensionDataUri[] =
    KIV_EXTENSION_URI_HOST "/experiments/rtp-hdrext/media_extension_data";
const char RtpExtension::kRtpStreamIdUri[] = "urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id";
const char RtpExtension::kRepairedRtpStreamIdUri[] =
    "urn:ietf:params:rtp-hdrext:sdes:repaired-rtp-stream-id";

std::string RtpExtension::ToString() const {
  std::ostringstream os;
  os << "{uri: " << uri << ", id: " << id;
  if (encrypt) os << ", encrypt";
  os << "}";
  return os.str();
}

// Comparing a std::string with a char array compares text, not addresses. The transport sequence
// number is the one URI accepted both here and for video.
bool RtpExtension::IsSupportedForAudio(const std::string& uri) {
  return uri == kAudioLevelUri || uri == kTransportSequenceNumberUri ||
         uri == kAudioRankingLevelUri;
}

bool RtpExtension::IsSupportedForVideo(const std::string& uri) {
  return uri == kTimestampOffsetUri || uri == kAbsSendTimeUri ||
         uri == kVideoRotationUri || uri == kTransportSequenceNumberUri ||
         uri == kPlayoutDelayUri || uri == kVideoContentTypeUri ||
         uri == kVideoTimingUri || uri == kPictureIdUri ||
         uri == kMediaExtensionDataUri;
}

// Accepts whatever the two support checks accept, except kVideoTimingUri. The lists are separate,
// so a URI added to a support check stays unencryptable until it is added here too.
bool RtpExtension::IsEncryptableUri(const std::string& uri) {
  return uri == kAudioLevelUri || uri == kTimestampOffsetUri ||
         uri == kAbsSendTimeUri || uri == kVideoRotationUri ||
         uri == kTransportSequenceNumberUri || uri == kPlayoutDelayUri ||
         uri == kVideoContentTypeUri || uri == kAudioRankingLevelUri ||
         uri == kPictureIdUri || uri == kMediaExtensionDataUri;
}

// The result points into |extensions|, so it is valid only while that vector lives and is not
// reallocated. The encrypt flag is not looked at: plain and encrypted bindings match alike.
const RtpExtension* FindRtpExtensionByUri(
    const std::vector<RtpExtension>& extensions, const std::string& uri) {
  for (const RtpExtension& extension : extensions) {
    if (extension.uri == uri) return &extension;
  }
  return nullptr;
}

std::vector<RtpExtension> DropDuplicateRtpExtensions(
    const std::vector<RtpExtension>& extensions) {
  std::vector<RtpExtension> result;
  for (size_t i = 0; i < extensions.size(); ++i) {
    const RtpExtension& extension = extensions[i];
    // Encrypted bindings skip the duplicate test, so two of them with one URI both stay.
    if (!extension.encrypt) {
      auto same_uri = [&extension](const RtpExtension& other) {
        return other.uri == extension.uri;
      };
      // The search of the later input makes the last plain binding win. The search of |result| can
      // only hit an encrypted binding, as a plain one is kept only when its URI does not come
      // again: with an encrypted id 3 followed by a plain id 1 of the same URI, id 1 is dropped.
      if (std::any_of(extensions.begin() + i + 1, extensions.end(),
                      same_uri) ||
          std::any_of(result.begin(), result.end(), same_uri))
        continue;
    }
    result.push_back(extension);
  }
  return result;
}

}  // namespace webrtc
