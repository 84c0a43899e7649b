#ifndef WEBRTC_RTC_BASE_SDPLOGMASK_H_
#define WEBRTC_RTC_BASE_SDPLOGMASK_H_

#include <string>

namespace rtc {

// What stands for a secret value in a log line.
constexpr char kLogMask[] = "******";

// The log form of a text holding SDP, raw or inside JSON strings (line ends
// escaped as "\r\n"): the value of every ICE credential, fingerprint, SDES
// crypto, key ("k=") and candidate line, with or without "a=", becomes
// kLogMask; the attribute's name and everything else stay as they are. A
// value ends at its line's end, raw or escaped, or at its JSON string's
// closing quote. Every layer logs SDP only through this.
std::string MaskSdpForLog(const std::string& text);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SDPLOGMASK_H_
