#ifndef WEBRTC_API_UMAMETRICS_H_
#define WEBRTC_API_UMAMETRICS_H_

namespace webrtc {

// Enumerated counters a metrics observer counts.
enum PeerConnectionEnumCounterType {
  kEnumCounterAddressFamily = 0,
  // Candidate pair types of the best connection, by its protocol.
  kEnumCounterIceCandidatePairTypeUdp = 1,
  kEnumCounterIceCandidatePairTypeTcp = 2,
  // Negotiated SRTP and SSL suites, per transport.
  kEnumCounterAudioSrtpCipher = 3,
  kEnumCounterAudioSslCipher = 4,
  kEnumCounterVideoSrtpCipher = 5,
  kEnumCounterVideoSslCipher = 6,
  kEnumCounterDataSrtpCipher = 7,
  kEnumCounterDataSslCipher = 8,
  kEnumCounterDtlsHandshakeError = 9,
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
  // Counts |counter| of |type|, whose values are sparse and unbounded.
  virtual void IncrementSparseEnumCounter(PeerConnectionEnumCounterType type,
                                          int counter) = 0;

 protected:
  virtual ~MetricsObserverInterface() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_UMAMETRICS_H_
