#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DELAY_PEAK_DETECTOR_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DELAY_PEAK_DETECTOR_H_

#include <stdint.h>

#include <list>
#include <memory>

#include "webrtc/modules/audio_coding/neteq/tick_timer.h"

namespace webrtc {

// Recognises recurring delay spikes: inter-arrival times clearly above the
// target, with the time between them. A peak condition holds after two
// recorded spikes while the last one is recent compared with the longest
// spike period.
class DelayPeakDetector {
 public:
  // `tick_timer` is borrowed and outlives the detector.
  explicit DelayPeakDetector(const TickTimer* tick_timer) : tick_timer_(tick_timer) {}
  DelayPeakDetector(const DelayPeakDetector&) = delete;
  DelayPeakDetector& operator=(const DelayPeakDetector&) = delete;
  virtual ~DelayPeakDetector() = default;

  // Forgets the spikes and the stopwatch (the threshold stays).
  virtual void Reset();
  // The spike threshold becomes 78 ms in whole packets.
  virtual void SetPacketAudioLength(int length_ms);
  virtual bool peak_found() { return peak_found_; }
  // Highest recorded spike in packets; -1 when none.
  virtual int MaxPeakHeight() const;
  // Longest recorded spike period in ms; 0 when none.
  virtual uint64_t MaxPeakPeriod() const;
  // Takes one inter-arrival time and the target (both in packets); returns
  // the new peak condition.
  virtual bool Update(int inter_arrival_time, int target_level);

 private:
  static constexpr uint64_t kMaxPeakPeriodMs = 10000;
  static constexpr size_t kMaxNumPeaks = 8;
  static constexpr size_t kMinPeaksToTrigger = 2;
  static constexpr int kPeakHeightMs = 78;

  struct Peak {
    uint64_t period_ms;
    int peak_height_packets;
  };

  bool CheckPeakConditions();

  std::list<Peak> peak_history_;
  bool peak_found_ = false;
  int peak_detection_threshold_ = 0;
  const TickTimer* const tick_timer_;
  std::unique_ptr<TickTimer::Stopwatch> peak_period_stopwatch_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DELAY_PEAK_DETECTOR_H_
