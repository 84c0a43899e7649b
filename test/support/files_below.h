#ifndef TEST_SUPPORT_FILES_BELOW_H_
#define TEST_SUPPORT_FILES_BELOW_H_

#include <string>
#include <vector>

namespace kiv_test {

// One file read whole.
struct FileText {
  std::string path;
  std::string content;
};

// Every regular file below `root`, at any depth, read whole (a log
// directory, say); empty when `root` does not exist.
std::vector<FileText> FilesBelow(const std::string& root);

// The contents of every regular file below `root`, one after the other.
std::string TextBelow(const std::string& root);

// The size of the file at `path` in bytes; -1 when there is none.
long FileSize(const std::string& path);

// The names in directory `dir` (none starting with '.'), sorted.
std::vector<std::string> NamesIn(const std::string& dir);

// The one entry of the zip archive at `zip`, as `unzip -p` prints it;
// "<unzip failed>" when it fails.
std::string UnzippedText(const std::string& zip);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_FILES_BELOW_H_
