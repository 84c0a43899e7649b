#ifndef TEST_SUPPORT_SCOPED_TEMP_DIR_H_
#define TEST_SUPPORT_SCOPED_TEMP_DIR_H_

#include <fstream>
#include <iterator>
#include <string>

#include "test/support/test_ca.h"

namespace kiv_test {

// A new temporary directory, removed with its contents when the object goes
// out of scope (unless kept), so a failing test leaves nothing behind.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& prefix = "kiv_test_")
      : path_(MakeTempDir(prefix)) {}
  ~ScopedTempDir() {
    if (!kept_) RemoveTree(path_);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }
  // Leaves the directory and its contents in place when the object goes
  // (a failed run's logs, for whoever looks into the failure).
  void Keep() { kept_ = true; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Writes |bytes| to the file |name| in the directory; returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(File(name), std::ios::binary) << bytes;
    return File(name);
  }
  // The contents of the file |name| (empty when missing).
  std::string Read(const std::string& name) const { return ReadFile(File(name)); }
  // The contents of any file (empty when missing).
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }

 private:
  const std::string path_;
  bool kept_ = false;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SCOPED_TEMP_DIR_H_
