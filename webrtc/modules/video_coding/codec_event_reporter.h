#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_EVENT_REPORTER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_EVENT_REPORTER_H_

#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {

// A codec wrapper's life in its event histogram: one "init" sample (0) and
// at most one "error" sample (1) per object.
class CodecEventReporter {
 public:
  static constexpr int kInit = 0;
  static constexpr int kError = 1;
  static constexpr int kBoundary = 16;

  // `histogram` is a constant name.
  explicit CodecEventReporter(const char* histogram) : histogram_(histogram) {}

  void ReportInit() { Report(&has_reported_init_, kInit); }
  void ReportError() { Report(&has_reported_error_, kError); }

 private:
  void Report(bool* reported, int sample) {
    if (*reported) return;
    *reported = true;
    RTC_HISTOGRAM_ENUMERATION_SPARSE(histogram_, sample, kBoundary);
  }

  const char* const histogram_;
  bool has_reported_init_ = false;
  bool has_reported_error_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_EVENT_REPORTER_H_
