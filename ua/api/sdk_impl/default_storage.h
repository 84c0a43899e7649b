#ifndef UA_API_SDK_IMPL_DEFAULT_STORAGE_H_
#define UA_API_SDK_IMPL_DEFAULT_STORAGE_H_

#include <string>

#include "ua/api/sdk_impl/sdk_storage.h"

// The storage directory under a log root: root + "/Kiv_RTC_INFO/", made (0755)
// when missing. Empty when the root is empty or the directory is neither
// writable nor makeable: never a path at "/" or relative to the working
// directory.
std::string GenerateStroageDir(const std::string& root_path);

// One file per key in the storage directory, holding the value's bytes.
// Writes are atomic (a 0600 temporary file in the same directory, then a
// rename), so a reader sees the old or the new value, never a mix. Keys are
// plain file names: one with a separator, "." or ".." is refused, so no key
// resolves outside the directory. Without a directory nothing is read or
// written.
class DefaultStorage : public SdkStorage {
 public:
  explicit DefaultStorage(const std::string& root_path);
  ~DefaultStorage() override;
  DefaultStorage(const DefaultStorage&) = delete;
  DefaultStorage& operator=(const DefaultStorage&) = delete;

  // The whole file; empty when missing, unreadable, not a regular file,
  // larger than kMaxValueBytes, changed while read, or holding NUL bytes
  // (stored texts are JSON), each logged.
  std::string Get(const std::string& key) override;
  void Set(const std::string& key, const std::string& value) override;

  // Empty when no directory could be made.
  const std::string& directory() const { return directory_; }

  static constexpr size_t kMaxValueBytes = 4 * 1024 * 1024;

 private:
  bool UsableKey(const std::string& key) const;

  const std::string directory_;
};

#endif  // UA_API_SDK_IMPL_DEFAULT_STORAGE_H_
