#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_NTP_TIME_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_NTP_TIME_H_

#include <stdint.h>

namespace webrtc {

// Seconds since 1900-01-01 and a fraction of a second in units of 1/2^32 s,
// passed as one 64-bit value with the seconds in the high half.
class NtpTime {
 public:
  NtpTime() = default;
  explicit NtpTime(uint64_t value) : value_(value) {}
  NtpTime(uint32_t seconds, uint32_t fractions)
      : value_((static_cast<uint64_t>(seconds) << 32) | fractions) {}

  uint32_t seconds() const { return static_cast<uint32_t>(value_ >> 32); }
  uint32_t fractions() const { return static_cast<uint32_t>(value_); }
  // Seconds x 1000 plus the fraction in milliseconds, rounded half up.
  int64_t ToMs() const {
    return int64_t{seconds()} * 1000 + static_cast<int64_t>(fractions() / 4294967.296 + 0.5);
  }
  operator uint64_t() const { return value_; }

 private:
  uint64_t value_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_NTP_TIME_H_
