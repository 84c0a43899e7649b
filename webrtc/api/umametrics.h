#ifndef WEBRTC_API_UMAMETRICS_H_
#define WEBRTC_API_UMAMETRICS_H_

namespace webrtc {

// Enumerated counters a metrics observer counts.
enum PeerConnectionEnumCounterType {
  kEnumCounterIceRegathering = 10,
  kEnumCounterIceRestart = 11,
};

// The peer connection layer's metrics observer, as the ICE transport uses it.
class MetricsObserverInterface {
 public:
  // Counts |counter| of the enumerated counter |type| (values below
  // |counter_max|).
  virtual void IncrementEnumCounter(PeerConnectionEnumCounterType type, int counter,
                                    int counter_max) = 0;

 protected:
  virtual ~MetricsObserverInterface() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_UMAMETRICS_H_
