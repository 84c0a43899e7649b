#ifndef TEST_SUPPORT_SCOPED_TEMP_DIR_H_
#define TEST_SUPPORT_SCOPED_TEMP_DIR_H_

#include <fstream>
#include <iterator>
#include <string>

#include "test/support/test_ca.h"

namespace kiv_test {

// A new temporary directory, removed with its contents when the object goes
// out of scope, so a failing test leaves nothing behind.
class ScopedTempDir {
 public:
  explicit ScopedTempDir(const std::string& prefix = "kiv_test_")
      : path_(MakeTempDir(prefix)) {}
  ~ScopedTempDir() { RemoveTree(path_); }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }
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
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SCOPED_TEMP_DIR_H_
