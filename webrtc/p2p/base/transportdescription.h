#ifndef WEBRTC_P2P_BASE_TRANSPORTDESCRIPTION_H_
#define WEBRTC_P2P_BASE_TRANSPORTDESCRIPTION_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/rtc_base/connectionrole.h"
#include "webrtc/rtc_base/sslfingerprint.h"

namespace cricket {

// ICE options the system announces.
extern const char ICE_OPTION_TRICKLE[];
extern const char ICE_OPTION_RENOMINATION[];

enum IceMode {
  ICEMODE_FULL = 0,
  ICEMODE_LITE = 1,
};

struct IceParameters;

// How the transport description of one content is made for an offer or
// answer.
struct TransportOptions {
  // New ICE credentials even when a current description exists.
  bool ice_restart = false;
  // An answer takes the passive DTLS role instead of the active one.
  bool prefer_passive_role = false;
  // Announce the ICE option "renomination".
  bool enable_ice_renomination = false;
};

// The ICE and DTLS parameters of one content. Copies are deep: a copy owns
// its own fingerprint.
struct TransportDescription {
  TransportDescription() = default;
  TransportDescription(const std::vector<std::string>& transport_options,
                       const std::string& ice_ufrag,
                       const std::string& ice_pwd, IceMode ice_mode,
                       ConnectionRole connection_role,
                       const rtc::SSLFingerprint* identity_fingerprint);
  TransportDescription(const TransportDescription& from);
  TransportDescription& operator=(const TransportDescription& from);
  TransportDescription(TransportDescription&&) = default;
  TransportDescription& operator=(TransportDescription&&) = default;

  // The credentials, renomination when the options announce it.
  IceParameters GetIceParameters() const;

  std::vector<std::string> transport_options;
  std::string ice_ufrag;
  std::string ice_pwd;
  IceMode ice_mode = ICEMODE_FULL;
  ConnectionRole connection_role = CONNECTIONROLE_NONE;
  // None when the side does not use DTLS.
  std::unique_ptr<rtc::SSLFingerprint> identity_fingerprint;
};

// The transport description of the content |content_name|.
struct TransportInfo {
  TransportInfo() = default;
  TransportInfo(const std::string& content_name,
                const TransportDescription& description)
      : content_name(content_name), description(description) {}

  std::string content_name;
  TransportDescription description;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TRANSPORTDESCRIPTION_H_
