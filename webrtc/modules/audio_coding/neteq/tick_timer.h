#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TICK_TIMER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TICK_TIMER_H_

#include <stdint.h>

#include <limits>
#include <memory>

namespace webrtc {

// Counts NetEq's output blocks. Stopwatches and countdowns made from it
// measure elapsed blocks; they borrow the timer, which must outlive them.
class TickTimer {
 public:
  // Ticks since it was made; reads a borrowed timer.
  class Stopwatch {
   public:
    explicit Stopwatch(const TickTimer& ticktimer)
        : ticktimer_(ticktimer), starttick_(ticktimer.ticks()) {}
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

    uint64_t ElapsedTicks() const { return ticktimer_.ticks() - starttick_; }
    // Elapsed ticks in ms, saturating at the largest value.
    uint64_t ElapsedMs() const {
      const uint64_t elapsed_ticks = ElapsedTicks();
      const int ms_per_tick = ticktimer_.ms_per_tick();
      return elapsed_ticks < std::numeric_limits<uint64_t>::max() / ms_per_tick
                 ? elapsed_ticks * ms_per_tick
                 : std::numeric_limits<uint64_t>::max();
    }

   private:
    const TickTimer& ticktimer_;
    const uint64_t starttick_;
  };

  // Finished once the given number of ticks has passed.
  class Countdown {
   public:
    Countdown(const TickTimer& ticktimer, uint64_t ticks_to_count)
        : stopwatch_(ticktimer.GetNewStopwatch()), ticks_to_count_(ticks_to_count) {}
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    bool Finished() const { return stopwatch_->ElapsedTicks() >= ticks_to_count_; }

   private:
    const std::unique_ptr<Stopwatch> stopwatch_;
    const uint64_t ticks_to_count_;
  };

  // `ms_per_tick` must be positive; NetEq uses 10.
  explicit TickTimer(int ms_per_tick = 10);
  TickTimer(const TickTimer&) = delete;
  TickTimer& operator=(const TickTimer&) = delete;

  void Increment() { ++ticks_; }
  uint64_t ticks() const { return ticks_; }
  int ms_per_tick() const { return ms_per_tick_; }

  std::unique_ptr<Stopwatch> GetNewStopwatch() const {
    return std::make_unique<Stopwatch>(*this);
  }
  std::unique_ptr<Countdown> GetNewCountdown(uint64_t ticks_to_count) const {
    return std::make_unique<Countdown>(*this, ticks_to_count);
  }

 private:
  uint64_t ticks_ = 0;
  const int ms_per_tick_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TICK_TIMER_H_
