#ifndef WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_
#define WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_

#include <string>
#include <vector>

#include "webrtc/p2p/base/candidatepairinterface.h"
#include "webrtc/rtc_base/sigslot.h"

namespace cricket {

// What the statistics of one candidate pair hold for a channel's callers.
struct ConnectionInfo {
  bool best_connection = false;
  bool writable = false;
  bool receiving = false;
  size_t sent_total_bytes = 0;
  size_t recv_total_bytes = 0;
  int rtt = 0;
  Candidate local_candidate;
  Candidate remote_candidate;
};
using ConnectionInfos = std::vector<ConnectionInfo>;

// The ICE transport under a DTLS transport, as a channel uses it. The ICE
// transport itself is built with the ICE layer; channels only read its name
// and statistics and hear of its selected pair. Used on the network thread.
class IceTransportInternal : public sigslot::has_slots<> {
 public:
  IceTransportInternal(const IceTransportInternal&) = delete;
  IceTransportInternal& operator=(const IceTransportInternal&) = delete;
  ~IceTransportInternal() override = default;

  virtual const std::string& transport_name() const = 0;
  // Fills |infos| with one entry per candidate pair; false when it cannot.
  virtual bool GetStats(ConnectionInfos* infos) = 0;

  // (transport, selected pair or null, id of the last packet sent, ready to
  // send).
  sigslot::signal4<IceTransportInternal*, CandidatePairInterface*, int, bool>
      SignalSelectedCandidatePairChanged;

 protected:
  IceTransportInternal() = default;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_ICETRANSPORTINTERNAL_H_
