#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_RECORDS_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_RECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/nexo_agent/nexo_agent_bodies.h"

// Records the carrier reads from the engine library's requests and hands to
// the service-side engine. Plain values; the engine copies what it keeps.

// Authentication of one join ("auth" of the join body).
struct LinuxAuthInfo {
  std::string channel;
  std::string user_id;
  std::string user_name;
  std::string app_id;
  std::string nonce;  // secret: never logged
  std::string token;  // secret: never logged
  std::vector<std::string> gslb;
  uint64_t timestamp = 0;
  std::vector<std::string> agent;
};

// Join options ("config" of the join body): the one record both programs
// use, with its defaults.
using LinuxJoinConfig = AgentJoinConfig;

// What the local publication carries (publish body): the one record both
// programs use, with its defaults.
using LinuxPublishConfig = AgentPublishInfo;

// Placement of a video watermark ("options" of the add-watermark body).
struct LinuxWatermarkOptions {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float alpha = 1.0f;
  bool normalized = false;
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_ENGINE_RECORDS_H_
