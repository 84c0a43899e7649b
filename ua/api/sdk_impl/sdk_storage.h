#ifndef UA_API_SDK_IMPL_SDK_STORAGE_H_
#define UA_API_SDK_IMPL_SDK_STORAGE_H_

#include <string>

// Key-value storage of the SDK core's configuration texts.
class SdkStorage {
 public:
  // The stored text of `key`, empty when there is none.
  virtual std::string Get(const std::string& key) = 0;
  // Stores `value` under `key`, replacing what was there.
  virtual void Set(const std::string& key, const std::string& value) = 0;
  virtual ~SdkStorage() = default;
};

#endif  // UA_API_SDK_IMPL_SDK_STORAGE_H_
