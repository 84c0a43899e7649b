#ifndef TEST_NETWORK_SIM_SIMULATION_LOOP_H_
#define TEST_NETWORK_SIM_SIMULATION_LOOP_H_

#include <stdint.h>

#include <functional>
#include <vector>

#include "test/network_sim/simulation_actor.h"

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
  // Borrowed; outlives the loop.
  explicit SimulationLoop(webrtc::SimulatedClock* clock);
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

  webrtc::SimulatedClock* const clock_;
  std::vector<SimulationActor*> actors_;
  std::vector<ModuleEntry> modules_;
  std::vector<PeriodicEntry> periodic_;
};

}  // namespace kiv_test

#endif  // TEST_NETWORK_SIM_SIMULATION_LOOP_H_
