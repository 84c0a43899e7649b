/*
 * Builds and copies transport descriptions and derives ICE parameters from them. Construction from
 * parts, copy construction and copy assignment all clone the fingerprint through CopyFingerprint,
 * so each description owns its own.
 */
#include "webrtc/p2p/base/transportdescription.h"

#include <algorithm>

#include "webrtc/p2p/base/icetransportinternal.h"

namespace cricket {

const char ICE_OPTION_TRICKLE[] = "trickle";
const char ICE_OPTION_RENOMINATION[] = "renomination";

namespace {
// Null stays null, which keeps "no DTLS" intact across copies.
std::unique_ptr<rtc::SSLFingerprint> CopyFingerprint(
    const rtc::SSLFingerprint* from) {
  return from ? std::make_unique<rtc::SSLFingerprint>(*from) : nullptr;
}
}  // namespace

// The caller keeps ownership of |identity_fingerprint|; only a clone is stored.
TransportDescription::TransportDescription(
    const std::vector<std::string>& transport_options,
    const std::string& ice_ufrag, const std::string& ice_pwd,
    IceMode ice_mode, ConnectionRole connection_role,
    const rtc::SSLFingerprint* identity_fingerprint)
    : transport_options(transport_options),
      ice_ufrag(ice_ufrag),
      ice_pwd(ice_pwd),
      ice_mode(ice_mode),
      connection_role(connection_role),
      identity_fingerprint(CopyFingerprint(identity_fingerprint)) {}

// Written out because the unique_ptr member rules out an implicit copy. A new field must be added
// both here and in operator=, or copies silently lose it.
TransportDescription::TransportDescription(const TransportDescription& from)
    : transport_options(from.transport_options),
      ice_ufrag(from.ice_ufrag),
      ice_pwd(from.ice_pwd),
      ice_mode(from.ice_mode),
      connection_role(from.connection_role),
      identity_fingerprint(CopyFingerprint(from.identity_fingerprint.get())) {}

TransportDescription& TransportDescription::operator=(
    const TransportDescription& from) {
  if (this == &from) return *this;
  transport_options = from.transport_options;
  ice_ufrag = from.ice_ufrag;
  ice_pwd = from.ice_pwd;
  ice_mode = from.ice_mode;
  connection_role = from.connection_role;
  identity_fingerprint = CopyFingerprint(from.identity_fingerprint.get());
  return *this;
}

IceParameters TransportDescription::GetIceParameters() const {
  // Compares whole strings, so the option counts at any position but only in this exact spelling.
  bool renomination =
      std::find(transport_options.begin(), transport_options.end(),
                ICE_OPTION_RENOMINATION) != transport_options.end();
  return IceParameters(ice_ufrag, ice_pwd, renomination);
}

}  // namespace cricket
