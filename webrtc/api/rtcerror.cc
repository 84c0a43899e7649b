#include "webrtc/api/rtcerror.h"

namespace webrtc {

namespace {
const char* const kRTCErrorTypeNames[] = {
    "NONE",           "UNSUPPORTED_OPERATION", "UNSUPPORTED_PARAMETER",
    "INVALID_PARAMETER", "INVALID_RANGE",      "SYNTAX_ERROR",
    "INVALID_STATE",  "INVALID_MODIFICATION",  "NETWORK_ERROR",
    "RESOURCE_EXHAUSTED", "INTERNAL_ERROR",
};
}  // namespace

RTCError::RTCError(RTCError&& other)
    : type_(other.type_),
      static_message_(other.static_message_),
      owned_message_(std::move(other.owned_message_)),
      owns_message_(other.owns_message_) {
  other.owned_message_.clear();
}

RTCError& RTCError::operator=(RTCError&& other) {
  if (this == &other) return *this;
  type_ = other.type_;
  if (other.owns_message_) {
    owned_message_ = std::move(other.owned_message_);
    other.owned_message_.clear();
    owns_message_ = true;
  } else {
    owned_message_.clear();
    owned_message_.shrink_to_fit();
    static_message_ = other.static_message_;
    owns_message_ = false;
  }
  return *this;
}

std::ostream& operator<<(std::ostream& stream, RTCErrorType error) {
  return stream << kRTCErrorTypeNames[static_cast<int>(error)];
}

}  // namespace webrtc
