#ifndef WEBRTC_PC_JSEPSESSIONDESCRIPTION_H_
#define WEBRTC_PC_JSEPSESSIONDESCRIPTION_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/jsep.h"
#include "webrtc/p2p/base/sessiondescription.h"
#include "webrtc/pc/jsepicecandidate.h"
#include "webrtc/pc/mediacontentdescription.h"

namespace webrtc {

// A session description as the peer connection handles it: the description
// with its SDP type, session id and version and the candidates of each
// media section.
class JsepSessionDescription : public SessionDescriptionInterface {
 public:
  explicit JsepSessionDescription(const std::string& type) : type_(type) {}
  JsepSessionDescription(const JsepSessionDescription&) = delete;
  JsepSessionDescription& operator=(const JsepSessionDescription&) = delete;

  // Takes |description| over; false, nothing changed, without one. A
  // repeated call keeps the candidates of the sections that remain.
  bool Initialize(std::unique_ptr<cricket::SessionDescription> description,
                  const std::string& session_id,
                  const std::string& session_version);

  cricket::SessionDescription* description() override {
    return description_.get();
  }
  const cricket::SessionDescription* description() const override {
    return description_.get();
  }
  std::string session_id() const override { return session_id_; }
  std::string session_version() const override { return session_version_; }
  std::string type() const override { return type_; }
  bool AddCandidate(const IceCandidateInterface* candidate) override;
  size_t RemoveCandidates(
      const std::vector<cricket::Candidate>& candidates) override;
  size_t MediaSectionCount() const override;
  const IceCandidateCollection* CandidatesOf(
      size_t mediasection_index) const override;
  // The SDP text; false without a description.
  bool ToString(std::string* out) const override;

 private:
  std::unique_ptr<cricket::SessionDescription> description_;
  std::string session_id_;
  std::string session_version_;
  std::string type_;
  std::vector<JsepCandidateCollection> candidate_collection_;
};

// Sets the media section's default destination from its RTP candidates:
// relay over server reflexive over host, IPv4 kept once chosen, udp only.
void UpdateConnectionAddress(const JsepCandidateCollection& candidates,
                             cricket::MediaContentDescription* media_desc);

}  // namespace webrtc

#endif  // WEBRTC_PC_JSEPSESSIONDESCRIPTION_H_
