#ifndef TEST_NETWORK_SIM_SIMULATION_ACTOR_H_
#define TEST_NETWORK_SIM_SIMULATION_ACTOR_H_

#include <stdint.h>

namespace kiv_test {

// Something the simulation loop runs in time order: links, traffic sources,
// endpoints.
class SimulationActor {
 public:
  // The next time (us) the actor has work; -1 when it has none planned.
  virtual int64_t NextEventUs() const = 0;
  // Does all the work due at the clock's time.
  virtual void Process() = 0;

 protected:
  virtual ~SimulationActor() = default;
};

}  // namespace kiv_test

#endif  // TEST_NETWORK_SIM_SIMULATION_ACTOR_H_
