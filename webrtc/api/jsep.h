#ifndef WEBRTC_API_JSEP_H_
#define WEBRTC_API_JSEP_H_

#include <stddef.h>

#include <string>
#include <vector>

#include "webrtc/rtc_base/refcount.h"

// The interfaces only name the ICE transport's records; the API stays below
// the transport's module.
namespace cricket {
class Candidate;
class SessionDescription;
}  // namespace cricket

namespace webrtc {

// Why an SDP text could not be read: the failing line and the reason.
struct SdpParseError {
  std::string line;
  std::string description;
};

// One ICE candidate with the media section it belongs to.
class IceCandidateInterface {
 public:
  virtual ~IceCandidateInterface() = default;
  // The content name (mid) of its media section; may be empty.
  virtual std::string sdp_mid() const = 0;
  virtual int sdp_mline_index() const = 0;
  virtual const cricket::Candidate& candidate() const = 0;
  virtual std::string server_url() const = 0;
  // The standalone candidate text; false when there is none.
  virtual bool ToString(std::string* out) const = 0;
};

// The candidates of one media section.
class IceCandidateCollection {
 public:
  virtual ~IceCandidateCollection() = default;
  virtual size_t count() const = 0;
  // Whether a member has the same mid, m-line index and an equivalent
  // candidate.
  virtual bool HasCandidate(const IceCandidateInterface* candidate) const = 0;
  virtual const IceCandidateInterface* at(size_t index) const = 0;
};

// An offer, provisional answer or answer with its candidates.
class SessionDescriptionInterface {
 public:
  static const char kOffer[];
  static const char kPrAnswer[];
  static const char kAnswer[];

  virtual ~SessionDescriptionInterface() = default;
  virtual cricket::SessionDescription* description() = 0;
  virtual const cricket::SessionDescription* description() const = 0;
  virtual std::string session_id() const = 0;
  virtual std::string session_version() const = 0;
  virtual std::string type() const = 0;
  // Whether the candidate belongs to a media section; a duplicate is kept
  // once.
  virtual bool AddCandidate(const IceCandidateInterface* candidate) = 0;
  // The number of candidates removed.
  virtual size_t RemoveCandidates(
      const std::vector<cricket::Candidate>& candidates) = 0;
  virtual size_t MediaSectionCount() const = 0;
  // Null past the last media section.
  virtual const IceCandidateCollection* CandidatesOf(
      size_t mediasection_index) const = 0;
  // The SDP text; false when none was written.
  virtual bool ToString(std::string* out) const = 0;
};

// Told the outcome of CreateOffer or CreateAnswer, always after the call
// returned.
class CreateSessionDescriptionObserver : public rtc::RefCountInterface {
 public:
  // Ownership of |desc| passes to the observer.
  virtual void OnSuccess(SessionDescriptionInterface* desc) = 0;
  virtual void OnFailure(const std::string& error) = 0;

 protected:
  ~CreateSessionDescriptionObserver() override = default;
};

// Told the outcome of SetLocalDescription or SetRemoteDescription, always
// after the call returned.
class SetSessionDescriptionObserver : public rtc::RefCountInterface {
 public:
  virtual void OnSuccess() = 0;
  virtual void OnFailure(const std::string& error) = 0;

 protected:
  ~SetSessionDescriptionObserver() override = default;
};

}  // namespace webrtc

#endif  // WEBRTC_API_JSEP_H_
