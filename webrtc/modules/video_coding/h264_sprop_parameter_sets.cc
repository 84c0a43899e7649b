/*
 * Splits the value at its first comma and decodes the left part into the SPS and the right part
 * into the PPS, stopping at the first failure.
 */
#include "webrtc/modules/video_coding/h264_sprop_parameter_sets.h"

#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

bool DecodeStrict(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  return rtc::Base64::DecodeFromArray(text.data(), text.size(), rtc::Base64::DO_STRICT, out,
                                      nullptr);
}

}  // namespace

bool H264SpropParameterSets::DecodeSprop(const std::string& sprop) {
  RTC_LOG(LS_INFO) << "Parsing sprop \"" << sprop << "\"";
  const size_t separator_pos = sprop.find(',');
  if (separator_pos == 0 || separator_pos == std::string::npos ||
      separator_pos == sprop.size() - 1) {
    RTC_LOG(LS_WARNING) << "Invalid seperator position " << separator_pos << " *" << sprop << "*";
    return false;
  }
  // The getters hold a matching pair only after true: a failure here leaves pps_ as it was.
  if (!DecodeStrict(sprop.substr(0, separator_pos), &sps_)) {
    RTC_LOG(LS_WARNING) << "Failed to decode sprop/sps *" << sprop << "*";
    return false;
  }
  // A second comma stays in this part, and strict decoding refuses it.
  if (!DecodeStrict(sprop.substr(separator_pos + 1), &pps_)) {
    RTC_LOG(LS_WARNING) << "Failed to decode sprop/pps *" << sprop << "*";
    return false;
  }
  return true;
}

}  // namespace webrtc
