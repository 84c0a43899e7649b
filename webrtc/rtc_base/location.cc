/*
 * Supplies the default call-site record and formats records into a fixed buffer, where snprintf
 * cuts longer text.
 */
#include "webrtc/rtc_base/location.h"

#include <cstdio>

namespace rtc {

Location::Location() : function_name_("Unknown"), file_and_line_("Unknown") {}

std::string Location::ToString() const {
  char buffer[256];
  snprintf(buffer, sizeof(buffer), "%s@%s", function_name_, file_and_line_);
  return buffer;
}

}  // namespace rtc
