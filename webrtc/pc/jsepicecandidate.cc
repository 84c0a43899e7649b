/*
 * Writes a candidate as text and keeps one media section's candidate list free of repeats.
 * Sameness is judged in two ways: HasCandidate wants the same mid, the same index and an
 * equivalent candidate, while remove looks only at component, protocol and address and so can
 * match candidates that HasCandidate tells apart.
 */
#include "webrtc/pc/jsepicecandidate.h"

#include <algorithm>

#include "webrtc/pc/sdpcandidate.h"

namespace webrtc {

bool JsepIceCandidate::ToString(std::string* out) const {
  if (!out) return false;
  *out = CandidateToSdpText(candidate_);
  return !out->empty();
}

bool JsepCandidateCollection::HasCandidate(
    const IceCandidateInterface* candidate) const {
  return std::any_of(
      candidates_.begin(), candidates_.end(),
      [candidate](const std::unique_ptr<JsepIceCandidate>& member) {
        return member->sdp_mid() == candidate->sdp_mid() &&
               member->sdp_mline_index() == candidate->sdp_mline_index() &&
               member->candidate().IsEquivalent(candidate->candidate());
      });
}

size_t JsepCandidateCollection::remove(const cricket::Candidate& candidate) {
  auto it = std::find_if(
      candidates_.begin(), candidates_.end(),
      [&candidate](const std::unique_ptr<JsepIceCandidate>& member) {
        const cricket::Candidate& c = member->candidate();
        return c.component() == candidate.component() &&
               c.protocol() == candidate.protocol() &&
               c.address() == candidate.address();
      });
  if (it == candidates_.end()) return 0;
  // Later members move down one index, but their objects stay where they are because the vector
  // holds pointers.
  candidates_.erase(it);
  return 1;
}

}  // namespace webrtc
