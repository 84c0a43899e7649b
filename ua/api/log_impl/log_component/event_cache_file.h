#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_EVENT_CACHE_FILE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_EVENT_CACHE_FILE_H_

#include <stddef.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

// The lines of an event cache file, each one cached event whose fields are
// joined by "--||--". The file is read as untrusted text: a line longer than
// kMaxEventCacheLineBytes is passed over whole, so that a file without line
// ends never holds more than one bounded line in memory.
constexpr size_t kMaxEventCacheLineBytes = 64 * 1024;

// The fields of one line: the texts between the separators, empty ones
// included (a line without separator is one field).
std::vector<std::string> SplitEventCacheLine(const std::string& line);

// Reads `file` line by line to its end and gives each line's fields to
// `on_line`; `stop`, asked before each line, ends the reading early. True
// when the end of the file was reached, false when `stop` held or a read
// failed.
bool ReadEventCacheLines(FILE* file, const std::function<bool()>& stop,
                         const std::function<void(const std::vector<std::string>&)>& on_line);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_EVENT_CACHE_FILE_H_
