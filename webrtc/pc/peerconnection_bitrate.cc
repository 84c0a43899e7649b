/*
 * Checks the optional bitrate limits one rule at a time and returns at the first broken one, so
 * the order of the checks decides which message the caller sees.
 */
#include "webrtc/pc/peerconnection_bitrate.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

RTCError Refuse(const char* message) {
  RTC_LOG(LS_ERROR) << message << " (" << RTCErrorType::INVALID_PARAMETER << ")";
  return RTCError(RTCErrorType::INVALID_PARAMETER, message);
}

}  // namespace

RTCError CheckBitrateParameters(const PeerConnectionInterface::BitrateParameters& bitrate) {
  const auto& min = bitrate.min_bitrate_bps;
  const auto& current = bitrate.current_bitrate_bps;
  const auto& max = bitrate.max_bitrate_bps;
  if (min && *min < 0)
    return Refuse("min_bitrate_bps <= 0");
  if (current && min && *current < *min)
    return Refuse("current_bitrate_bps < min_bitrate_bps");
  // Can only fire without a minimum, since a given one is at least 0 and not above current by now.
  if (current && *current < 0)
    return Refuse("curent_bitrate_bps < 0");
  if (max && current && *max < *current)
    return Refuse("max_bitrate_bps < current_bitrate_bps");
  if (max && min && *max < *min)
    return Refuse("max_bitrate_bps < min_bitrate_bps");
  // Reached with a negative maximum only when it is the sole limit given.
  if (max && *max < 0)
    return Refuse("max_bitrate_bps < 0");
  return RTCError::OK();
}

}  // namespace webrtc
