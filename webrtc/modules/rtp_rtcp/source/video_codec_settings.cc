/*
 * Translates between codec types and their names through one table searched in both directions,
 * and gives codec settings their zeroed starting state. A type or name missing from the table
 * yields nullopt.
 */
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"

#include <string.h>
#include <strings.h>

namespace webrtc {
namespace {

struct CodecName {
  VideoCodecType type;
  const char* name;
};

// The named types, in the order names are matched.
constexpr CodecName kCodecNames[] = {
    {kVideoCodecVP8, "VP8"},         {kVideoCodecVP9, "VP9"},   {kVideoCodecH264, "H264"},
    {kVideoCodecI420, "I420"},       {kVideoCodecRED, "RED"},   {kVideoCodecULPFEC, "ULPFEC"},
    {kVideoCodecGeneric, "Generic"}, {kVideoCodecRSFEC, "RSFEC"},
};

}  // namespace

std::optional<const char*> VideoCodecTypeName(VideoCodecType type) {
  for (const CodecName& codec : kCodecNames) {
    if (codec.type == type) return codec.name;
  }
  return std::nullopt;
}

std::optional<VideoCodecType> VideoCodecTypeFromName(const std::string& name) {
  for (const CodecName& codec : kCodecNames) {
    // Case is ignored, so "vp8" finds VP8, but the whole name must match.
    if (strcasecmp(name.c_str(), codec.name) == 0) return codec.type;
  }
  return std::nullopt;
}

VideoCodecSettings::VideoCodecSettings() {
  // Clears padding as well as members, so every member must be of a kind that plain zero bytes can
  // represent. The codec type has to be set afterwards or it would be wiped.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  codec_type = kVideoCodecUnknown;
}

}  // namespace webrtc
