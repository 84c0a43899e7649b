#ifndef UA_PROVIDER_MODULES_RELAY_ALLOCATION_INFO_H_
#define UA_PROVIDER_MODULES_RELAY_ALLOCATION_INFO_H_

#include <stdint.h>

#include <string>

// The result of one relay (TURN) allocation of a PC client, as the SDK core
// records it in its statistics.
struct RelayAllocationInfo {
  int32_t result = 0;
  int64_t allocation_time = 0;
  std::string message;
  std::string address;
  std::string protocol;
  uint16_t transport_type = 0;
};

#endif  // UA_PROVIDER_MODULES_RELAY_ALLOCATION_INFO_H_
