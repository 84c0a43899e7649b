#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_WINDOWED_MAX_FILTER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_WINDOWED_MAX_FILTER_H_

#include <stdint.h>

#include <memory>

namespace webrtc {

// The maximum of the values of the last window of time, kept by loss
// protection's three-best-samples filter. NetEq's delay manager holds two.
class WindowedMaxFilter {
 public:
  virtual ~WindowedMaxFilter() = default;
  // Takes a sample at `time_ms`.
  virtual void Update(int64_t value, int64_t time_ms) = 0;
  // The best value of the window; 0 before any sample.
  virtual int64_t GetBest() const = 0;
};

// Makes a filter over `window_ms` starting at `now_ms`.
class WindowedMaxFilterFactory {
 public:
  virtual ~WindowedMaxFilterFactory() = default;
  virtual std::unique_ptr<WindowedMaxFilter> Create(int64_t window_ms, int64_t now_ms) = 0;
};

// The production factory. Loss protection's filter is not part of this build
// yet: it answers null after logging "WindowedMaxFilter: not available yet",
// and a delay manager without filters keeps its windowed maximum at 0.
WindowedMaxFilterFactory* DefaultWindowedMaxFilterFactory();

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_WINDOWED_MAX_FILTER_H_
