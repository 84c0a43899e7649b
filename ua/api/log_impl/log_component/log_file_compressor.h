#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_LOG_FILE_COMPRESSOR_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_LOG_FILE_COMPRESSOR_H_

#include <stdint.h>

#include <string>

struct zlib_filefunc_def_s;

// Packs a log or crash file into "<base>.zip" beside it, one deflated entry
// "<base>.log", written as "<base>.tmp" and renamed when complete. A size
// limit (0: none) cuts the entry once both what was read and the archive on
// disk exceed it, checked every tenth 16,384-byte chunk.
constexpr int kCompressOk = 0;
constexpr int kCompressSourceUnreadable = 3;  // open or read failed
constexpr int kCompressWriteFailed = 4;       // writing or closing failed
constexpr int kCompressNotCreatable = 5;
constexpr int kCompressNoBuffer = 6;
constexpr int kCompressRenameFailed = 9;  // the ".tmp" path is handed back
constexpr int kCompressEntryFailed = 12;
// Only `compressLogFileByName`.
constexpr int kCompressArgumentMissing = 1;
constexpr int kCompressNoArchive = 11;  // no session id, or no archive

// An archive not older than its source is reused as it is. A failed run
// leaves neither the temporary archive nor a new archive.
int compressLogFile(const std::string& source_path, const std::string& base,
                    std::string* zip_name, std::string* zip_path,
                    uint32_t size_limit);
// The same through minizip's file functions `io` (tests fail its writes).
int compressLogFileWith(const std::string& source_path,
                        const std::string& base, std::string* zip_name,
                        std::string* zip_path, uint32_t size_limit,
                        zlib_filefunc_def_s* io);

// Packs directory/file_name with the session id (taken from the name as
// "..._<session>.log" when null) as base name, once; a failed run leaves no
// archive.
int compressLogFileByName(const char* directory, const char* file_name,
                          const char* session_id, uint32_t size_limit);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_LOG_FILE_COMPRESSOR_H_
