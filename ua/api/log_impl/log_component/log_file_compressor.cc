#include "ua/api/log_impl/log_component/log_file_compressor.h"

#include <errno.h>
#include <minizip/zip.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ua/api/log_impl/log_component/component_log.h"
#include "ua/api/log_impl/log_component/log_upload_names.h"

namespace {

constexpr int kQuiet = 0;
constexpr size_t kChunk = 16384;
constexpr int kLimitCheckEvery = 10;

bool Stat(const std::string& path, struct stat* info) {
  return stat(path.c_str(), info) == 0;
}

// An archive older than its source was left by an upload of the file while
// it still grew: reusing it would send the log without its tail.
bool Reusable(const std::string& zip_path, const std::string& source_path) {
  struct stat zip, source;
  if (!Stat(zip_path, &zip)) return false;
  if (!Stat(source_path, &source)) return true;
  return zip.st_mtim.tv_sec > source.st_mtim.tv_sec ||
         (zip.st_mtim.tv_sec == source.st_mtim.tv_sec &&
          zip.st_mtim.tv_nsec >= source.st_mtim.tv_nsec);
}

// Writes the source into the open entry; a failed read or write fails the
// run (it would otherwise yield a shorter archive that is still uploaded).
int PackChunks(FILE* source, zipFile zip, const std::string& source_path,
               const std::string& tmp_path, uint32_t limit,
               std::vector<char>* buffer) {
  uint64_t total = 0;
  for (int chunk = 1;; ++chunk) {
    size_t got = fread(buffer->data(), 1, kChunk, source);
    if (got > 0 && zipWriteInFileInZip(zip, buffer->data(),
                                       static_cast<unsigned>(got)) != ZIP_OK) {
      componentLog(kComponentLogTag, kComponentLogWritten,
                   "failed in writing file %s", source_path.c_str());
      return kCompressWriteFailed;
    }
    total += got;
    if (got < kChunk) {
      if (ferror(source)) {
        componentLog(kComponentLogTag, kComponentLogWritten,
                     "failed in reading file %s", source_path.c_str());
        return kCompressSourceUnreadable;
      }
      return kCompressOk;
    }
    if (limit != 0 && chunk % kLimitCheckEvery == 0 && total > limit) {
      struct stat archive;
      if (Stat(tmp_path, &archive) &&
          static_cast<uint64_t>(archive.st_size) > limit) {
        char text[96];
        int length =
            snprintf(text, sizeof(text),
                     "\nlog file size exceed limited max size %u bytes", limit);
        if (zipWriteInFileInZip(zip, text, length) != ZIP_OK) {
          componentLog(kComponentLogTag, kComponentLogWritten,
                       "failed in writing file %s", source_path.c_str());
          return kCompressWriteFailed;
        }
        return kCompressOk;
      }
    }
  }
}

}  // namespace

int compressLogFile(const std::string& source_path, const std::string& base,
                    std::string* zip_name, std::string* zip_path,
                    uint32_t size_limit) {
  return compressLogFileWith(source_path, base, zip_name, zip_path, size_limit,
                             nullptr);
}

int compressLogFileWith(const std::string& source_path, const std::string& base,
                        std::string* zip_name, std::string* zip_path,
                        uint32_t size_limit, zlib_filefunc_def_s* io) {
  std::string entry = base + ".log";
  *zip_name = base + ".zip";
  size_t slash = source_path.rfind('/');
  std::string dir =
      slash == std::string::npos ? "." : source_path.substr(0, slash);
  *zip_path = dir + "/" + *zip_name;
  std::string tmp_path = dir + "/" + base + ".tmp";
  if (Reusable(*zip_path, source_path)) return kCompressOk;

  remove(tmp_path.c_str());
  componentLog(kComponentLogTag, kQuiet,
               "begin compress file %s to zip file %s", source_path.c_str(),
               zip_name->c_str());
  auto start = std::chrono::steady_clock::now();
  zipFile zip = zipOpen2(tmp_path.c_str(), APPEND_STATUS_CREATE, nullptr, io);
  if (!zip) {
    componentLog(kComponentLogTag, kComponentLogWritten,
                 "failed to create file %s for compress", tmp_path.c_str());
    return kCompressNotCreatable;
  }
  zip_fileinfo info;
  memset(&info, 0, sizeof(info));
  if (zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0,
                          nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION) != ZIP_OK) {
    componentLog(kComponentLogTag, kComponentLogWritten,
                 "failed to opening file %s in zipfile", entry.c_str());
    zipClose(zip, nullptr);
    remove(tmp_path.c_str());
    return kCompressEntryFailed;
  }
  FILE* source = fopen(source_path.c_str(), "rb");
  if (!source) {
    componentLog(kComponentLogTag, kComponentLogWritten,
                 "failed to open file %s for read and compress",
                 source_path.c_str());
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    remove(tmp_path.c_str());
    return kCompressSourceUnreadable;
  }
  std::vector<char> buffer(kChunk);
  int result =
      PackChunks(source, zip, source_path, tmp_path, size_limit, &buffer);
  fclose(source);
  if (zipCloseFileInZip(zip) != ZIP_OK) {
    componentLog(kComponentLogTag, kComponentLogWritten,
                 "failed to closing file %s when compress complete",
                 entry.c_str());
    if (result == kCompressOk) result = kCompressWriteFailed;
  }
  if (zipClose(zip, nullptr) != ZIP_OK) {
    componentLog(kComponentLogTag, kComponentLogWritten,
                 "failed to close zipfile %s", tmp_path.c_str());
    if (result == kCompressOk) result = kCompressWriteFailed;
  }
  long long elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  componentLog(kComponentLogTag,
               result == kCompressOk ? kQuiet : kComponentLogWritten,
               "end compress file %s to zip, ret is %d, durationg %lld",
               source_path.c_str(), result, elapsed);
  if (result != kCompressOk) {
    // Nothing of a failed run may pass for an archive.
    remove(tmp_path.c_str());
    return result;
  }
  if (rename(tmp_path.c_str(), zip_path->c_str()) != 0) {
    componentLog(kComponentLogTag, kComponentLogWritten,
                 "rename tmp zip file to zip file failed, ret: %d, error:%s",
                 result, strerror(errno));
    *zip_path = tmp_path;
    return kCompressRenameFailed;
  }
  return kCompressOk;
}

int compressLogFileByName(const char* directory, const char* file_name,
                          const char* session_id, uint32_t size_limit) {
  if (!directory || !file_name) return kCompressArgumentMissing;
  const std::string path = std::string(directory) + "/" + file_name;
  std::string base = session_id ? session_id : "";
  std::string date;
  if (!session_id && !ParseLogFileName(path, &base, &date)) {
    componentLog(kComponentLogTag, 3, "can't parse session id, %s",
                 path.c_str());
    return kCompressNoArchive;
  }
  std::string zip_name, zip_path;
  const int ret = compressLogFile(path, base, &zip_name, &zip_path, size_limit);
  if (ret != kCompressOk || zip_path.empty()) {
    componentLog(kComponentLogTag, 3, "compress file %s failed, remove zip file: %s",
                 path.c_str(), zip_path.c_str());
    if (!zip_path.empty()) remove(zip_path.c_str());
    return kCompressNoArchive;
  }
  return kCompressOk;
}
