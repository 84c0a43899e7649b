#ifndef UA_API_LINUX_API_LINUX_ENGINE_SEND_TURNS_H_
#define UA_API_LINUX_API_LINUX_ENGINE_SEND_TURNS_H_

#include <condition_variable>
#include <cstdint>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Turns handed out in the order they are taken; a holder acts once every
// earlier turn has ended. A command whose place follows the engine's state
// (a join, a leave, a watermark slot) takes its turn under the engine mutex
// and is sent after that mutex is released, so the service sees such
// commands in the order the state changed, while no lock is held across the
// send.
class SendTurns {
 public:
  class Turn {
   public:
    Turn(Turn&& other) noexcept : turns_(other.turns_), number_(other.number_) {
      other.turns_ = nullptr;
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    // Ends the turn (waiting for it first if it was never waited for), so
    // that a turn given up still lets the later ones run.
    ~Turn();
    // Returns once every earlier turn has ended.
    void Wait();

   private:
    friend class SendTurns;
    Turn(SendTurns* turns, uint64_t number) : turns_(turns), number_(number) {}
    SendTurns* turns_;
    uint64_t number_;
  };

  Turn Take();

 private:
  void WaitFor(uint64_t number);
  void End(uint64_t number);

  rtc::Mutex mutex_;
  std::condition_variable_any turn_ended_;
  uint64_t next_ RTC_GUARDED_BY(mutex_) = 0;
  uint64_t current_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_SEND_TURNS_H_
