#include "test/network_sim/simulation_loop.h"

#include <algorithm>
#include <utility>

#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace kiv_test {

SimulationLoop::SimulationLoop(webrtc::SimulatedClock* clock) : clock_(clock) {}

void SimulationLoop::AddActor(SimulationActor* actor) { actors_.push_back(actor); }

void SimulationLoop::AddModule(webrtc::Module* module) {
  const int64_t now_us = clock_->TimeInMicroseconds();
  modules_.push_back({module, now_us + std::max<int64_t>(module->TimeUntilNextProcess(), 0) * 1000});
}

void SimulationLoop::AddPeriodic(int64_t period_ms, std::function<void()> task) {
  periodic_.push_back({period_ms * 1000, clock_->TimeInMicroseconds() + period_ms * 1000, std::move(task)});
}

int64_t SimulationLoop::NextEventUs() const {
  int64_t next = -1;
  auto take = [&next](int64_t candidate) {
    if (candidate >= 0 && (next < 0 || candidate < next)) next = candidate;
  };
  for (const SimulationActor* actor : actors_) take(actor->NextEventUs());
  for (const ModuleEntry& entry : modules_) take(entry.next_us);
  for (const PeriodicEntry& entry : periodic_) take(entry.next_us);
  return next;
}

void SimulationLoop::RunDue(int64_t now_us) {
  for (SimulationActor* actor : actors_) {
    const int64_t next = actor->NextEventUs();
    if (next >= 0 && next <= now_us) actor->Process();
  }
  for (ModuleEntry& entry : modules_) {
    if (entry.next_us > now_us) continue;
    entry.module->Process();
    // At least 1 ms on: a module that asks for 0 again waits for the next tick,
    // as a process thread's wake-up would make it.
    entry.next_us = now_us + std::max<int64_t>(entry.module->TimeUntilNextProcess(), 1) * 1000;
  }
  for (PeriodicEntry& entry : periodic_) {
    if (entry.next_us > now_us) continue;
    entry.task();
    entry.next_us += entry.period_us;
  }
}

void SimulationLoop::RunUntilMs(int64_t end_ms) {
  const int64_t end_us = end_ms * 1000;
  while (true) {
    const int64_t now_us = clock_->TimeInMicroseconds();
    RunDue(now_us);
    int64_t next = NextEventUs();
    // Work made due by what just ran (a packet sent on an idle link) runs at
    // the same time on the next pass.
    if (next >= 0 && next <= now_us) continue;
    if (next < 0 || next > end_us) next = end_us;
    if (next <= now_us) return;
    clock_->AdvanceTimeMicroseconds(next - now_us);
  }
}

}  // namespace kiv_test
