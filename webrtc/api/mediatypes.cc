/*
 * Turns a media type into its name with a switch that has no default, so an unlisted value falls
 * through to the fatal check.
 */
#include "webrtc/api/mediatypes.h"

#include "webrtc/rtc_base/checks.h"

namespace cricket {

std::string MediaTypeToString(MediaType type) {
  switch (type) {
    case MEDIA_TYPE_AUDIO:
      return "audio";
    case MEDIA_TYPE_VIDEO:
      return "video";
    case MEDIA_TYPE_DATA:
      return "data";
  }
  RTC_CHECK(false) << "Unknown media type " << static_cast<int>(type);
  // Not reached, because the failed check aborts; it gives the function a return on its last path.
  return "";
}

}  // namespace cricket
