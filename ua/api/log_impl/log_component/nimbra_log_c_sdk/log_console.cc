#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

std::atomic<int> log_client_console_level{LOG_CLIENT_WARN};

namespace {

constexpr int kLineLimit = 1019;
const char* const kLevelNames[] = {"NONE", "NONE",  "FATAL", "ERROR", "WARN",
                                   "INFO", "DEBUG", "TRACE", "NONE"};

const char* LevelName(int level) {
  return level >= 0 && level <= 8 ? kLevelNames[level] : "NONE";
}

}  // namespace

void set_log_client_console_level(int level) {
  log_client_console_level = level;
}

void log_client_console_log(int level, const char* file, int line,
                            const char*, const char* format, ...) {
  // One byte more than the limit for the line feed put back at the end.
  char text[kLineLimit + 2];
  int used = snprintf(text, kLineLimit + 1, "[%s] [%s:%d] ", LevelName(level),
                      file, line);
  if (used < 0) return;
  if (used > kLineLimit) used = kLineLimit;
  va_list args;
  va_start(args, format);
  vsnprintf(text + used, kLineLimit + 1 - used, format, args);
  va_end(args);
  size_t length = strlen(text);
  while (length > 0 && text[length - 1] == '\n') --length;
  text[length++] = '\n';
  text[length] = '\0';
  puts(text);
}
