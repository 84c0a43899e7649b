#ifndef UA_API_LINUX_API_LINUX_ENGINE_LOGGED_TEXT_H_
#define UA_API_LINUX_API_LINUX_ENGINE_LOGGED_TEXT_H_

#include <cstddef>
#include <string>

// The part of an application's text (a request body, a path) that goes into a
// log line: at most kMaxLoggedTextBytes, then how many bytes were left out.
// Lines are written under the process-wide log lock; one of 16 MB (a channel
// id of that size) held it for seconds on a loaded machine, and with it every
// thread that logs, the IPC network thread and its heartbeat among them.
constexpr size_t kMaxLoggedTextBytes = 4096;

inline std::string LoggedText(const std::string& text) {
  if (text.size() <= kMaxLoggedTextBytes) return text;
  return text.substr(0, kMaxLoggedTextBytes) + "... (" +
         std::to_string(text.size() - kMaxLoggedTextBytes) + " more bytes)";
}

#endif  // UA_API_LINUX_API_LINUX_ENGINE_LOGGED_TEXT_H_
