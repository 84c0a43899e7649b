#ifndef UA_PROVIDER_MODULES_JOIN_CONFIG_H_
#define UA_PROVIDER_MODULES_JOIN_CONFIG_H_

#include <stdint.h>

#include <string>

// The join settings that the SDK core hands to MediaProviderImpl::JoinChannel;
// the signal client copies them member by member into the session's join.
struct JoinConfig {
  bool simulcast = false;          // sent as "DownlinkStreamMerge"
  bool conf_flag = false;          // "SubSuperStreamEnable"
  std::string display_name;        // "&display-name="
  bool singlestream = false;       // "1v1TccForwardEnable"
  bool bwe_status_report = false;  // "EnableBWEStatusReport"
  int32_t channel_profile = 0;     // "channelprofile"
  int32_t client_role = 0;         // "clientrole"
  bool adapt_nack_rs = false;      // "EnableVideoNackFECV1"
};

#endif  // UA_PROVIDER_MODULES_JOIN_CONFIG_H_
