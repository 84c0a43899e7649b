#ifndef UA_BASE_STS_INFO_H_
#define UA_BASE_STS_INFO_H_

#include <cstdint>
#include <string>

// Temporary credentials of the log service.
struct VeskStsInfo {
  std::string access_key_id;
  std::string access_key_secret;  // Secret.
  std::string security_token;     // Secret.
  std::string region_endpoint;
  std::string project;
  std::string log_store_stats;
  std::string log_store_debug;
  uint64_t expiration = 0;
};

// Temporary credentials of object storage.
struct BrixStsInfo {
  std::string access_key_id;
  std::string access_key_secret;  // Secret.
  std::string security_token;     // Secret.
  std::string region_endpoint;
  std::string bucket_name;
  uint64_t expiration = 0;
};

#endif  // UA_BASE_STS_INFO_H_
