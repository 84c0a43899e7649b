#ifndef CODEC_DECODER_TEST_TRACE_H_
#define CODEC_DECODER_TEST_TRACE_H_

// A codec trace that keeps every line it delivers, for the decoder's tests:
// "Warning:text" (the level word and the text after the instance prefix).

#include <string.h>

#include <string>
#include <vector>

#include "codec/common/trace.h"

namespace wels_test {

class CapturedTrace {
 public:
  CapturedTrace() {
    trace_.SetTraceCallback(&CapturedTrace::Keep);
    trace_.SetTraceCallbackContext(this);
    trace_.SetTraceLevel(wels::WELS_LOG_DETAIL);
    lines_.clear();
  }
  CapturedTrace(const CapturedTrace&) = delete;
  CapturedTrace& operator=(const CapturedTrace&) = delete;

  wels::SLogContext* log() { return trace_.log_context(); }
  wels::WelsTrace* trace() { return &trace_; }
  std::vector<std::string>& lines() { return lines_; }
  std::string Last() const { return lines_.empty() ? "" : lines_.back(); }
  bool Has(const std::string& line) const {
    for (const std::string& l : lines_) {
      if (l == line) return true;
    }
    return false;
  }

 private:
  static void Keep(void* context, int /*level*/, const char* text) {
    if (context == nullptr) return;  // the version line of the installation
    const char* body = strstr(text, ", ");
    static_cast<CapturedTrace*>(context)->lines_.push_back(body != nullptr ? body + 2 : text);
  }

  wels::WelsTrace trace_;
  std::vector<std::string> lines_;
};

}  // namespace wels_test

#endif  // CODEC_DECODER_TEST_TRACE_H_
