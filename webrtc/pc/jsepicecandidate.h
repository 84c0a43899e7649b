#ifndef WEBRTC_PC_JSEPICECANDIDATE_H_
#define WEBRTC_PC_JSEPICECANDIDATE_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/jsep.h"
#include "webrtc/p2p/base/candidate.h"

namespace webrtc {

// One ICE candidate with the mid and m-line index of its media section.
class JsepIceCandidate : public IceCandidateInterface {
 public:
  JsepIceCandidate(const std::string& sdp_mid, int sdp_mline_index,
                   const cricket::Candidate& candidate)
      : sdp_mid_(sdp_mid),
        sdp_mline_index_(sdp_mline_index),
        candidate_(candidate) {}
  JsepIceCandidate(const JsepIceCandidate&) = delete;
  JsepIceCandidate& operator=(const JsepIceCandidate&) = delete;

  std::string sdp_mid() const override { return sdp_mid_; }
  int sdp_mline_index() const override { return sdp_mline_index_; }
  const cricket::Candidate& candidate() const override { return candidate_; }
  std::string server_url() const override { return candidate_.url(); }
  // The standalone candidate text; false when it is empty.
  bool ToString(std::string* out) const override;

 private:
  std::string sdp_mid_;
  int sdp_mline_index_;
  cricket::Candidate candidate_;
};

// The candidates of one media section, in the order they were added.
class JsepCandidateCollection : public IceCandidateCollection {
 public:
  JsepCandidateCollection() = default;
  JsepCandidateCollection(JsepCandidateCollection&&) = default;
  JsepCandidateCollection& operator=(JsepCandidateCollection&&) = default;

  size_t count() const override { return candidates_.size(); }
  bool HasCandidate(const IceCandidateInterface* candidate) const override;
  const IceCandidateInterface* at(size_t index) const override {
    return candidates_[index].get();
  }
  void add(std::unique_ptr<JsepIceCandidate> candidate) {
    candidates_.push_back(std::move(candidate));
  }
  // Removes the first member of the same component, protocol and address;
  // the number removed (0 or 1).
  size_t remove(const cricket::Candidate& candidate);

 private:
  std::vector<std::unique_ptr<JsepIceCandidate>> candidates_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_JSEPICECANDIDATE_H_
