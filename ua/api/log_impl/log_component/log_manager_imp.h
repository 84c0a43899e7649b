#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_LOG_MANAGER_IMP_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_LOG_MANAGER_IMP_H_

#include <stdint.h>

#include <string>

// One log producer user of the log component: its target, identities and
// credentials, and the logs handed to it. Owned by the log component; the
// user hands it back with Release and does not touch it afterwards.
class LogManagerImp {
 public:
  virtual ~LogManagerImp() = default;
  virtual void SetProjectLogstore(const std::string& project, const std::string& logstore) = 0;
  virtual void SetAppId(const std::string& app_id) = 0;
  // Every later log carries the session id under "sessionId" while it is not empty.
  virtual void SetSessionId(const std::string& session_id) = 0;
  // Server time minus local time in seconds, for the producer's clock.
  virtual void SetNtpTimeOffset(int32_t offset_seconds) = 0;
  virtual void ResetAccessToken(const std::string& key_id, const std::string& key_secret,
                                const std::string& security_token) = 0;
  // Adds one log of the first count pairs: 0 when accepted, -1 while the
  // component shuts down, 1 for missing arrays or no pair, 2 when no
  // producer can be made, else the producer's result.
  virtual int AddLog(const char* const* keys, const char* const* values, int count,
                     bool flush_now) = 0;
  virtual void Release() = 0;
};

// The process-wide log component.
class LogUtilImp {
 public:
  // A new manager for the endpoint URL; none while the component shuts down.
  // The log producer is not built yet: gives none and says so once.
  static LogManagerImp* CreateLogManager(const std::string& key_id, const std::string& key_secret,
                                         const std::string& security_token,
                                         const std::string& endpoint_url);
};

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_LOG_MANAGER_IMP_H_
