#ifndef WEBRTC_API_MEDIATYPES_H_
#define WEBRTC_API_MEDIATYPES_H_

namespace cricket {

enum MediaType { MEDIA_TYPE_AUDIO, MEDIA_TYPE_VIDEO, MEDIA_TYPE_DATA };

}  // namespace cricket

#endif  // WEBRTC_API_MEDIATYPES_H_
