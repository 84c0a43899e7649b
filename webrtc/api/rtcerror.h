#ifndef WEBRTC_API_RTCERROR_H_
#define WEBRTC_API_RTCERROR_H_

#include <ostream>
#include <string>

namespace webrtc {

enum class RTCErrorType {
  NONE,
  UNSUPPORTED_OPERATION,
  UNSUPPORTED_PARAMETER,
  INVALID_PARAMETER,
  INVALID_RANGE,
  SYNTAX_ERROR,
  INVALID_STATE,
  INVALID_MODIFICATION,
  NETWORK_ERROR,
  RESOURCE_EXHAUSTED,
  INTERNAL_ERROR,
};

// The result of a configuration step: an error type and a message. The
// default value, of type NONE, is success. Movable, not copyable.
class RTCError {
 public:
  RTCError() = default;
  // |message| is kept by pointer: it must outlive the error.
  RTCError(RTCErrorType type, const char* message)
      : type_(type), static_message_(message) {}
  RTCError(RTCErrorType type, std::string&& message)
      : type_(type), owned_message_(std::move(message)), owns_message_(true) {}
  RTCError(const RTCError&) = delete;
  RTCError& operator=(const RTCError&) = delete;
  RTCError(RTCError&& other);
  RTCError& operator=(RTCError&& other);

  static RTCError OK() { return RTCError(); }

  RTCErrorType type() const { return type_; }
  // Keeps the message.
  void set_type(RTCErrorType type) { type_ = type; }
  const char* message() const {
    return owns_message_ ? owned_message_.c_str() : static_message_;
  }
  bool ok() const { return type_ == RTCErrorType::NONE; }

 private:
  RTCErrorType type_ = RTCErrorType::NONE;
  const char* static_message_ = "";
  std::string owned_message_;
  bool owns_message_ = false;
};

// Writes the type's name ("INVALID_STATE").
std::ostream& operator<<(std::ostream& stream, RTCErrorType error);

}  // namespace webrtc

#endif  // WEBRTC_API_RTCERROR_H_
