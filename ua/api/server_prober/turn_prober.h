#ifndef UA_API_SERVER_PROBER_TURN_PROBER_H_
#define UA_API_SERVER_PROBER_TURN_PROBER_H_

// The TURN server prober: measures round-trip times to the relay servers and
// reports a last-mile quality. The SDK core starts and stops it for the
// application's probe before a join; a call runs its own probe. The prober
// that measures comes with the server probing module; until then no SDK core
// has one.
class TurnProber {
 public:
  // The prober's two flags, read together under its lock.
  struct State {
    bool stopped = true;          // no probe runs
    bool is_before_join = false;  // the running probe was asked for before a join
  };

  virtual ~TurnProber() = default;

  // 0 once the probe is under way; -1 while one runs ("TurnProber: can't
  // reentry!") or, for a probe of a call, without session information.
  virtual int Start(bool is_before_join) = 0;
  // Stops any probe and clears is_before_join; 0, also when already stopped.
  virtual int Stop() = 0;
  virtual State ReadState() = 0;
};

#endif  // UA_API_SERVER_PROBER_TURN_PROBER_H_
