#ifndef WEBRTC_RTC_BASE_CONNECTIONROLE_H_
#define WEBRTC_RTC_BASE_CONNECTIONROLE_H_

#include <string>

namespace cricket {

// The DTLS connection role of a session description (the setup attribute).
enum ConnectionRole {
  CONNECTIONROLE_NONE = 0,
  CONNECTIONROLE_ACTIVE,
  CONNECTIONROLE_PASSIVE,
  CONNECTIONROLE_ACTPASS,
  CONNECTIONROLE_HOLDCONN,
};

extern const char CONNECTIONROLE_ACTIVE_STR[];
extern const char CONNECTIONROLE_PASSIVE_STR[];
extern const char CONNECTIONROLE_ACTPASS_STR[];
extern const char CONNECTIONROLE_HOLDCONN_STR[];

// Maps a text, letter case ignored, to its role; false (the role untouched)
// for any other text.
bool StringToConnectionRole(const std::string& role_str, ConnectionRole* role);
// The text of roles active to holdconn; false (the text untouched) for any
// other role, none included.
bool ConnectionRoleToString(const ConnectionRole& role, std::string* role_str);

}  // namespace cricket

#endif  // WEBRTC_RTC_BASE_CONNECTIONROLE_H_
