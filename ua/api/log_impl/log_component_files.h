#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_FILES_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_FILES_H_

#include <stdio.h>
#include <time.h>

#include <string>
#include <vector>

// Small file and text helpers of the log component and the log upload:
// time and date names, percent-encoding, directory listing, and the
// component's data directory with its cache and its own log file. The data
// directory is built on an empty base, so it is empty and everything on it
// (component log file, expired-log removal, cache recovery) does nothing.

// Local time of now, "%Y-%m-%d-%H-%M-%S" and three digits of milliseconds.
std::string MakeLogTimeName();
// The same of the local time `seconds` and `millis` milliseconds.
std::string MakeLogTimeNameAt(time_t seconds, int millis);
// "%Y%m%d" of the local date of now + offset + 28800 seconds.
std::string MakeUploadDate(int offset_seconds);
std::string MakeUploadDateAt(time_t now, int offset_seconds);
// Letters, digits and "-._~" kept, a blank "%20", any other byte "%XX".
std::string UrlEncode(const std::string& text);
// The text between the first and last '_' of the path's file name; empty
// without a '/' or with fewer than two '_'.
std::string TimeTextOfLogName(const std::string& path);
bool EndsWith(const std::string& text, const std::string& suffix);
// Regular files and directories of `directory` beginning with `prefix` and,
// for a non-empty suffix, whose extension (from the last '.') is `suffix`;
// in listing order, empty when it cannot be opened.
std::vector<std::string> ListDirEntries(const std::string& directory,
                                        const std::string& prefix,
                                        const std::string& suffix);

// Base + "Kiv_RTC_Data/", created when missing; empty for the empty base.
std::string GetDataDir();
// Data directory + "cache/", created when missing; empty without one.
std::string GetCacheDir();
// For "LogComponent_<time>...": whether that local time is 14 days old.
bool IsExpiredComponentLog(const std::string& name);
void RemoveExpiredComponentLogs();
// Renames "Event_cache_*.tmp" in the cache directory to the name without
// ".tmp".
void RecoverEventCacheFiles();
// Opens the component log file once ("a+"); false without a data directory.
bool OpenComponentLogFile();
// The open component log file, or null.
FILE* ComponentLogFile();

// The log component's exit flag, set once when the process ends.
bool LogComponentExiting();
void SetLogComponentExiting();

// Tests give the data directory a base; the system never does.
void SetLogComponentDataBaseForTesting(const std::string& base);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_FILES_H_
