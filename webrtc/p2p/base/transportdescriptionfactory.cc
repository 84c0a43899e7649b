/*
 * Builds local offer and answer descriptions in two steps: CreateCommon fills in credentials and
 * options, then SetSecurityInfo adds the fingerprint and role if DTLS applies. A failure in the
 * second step discards the whole description, so callers get a complete one or null.
 */
#include "webrtc/p2p/base/transportdescriptionfactory.h"

#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/sslfingerprint.h"

namespace cricket {
namespace {

// ICE demands at least 4 characters for the fragment and 22 for the password, so neither length
// may drop below that.
constexpr size_t kIceUfragLength = 4;
constexpr size_t kIcePwdLength = 24;

// The credentials and options that offers and answers share.
std::unique_ptr<TransportDescription> CreateCommon(
    const TransportOptions& options, const TransportDescription* current) {
  auto description = std::make_unique<TransportDescription>();
  // Fragment and password are replaced or kept together, never one alone. Kept values are copied
  // unchecked, even when empty.
  if (!current || options.ice_restart) {
    description->ice_ufrag = rtc::CreateRandomString(kIceUfragLength);
    description->ice_pwd = rtc::CreateRandomString(kIcePwdLength);
  } else {
    description->ice_ufrag = current->ice_ufrag;
    description->ice_pwd = current->ice_pwd;
  }
  description->transport_options.push_back(ICE_OPTION_TRICKLE);
  if (options.enable_ice_renomination)
    description->transport_options.push_back(ICE_OPTION_RENOMINATION);
  return description;
}

}  // namespace

std::unique_ptr<TransportDescription> TransportDescriptionFactory::CreateOffer(
    const TransportOptions& options,
    const TransportDescription* current_description) const {
  auto description = CreateCommon(options, current_description);
  if (secure_ != SEC_DISABLED &&
      !SetSecurityInfo(description.get(), CONNECTIONROLE_ACTPASS))
    return nullptr;
  return description;
}

std::unique_ptr<TransportDescription> TransportDescriptionFactory::CreateAnswer(
    const TransportDescription* offer, const TransportOptions& options,
    bool require_transport_attributes,
    const TransportDescription* current_description) const {
  if (!offer) {
    RTC_LOG(LS_WARNING) << "Failed to create TransportDescription answer "
                           "because offer is NULL";
    return nullptr;
  }
  auto description = CreateCommon(options, current_description);
  // The offer's fingerprint decides whether DTLS is answered at all. Without one the answer is
  // plain, with role NONE, even under SEC_REQUIRED, unless |require_transport_attributes| is set
  // too.
  if (offer->identity_fingerprint) {
    if (secure_ != SEC_DISABLED &&
        !SetSecurityInfo(description.get(), options.prefer_passive_role
                                                ? CONNECTIONROLE_PASSIVE
                                                : CONNECTIONROLE_ACTIVE))
      return nullptr;
  } else if (require_transport_attributes && secure_ == SEC_REQUIRED) {
    RTC_LOG(LS_WARNING) << "Failed to create TransportDescription answer "
                           "because of incompatible security settings";
    return nullptr;
  }
  return description;
}

bool TransportDescriptionFactory::SetSecurityInfo(
    TransportDescription* description, ConnectionRole role) const {
  if (!certificate_) {
    RTC_LOG(LS_ERROR) << "Cannot create identity digest with no certificate";
    return false;
  }
  // Logs the missing digest algorithm or fingerprint itself.
  description->identity_fingerprint =
      rtc::SSLFingerprint::CreateFromCertificate(certificate_.get());
  // The role is stored only after the fingerprint exists, so a failure never leaves a role without
  // one.
  if (!description->identity_fingerprint) return false;
  description->connection_role = role;
  return true;
}

}  // namespace cricket
