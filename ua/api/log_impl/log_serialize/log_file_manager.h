#ifndef UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_FILE_MANAGER_H_
#define UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_FILE_MANAGER_H_

#include <string>

// The log file manager: sorts out the logs an earlier run left under their
// open name "<time>.log" (a crash, or a session that ended before its id and
// credentials were known). A log whose session line names a session is
// zipped for upload and renamed "VideoConf_<base>_<session>.log"; one
// without is set aside as "<base>.nosession", never uploaded.

// Walks `directory` (ending with '/') once, leaving the current log
// `current_name` (without ".log"), session logs and the log component's own
// logs alone.
void FilterUploadLogAndRename(const std::string& directory, const std::string& current_name);
// The same on a detached thread of its own, unless `synchronous`.
void StartFilterUploadLog(const std::string& directory, const std::string& current_name,
                          bool synchronous);
// The session id of the log's session line within its first 1000 lines;
// empty when none names one or the file cannot be read.
std::string FindSessionIdInLog(const std::string& directory, const std::string& file_name);
// Renames the log "VideoConf_<base>_<session>.log"; whether that worked.
bool FindUnuploadLogAndRename(const std::string& directory, const std::string& file_name,
                              const std::string& base, const std::string& session_id);
// Renames the log "<base>.nosession"; whether that worked.
bool RenameCannotUploadLogToNosession(const std::string& directory,
                                      const std::string& file_name);

#endif  // UA_API_LOG_IMPL_LOG_SERIALIZE_LOG_FILE_MANAGER_H_
