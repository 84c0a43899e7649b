/*
 * Hands out a shared factory that logs a warning and returns no filter, whatever window is asked
 * for.
 */
#include "webrtc/modules/audio_coding/neteq/windowed_max_filter.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

class UnavailableWindowedMaxFilterFactory : public WindowedMaxFilterFactory {
 public:
  std::unique_ptr<WindowedMaxFilter> Create(int64_t window_ms, int64_t /*now_ms*/) override {
    RTC_LOG(LS_WARNING) << "WindowedMaxFilter: not available yet (window " << window_ms << " ms)";
    return nullptr;
  }
};

}  // namespace

// The factory is a function-local static, so callers must not delete it.
WindowedMaxFilterFactory* DefaultWindowedMaxFilterFactory() {
  static UnavailableWindowedMaxFilterFactory factory;
  return &factory;
}

}  // namespace webrtc
