#ifndef UA_API_SERVER_PROBER_TURN_PROBER_LISTENER_H_
#define UA_API_SERVER_PROBER_TURN_PROBER_LISTENER_H_

#include <cstdint>
#include <string>

// One after-join measurement: the probe server as "ip:port" and the round
// trip in ms (0 when no answer matured).
struct TurnRttSample {
  std::string server;
  int32_t rtt_ms = 0;
};

// Who hears the prober; called on the prober thread.
class TurnProberListener {
 public:
  virtual ~TurnProberListener() = default;
  // Before a join: 0 (best) to 5, or 6 when nothing could be measured.
  virtual void OnLastmileQuality(int quality) = 0;
  // During a call, every 2000 ms.
  virtual void OnProbeRtt(const TurnRttSample& sample) = 0;
};

#endif  // UA_API_SERVER_PROBER_TURN_PROBER_LISTENER_H_
