#ifndef UA_PROVIDER_MODULES_TURN_SERVER_INFO_H_
#define UA_PROVIDER_MODULES_TURN_SERVER_INFO_H_

#include <string>
#include <vector>

// The TURN servers of a channel and their credential, shared (std::shared_ptr)
// by the signal client, the provider and the PC clients. A new allocation
// answer replaces the signal client's record; older holders keep theirs.
struct TurnServerInfo {
  std::vector<std::string> servers;  // in the order of the answer
  std::string username;
  std::string password;  // the join token: never logged
};

#endif  // UA_PROVIDER_MODULES_TURN_SERVER_INFO_H_
