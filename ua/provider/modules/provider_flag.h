#ifndef UA_PROVIDER_MODULES_PROVIDER_FLAG_H_
#define UA_PROVIDER_MODULES_PROVIDER_FLAG_H_

// The process-wide flag that tells work on other threads whether a media
// provider exists, and the mutex that guards it.

void SetProviderFlag(bool exists);

// Holds the flag's mutex for its scope.
class ProviderFlagLock {
 public:
  ProviderFlagLock();
  ~ProviderFlagLock();
  ProviderFlagLock(const ProviderFlagLock&) = delete;
  ProviderFlagLock& operator=(const ProviderFlagLock&) = delete;

  bool flag() const;
};

#endif  // UA_PROVIDER_MODULES_PROVIDER_FLAG_H_
