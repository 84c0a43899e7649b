#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_LOG_UPLOAD_NAMES_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_LOG_UPLOAD_NAMES_H_

#include <stdint.h>

#include <string>
#include <vector>

// Names of the log and crash file upload: object keys, what a closed
// session log's name holds, and the local files around an upload.

// "client/<date>/<app>/<zip>", "client/unknown-app/<date>/<zip>" without an
// app id; crash files the same under "crash/".
std::string SessionLogKey(const std::string& app_id, const std::string& date,
                          const std::string& zip_name);
std::string CrashLogKey(const std::string& app_id, const std::string& date,
                        const std::string& zip_name);

// "VideoConf_<time>_<session>.log": the session id between the last '_' and
// the last '.', and the eight-digit date of the time token when it gives
// year, month and day (else empty). False without a session id.
bool ParseLogFileName(const std::string& path, std::string* session_id,
                      std::string* date);

// x.log -> x.upload.
std::string UploadedName(const std::string& path);

// Full paths of `directory`'s "<prefix>*.log" entries, newest first by the
// time in their names; every entry whose name holds ".tmp" is deleted.
std::vector<std::string> ListLogsToUpload(const std::string& directory,
                                          const std::string& prefix);
// Whether `directory` has an entry of exactly that name.
bool DirectoryHasEntry(const std::string& directory, const std::string& name);
// Byte size, 0 when the file cannot be opened.
int64_t FileSizeForUpload(const std::string& path);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_LOG_UPLOAD_NAMES_H_
