/*
 * Reads directory trees, single files and zip archives for tests that check what a program left on
 * disk. Failures to open or advance through a directory come back as error codes, not exceptions,
 * so a missing directory simply yields an empty result.
 */
#include "test/support/files_below.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

std::vector<FileText> FilesBelow(const std::string& root) {
  std::vector<FileText> files;
  std::error_code error;
  // An error while advancing ends the walk, and the files gathered until then are returned. Their
  // order is whatever the file system gives, so TextBelow's order is not fixed either.
  for (std::filesystem::recursive_directory_iterator entry(root, error), end;
       !error && entry != end; entry.increment(error)) {
    if (entry->is_regular_file()) {
      files.push_back({entry->path().string(), ScopedTempDir::ReadFile(entry->path())});
    }
  }
  return files;
}

std::string TextBelow(const std::string& root) {
  std::string text;
  for (const FileText& file : FilesBelow(root)) text += file.content;
  return text;
}

long FileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(dir, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  // Directory iteration has no set order; sorting lets a test compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string UnzippedText(const std::string& zip) {
  // The text lands beside the archive, "a.zip" giving "a.zip.unzipped", and stays there, so a
  // later NamesIn of that directory lists it too.
  const std::string out = zip + ".unzipped";
  const std::string command = "unzip -p '" + zip + "' > '" + out + "'";
  if (system(command.c_str()) != 0) return "<unzip failed>";
  return ScopedTempDir::ReadFile(out);
}

}  // namespace kiv_test
