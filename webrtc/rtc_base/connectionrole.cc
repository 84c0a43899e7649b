/*
 * Converts between connection roles and their texts through one table, which both directions
 * share. The table order has to follow the enum order, because a role's position is its value
 * minus 1.
 */
#include "webrtc/rtc_base/connectionrole.h"

#include <strings.h>

namespace cricket {

const char CONNECTIONROLE_ACTIVE_STR[] = "active";
const char CONNECTIONROLE_PASSIVE_STR[] = "passive";
const char CONNECTIONROLE_ACTPASS_STR[] = "actpass";
const char CONNECTIONROLE_HOLDCONN_STR[] = "holdconn";

namespace {

// Indexed by role minus 1.
const char* const kRoleTexts[] = {
    CONNECTIONROLE_ACTIVE_STR, CONNECTIONROLE_PASSIVE_STR,
    CONNECTIONROLE_ACTPASS_STR, CONNECTIONROLE_HOLDCONN_STR};

}  // namespace

// Index 0 is "active" and the enum starts with NONE at 0, so a match at index i stands for role i
// + 1: "passive" at index 1 gives 2.
bool StringToConnectionRole(const std::string& role_str, ConnectionRole* role) {
  for (size_t i = 0; i < sizeof(kRoleTexts) / sizeof(kRoleTexts[0]); ++i) {
    if (strcasecmp(kRoleTexts[i], role_str.c_str()) == 0) {
      *role = static_cast<ConnectionRole>(i + 1);
      return true;
    }
  }
  return false;
}

// The range check comes before the lookup, as NONE (0) or a value above HOLDCONN (4) would index
// outside the four entries.
bool ConnectionRoleToString(const ConnectionRole& role, std::string* role_str) {
  if (role < CONNECTIONROLE_ACTIVE || role > CONNECTIONROLE_HOLDCONN)
    return false;
  *role_str = kRoleTexts[role - 1];
  return true;
}

}  // namespace cricket
