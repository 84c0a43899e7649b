#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCRIPTED_WINDOWED_MAX_FILTER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCRIPTED_WINDOWED_MAX_FILTER_H_

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "webrtc/modules/audio_coding/neteq/windowed_max_filter.h"

namespace webrtc {
namespace test {

// Stands in for loss protection's filter: the plain maximum of the samples
// of the last window, unless a test scripts the answer.
class ScriptedWindowedMaxFilter : public WindowedMaxFilter {
 public:
  explicit ScriptedWindowedMaxFilter(int64_t window_ms) : window_ms_(window_ms) {}
  void Update(int64_t value, int64_t time_ms) override {
    samples_.emplace_back(time_ms, value);
    while (!samples_.empty() && time_ms - samples_.front().first > window_ms_) samples_.pop_front();
  }
  int64_t GetBest() const override {
    if (scripted_best) return *scripted_best;
    int64_t best = 0;
    for (const auto& sample : samples_) best = std::max(best, sample.second);
    return best;
  }
  std::optional<int64_t> scripted_best;

 private:
  const int64_t window_ms_;
  std::deque<std::pair<int64_t, int64_t>> samples_;
};

class ScriptedWindowedMaxFilterFactory : public WindowedMaxFilterFactory {
 public:
  std::unique_ptr<WindowedMaxFilter> Create(int64_t window_ms, int64_t /*now_ms*/) override {
    auto filter = std::make_unique<ScriptedWindowedMaxFilter>(window_ms);
    made[window_ms] = filter.get();
    return filter;
  }
  // The filters made, by window; owned by their delay manager.
  std::map<int64_t, ScriptedWindowedMaxFilter*> made;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCRIPTED_WINDOWED_MAX_FILTER_H_
