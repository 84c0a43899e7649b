/*
 * Keeps a session description together with one candidate collection per media section, matched by
 * index. Adding or removing a candidate first finds its section, then changes that section's
 * collection and recomputes the section's connection address, so the SDP text follows the
 * candidates. Initialize has to come first: without a description there are no sections, adding
 * fails and removing returns 0.
 */
#include "webrtc/pc/jsepsessiondescription.h"

#include "webrtc/pc/sdpcandidate.h"
#include "webrtc/pc/webrtcsdp.h"

namespace webrtc {

namespace {

constexpr int kRtpComponent = 1;

// The content's media description; null for any other description.
cricket::MediaContentDescription* MediaOf(cricket::SessionContent& content) {
  return dynamic_cast<cricket::MediaContentDescription*>(
      content.description.get());
}

}  // namespace

bool JsepSessionDescription::Initialize(
    std::unique_ptr<cricket::SessionDescription> description,
    const std::string& session_id, const std::string& session_version) {
  if (!description) return false;
  session_id_ = session_id;
  session_version_ = session_version;
  description_ = std::move(description);
  // Going from three sections to two drops the collection at index 2 and keeps those at 0 and 1,
  // by position and not by name; added sections start empty.
  candidate_collection_.resize(MediaSectionCount());
  return true;
}

bool JsepSessionDescription::AddCandidate(
    const IceCandidateInterface* candidate) {
  if (!candidate || candidate->sdp_mline_index() < 0) return false;
  size_t index = static_cast<size_t>(candidate->sdp_mline_index());
  // A mid wins over the index: with sections audio and video, mid "video" and index 0 select
  // section 1. An unknown mid fails instead of falling back to the index.
  if (description_ && !candidate->sdp_mid().empty()) {
    const auto& contents = description_->contents();
    size_t i = 0;
    while (i < contents.size() && contents[i].name != candidate->sdp_mid()) ++i;
    if (i == contents.size()) return false;
    index = i;
  }
  if (index >= MediaSectionCount()) return false;
  cricket::SessionContent& content = description_->contents()[index];
  const cricket::TransportInfo* transport =
      description_->GetTransportInfoByName(content.name);
  if (!transport) return false;

  // Credentials are filled in before the duplicate check because the stored members went through
  // the same step.
  cricket::Candidate updated = candidate->candidate();
  if (updated.username().empty())
    updated.set_username(transport->description.ice_ufrag);
  if (updated.password().empty())
    updated.set_password(transport->description.ice_pwd);

  // Carries the resolved index, not the caller's, so that HasCandidate compares equal values for
  // the same section.
  auto added = std::make_unique<JsepIceCandidate>(
      candidate->sdp_mid(), static_cast<int>(index), updated);
  // A content added after Initialize has no collection yet.
  if (index >= candidate_collection_.size())
    candidate_collection_.resize(index + 1);
  JsepCandidateCollection& collection = candidate_collection_[index];
  if (!collection.HasCandidate(added.get())) {
    collection.add(std::move(added));
    UpdateConnectionAddress(collection, MediaOf(content));
  }
  // A duplicate is a success too; it just leaves the collection and the address alone.
  return true;
}

// The section is found by transport name alone. A candidate that names no section is skipped and
// the rest are still handled.
size_t JsepSessionDescription::RemoveCandidates(
    const std::vector<cricket::Candidate>& candidates) {
  if (!description_) return 0;
  size_t removed = 0;
  const auto& contents = description_->contents();
  for (const cricket::Candidate& candidate : candidates) {
    size_t index = 0;
    while (index < contents.size() &&
           contents[index].name != candidate.transport_name())
      ++index;
    if (index == contents.size() || index >= candidate_collection_.size())
      continue;
    JsepCandidateCollection& collection = candidate_collection_[index];
    removed += collection.remove(candidate);
    UpdateConnectionAddress(collection,
                            MediaOf(description_->contents()[index]));
  }
  return removed;
}

size_t JsepSessionDescription::MediaSectionCount() const {
  return description_ ? description_->contents().size() : 0;
}

const IceCandidateCollection* JsepSessionDescription::CandidatesOf(
    size_t mediasection_index) const {
  if (mediasection_index >= candidate_collection_.size()) return nullptr;
  return &candidate_collection_[mediasection_index];
}

bool JsepSessionDescription::ToString(std::string* out) const {
  if (!out || !description_) return false;
  *out = WriteSdp(*this);
  return !out->empty();
}

// Chooses again from the whole collection, so after a removal the address falls back to what the
// remaining candidates offer.
void UpdateConnectionAddress(const JsepCandidateCollection& candidates,
                             cricket::MediaContentDescription* media_desc) {
  if (!media_desc) return;
  std::vector<cricket::Candidate> list;
  for (size_t i = 0; i < candidates.count(); ++i)
    list.push_back(candidates.at(i)->candidate());
  const DefaultDestination destination =
      PickDefaultDestination(list, kRtpComponent);
  media_desc->set_connection_address(
      rtc::SocketAddress(destination.ip, destination.port));
}

}  // namespace webrtc
