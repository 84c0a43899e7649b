#ifndef WEBRTC_P2P_BASE_CANDIDATEPAIRINTERFACE_H_
#define WEBRTC_P2P_BASE_CANDIDATEPAIRINTERFACE_H_

#include "webrtc/p2p/base/candidate.h"

namespace cricket {

// The pair of candidates an ICE transport selected for its packets.
class CandidatePairInterface {
 public:
  virtual ~CandidatePairInterface() = default;

  virtual const Candidate& local_candidate() const = 0;
  virtual const Candidate& remote_candidate() const = 0;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_CANDIDATEPAIRINTERFACE_H_
