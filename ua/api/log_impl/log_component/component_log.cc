#include "ua/api/log_impl/log_component/component_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <time.h>

#include <atomic>
#include <string>

#include "ua/api/log_impl/log_component_files.h"

namespace {

constexpr int kTextLimit = 2047;
std::atomic<ComponentLogObserver> g_observer{nullptr};

}  // namespace

void componentLog(const char* tag, int level, const char* format, ...) {
  char text[kTextLimit + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (ComponentLogObserver observer = g_observer.load()) observer(level, text);
  if (level != kComponentLogWritten) return;
  // The opening serialises itself under the files' lock.
  if (!OpenComponentLogFile()) return;
  FILE* file = ComponentLogFile();
  if (!file) return;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[64];
  snprintf(stamp, sizeof(stamp), "[%d\\%d\\%d %d.%d.%d]",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = std::string(stamp) + tag + ": " + text + "\n";
  fwrite(line.data(), 1, line.size(), file);
  fflush(file);
}

void SetComponentLogObserverForTesting(ComponentLogObserver observer) {
  g_observer.store(observer);
}
