#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_LOG_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_LOG_H_

// The object-storage client's own log: a process-wide level (8 at start,
// everything) and an optional output callback; without one, lines are
// formatted and dropped.
enum brx_log_level {
  BRX_LOG_OFF = 1,
  BRX_LOG_FATAL = 2,
  BRX_LOG_ERROR = 3,
  BRX_LOG_WARN = 4,
  BRX_LOG_INFO = 5,
  BRX_LOG_DEBUG = 6,
  BRX_LOG_TRACE = 7,
  BRX_LOG_ALL = 8,
};

using brx_log_output_fn = void (*)(const char* tag, const char* line);

void brx_log_set_level(int level);
int brx_log_get_level();
void brx_log_set_output(brx_log_output_fn output);
// Writes "[LEVEL] [file:line] " and the message, within 1020 bytes.
void brx_log(int level, const char* file, int line, const char* function,
             const char* format, ...) __attribute__((format(printf, 5, 6)));

#define BRX_LOG(level, ...) \
  brx_log(level, __FILE__, __LINE__, __func__, __VA_ARGS__)

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_LOG_H_
