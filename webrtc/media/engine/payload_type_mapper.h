#ifndef WEBRTC_MEDIA_ENGINE_PAYLOAD_TYPE_MAPPER_H_
#define WEBRTC_MEDIA_ENGINE_PAYLOAD_TYPE_MAPPER_H_

#include <map>
#include <optional>
#include <set>

#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/media/base/codec.h"

namespace cricket {

// Payload types for the audio formats of one codec list: static and
// system-wide assignments first, then the free dynamic numbers in order.
// One mapper never gives one payload type to two formats.
class PayloadTypeMapper {
 public:
  PayloadTypeMapper();
  PayloadTypeMapper(const PayloadTypeMapper&) = delete;
  PayloadTypeMapper& operator=(const PayloadTypeMapper&) = delete;

  // The format's payload type; none once the dynamic range is used up.
  std::optional<int> GetMappingFor(const webrtc::AudioSdpFormat& format);
  // The format as a codec under its payload type, bitrate 0.
  std::optional<AudioCodec> ToAudioCodec(const webrtc::AudioSdpFormat& format);

 private:
  // Clock rate, channels, name without case, then parameters.
  struct SdpFormatLess {
    bool operator()(const webrtc::AudioSdpFormat& a, const webrtc::AudioSdpFormat& b) const;
  };

  std::optional<int> AssignDynamic(const webrtc::AudioSdpFormat& format);

  int next_unused_payload_type_ = 96;
  const int max_payload_type_ = 127;
  std::set<int> used_payload_types_;
  std::map<webrtc::AudioSdpFormat, int, SdpFormatLess> mappings_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_PAYLOAD_TYPE_MAPPER_H_
