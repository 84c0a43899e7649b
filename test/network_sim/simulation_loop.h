#ifndef TEST_NETWORK_SIM_SIMULATION_LOOP_H_
#define TEST_NETWORK_SIM_SIMULATION_LOOP_H_

#include <stdint.h>

#include <functional>
#include <vector>

#include "test/network_sim/simulation_actor.h"

namespace rtc {
class FakeClock;
}  // namespace rtc
namespace webrtc {
class Module;
class SimulatedClock;
}  // namespace webrtc

namespace kiv_test {

// Runs a whole simulated call on one thread: moves the fake clock straight
// to the next time anything has work (an actor's event, a module's process
// time, a periodic task) and runs everything due then, in the order added.
// Nothing happens between events, so the same inputs give the same run.
class SimulationLoop {
 public:
  // Borrowed; they outlive the loop. `follower`, when given (the installed
  // rtc clock, for code that reads rtc::TimeMillis), is set to the clock's
  // time and moved with it.
  explicit SimulationLoop(webrtc::SimulatedClock* clock, rtc::FakeClock* follower = nullptr);
  SimulationLoop(const SimulationLoop&) = delete;
  SimulationLoop& operator=(const SimulationLoop&) = delete;

  // All borrowed; they outlive the loop.
  void AddActor(SimulationActor* actor);
  // Processed when its TimeUntilNextProcess has run out (as the process thread would).
  void AddModule(webrtc::Module* module);
  // Runs every `period_ms`, first at the current time plus `period_ms`.
  void AddPeriodic(int64_t period_ms, std::function<void()> task);

  // Runs until the clock reads `end_ms`; the events due then run too.
  void RunUntilMs(int64_t end_ms);

 private:
  struct ModuleEntry {
    webrtc::Module* module;
    int64_t next_us;
  };
  struct PeriodicEntry {
    int64_t period_us;
    int64_t next_us;
    std::function<void()> task;
  };

  void RunDue(int64_t now_us);
  int64_t NextEventUs() const;

  void Advance(int64_t delta_us);

  webrtc::SimulatedClock* const clock_;
  rtc::FakeClock* const follower_;
  std::vector<SimulationActor*> actors_;
  std::vector<ModuleEntry> modules_;
  std::vector<PeriodicEntry> periodic_;
};

}  // namespace kiv_test

#endif  // TEST_NETWORK_SIM_SIMULATION_LOOP_H_
