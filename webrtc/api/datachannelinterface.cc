/*
 * Turns a data channel state into its text.
 */
#include "webrtc/api/datachannelinterface.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

const char* DataChannelInterface::DataStateString(DataState state) {
  switch (state) {
    case kConnecting:
      return "connecting";
    case kOpen:
      return "open";
    case kClosing:
      return "closing";
    case kClosed:
      return "closed";
  }
  // Reached only by a value outside the four states; the return just gives every path a result.
  RTC_CHECK(false) << "Unknown DataChannel state: " << static_cast<int>(state);
  return "";
}

}  // namespace webrtc
