/*
 * Filters, formats and forwards one log line per call. The level and the output callback are
 * process-wide atomics, so they can change while other threads are logging, and brx_log loads the
 * callback just before handing over the finished line. That line is built on the stack, so a
 * callback must copy whatever it wants to keep.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

namespace {

// A finished line stays within this many bytes; a line whose full text
// would pass kDroppedBeyond bytes is not written at all.
constexpr int kLineBytes = 1020;
constexpr int kDroppedBeyond = 2047;

std::atomic<int> g_level{BRX_LOG_ALL};
std::atomic<brx_log_output_fn> g_output{nullptr};

const char* LevelName(int level) {
  switch (level) {
    case BRX_LOG_FATAL: return "FATAL";
    case BRX_LOG_ERROR: return "ERROR";
    case BRX_LOG_WARN: return "WARN";
    case BRX_LOG_INFO: return "INFO";
    case BRX_LOG_DEBUG: return "DEBUG";
    case BRX_LOG_TRACE: return "TRACE";
    default: return "NONE";
  }
}

}  // namespace

void brx_log_set_level(int level) { g_level.store(level); }

int brx_log_get_level() { return g_level.load(); }

void brx_log_set_output(brx_log_output_fn output) { g_output.store(output); }

void brx_log(int level, const char* file, int line, const char* /*function*/,
             const char* format, ...) {
  if (level > g_level.load()) return;
  char text[kLineBytes + 1];
  int prefix = snprintf(text, sizeof(text), "[%s] [%s:%d] ", LevelName(level),
                        file ? file : "", line);
  if (prefix < 0) return;
  int full = prefix;
  if (prefix < kLineBytes) {
    va_list args;
    va_start(args, format);
    int message = vsnprintf(text + prefix, kLineBytes - prefix, format, args);
    va_end(args);
    if (message < 0) return;
    full += message;
  }
  if (full > kDroppedBeyond) return;
  // snprintf-style results count the untruncated text, so full can exceed the buffer. With full at
  // 1500, len becomes 1019, the newline lands at index 1019 and the NUL at 1020, the last byte.
  int len = full < kLineBytes - 1 ? full : kLineBytes - 1;
  while (len > 0 && text[len - 1] == '\n') --len;
  text[len] = '\n';
  text[len + 1] = '\0';
  brx_log_output_fn output = g_output.load();
  if (output) output("BRIX", text);
}
