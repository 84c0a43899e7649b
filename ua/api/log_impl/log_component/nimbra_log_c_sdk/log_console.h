#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_CONSOLE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_CONSOLE_H_

#include <atomic>

// The log-producer client's console lines on standard output:
// "[LEVEL] [file:line] text", each followed by an empty line. A call site of
// level L writes only while the process-wide console level is at least L
// (4 at load: WARN, ERROR and FATAL).
enum log_client_level {
  LOG_CLIENT_FATAL = 2,
  LOG_CLIENT_ERROR = 3,
  LOG_CLIENT_WARN = 4,
  LOG_CLIENT_INFO = 5,
  LOG_CLIENT_DEBUG = 6,
};

extern std::atomic<int> log_client_console_level;

void set_log_client_console_level(int level);
// Writes one line; the caller has tested the level. At most 1019 bytes of
// prefix and text, trailing line feeds of the text made one.
void log_client_console_log(int level, const char* file, int line,
                            const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

#define LOG_CLIENT_LINE(level, ...)                                      \
  do {                                                                   \
    if (log_client_console_level >= (level))                             \
      log_client_console_log(level, __FILE__, __LINE__, __func__,        \
                             __VA_ARGS__);                               \
  } while (0)
#define aos_fatal_log(...) LOG_CLIENT_LINE(LOG_CLIENT_FATAL, __VA_ARGS__)
#define aos_error_log(...) LOG_CLIENT_LINE(LOG_CLIENT_ERROR, __VA_ARGS__)
#define aos_warn_log(...) LOG_CLIENT_LINE(LOG_CLIENT_WARN, __VA_ARGS__)
#define aos_info_log(...) LOG_CLIENT_LINE(LOG_CLIENT_INFO, __VA_ARGS__)
#define aos_debug_log(...) LOG_CLIENT_LINE(LOG_CLIENT_DEBUG, __VA_ARGS__)

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_CONSOLE_H_
