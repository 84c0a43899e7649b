#ifndef WEBRTC_API_MEDIATYPES_H_
#define WEBRTC_API_MEDIATYPES_H_

#include <string>

namespace cricket {

enum MediaType { MEDIA_TYPE_AUDIO, MEDIA_TYPE_VIDEO, MEDIA_TYPE_DATA };

// "audio", "video" or "data"; any other value is a fatal error.
std::string MediaTypeToString(MediaType type);

}  // namespace cricket

#endif  // WEBRTC_API_MEDIATYPES_H_
