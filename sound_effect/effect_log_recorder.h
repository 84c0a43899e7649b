/*
 * Gathers log texts in one static list, because the callback is a plain function with no object to
 * reach. Construction empties the list and installs the callback; destruction only resets the
 * callback.
 */
#ifndef SOUND_EFFECT_EFFECT_LOG_RECORDER_H_
#define SOUND_EFFECT_EFFECT_LOG_RECORDER_H_

#include <string>
#include <vector>

#include "webrtc/common_audio/effect_log.h"

namespace webrtc {

// For tests: collects the effect log's texts while it lives (one at a time).
class EffectLogRecorder {
 public:
  EffectLogRecorder() {
    Lines().clear();
    EffectLogSetCallback(&Record);
  }
  ~EffectLogRecorder() { EffectLogResetCallback(); }
  EffectLogRecorder(const EffectLogRecorder&) = delete;
  EffectLogRecorder& operator=(const EffectLogRecorder&) = delete;

  const std::vector<std::string>& lines() const { return Lines(); }
  bool Contains(const std::string& text) const {
    // Matches a whole text, not a part of one, so a trailing newline or space counts.
    for (const std::string& line : Lines())
      if (line == text)
        return true;
    return false;
  }
  void Clear() { Lines().clear(); }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(const char* text, int length) { Lines().emplace_back(text, length); }
};

}  // namespace webrtc

#endif  // SOUND_EFFECT_EFFECT_LOG_RECORDER_H_
