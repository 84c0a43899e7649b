/*
 * Builds one log line per LogMessage object and hands it out when the object is destroyed. The
 * constructors write the prefix, the caller streams the text after it, and the destructor adds
 * error details and a newline before passing the line to standard error and the sinks. The sink
 * list is guarded by LogLock(), and each change to it recomputes min_severity_, an atomic that can
 * be read without the lock.
 */
#include "webrtc/rtc_base/logging.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/platform_thread_types.h"

namespace rtc {
namespace {

// Standard error takes only lines at this severity and above.
constexpr LoggingSeverity kStandardErrorThreshold = LS_NONE;

// Relaxed access is enough, as no other data depends on this flag.
std::atomic<bool> g_thread_id_prefix{false};

struct SinkEntry {
  LogSink* sink;
  LoggingSeverity min_severity;
};

// Created on first use and never destroyed, so that threads still logging
// while the process exits find them intact.
CriticalSection& LogLock() {
  static CriticalSection* lock = new CriticalSection();
  return *lock;
}

std::vector<SinkEntry>& Sinks() {
  static std::vector<SinkEntry>* sinks = new std::vector<SinkEntry>();
  return *sinks;
}

const char* SeverityName(LoggingSeverity severity) {
  // The severity value is the index, so the names must stay in the order of the enum. Values out
  // of range read as "NONE" instead of running past the array.
  static const char* const kNames[] = {"SENSITIVE", "VERBOSE", "INFO",
                                       "WARNING",   "ERROR",   "NONE"};
  if (severity < LS_SENSITIVE || severity > LS_NONE)
    return "NONE";
  return kNames[severity];
}

// The text after the last '/' or '\\', whichever comes later.
const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* backslash = strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  return last ? last + 1 : path;
}

}  // namespace

std::atomic<int> LogMessage::min_severity_{LS_NONE};

LogMessage::LogMessage(const char* file,
                       int line,
                       LoggingSeverity severity,
                       LogErrorContext error_context,
                       int error)
    : severity_(severity) {
  if (g_thread_id_prefix.load(std::memory_order_relaxed))
    print_stream_ << "[" << CurrentThreadId() << "] ";
  print_stream_ << "[" << SeverityName(severity) << "] ";
  if (file)
    print_stream_ << "(" << BaseName(file) << ":" << line << "): ";

  if (error_context != ERRCTX_NONE) {
    char code[16];
    snprintf(code, sizeof(code), "[0x%08x]", static_cast<unsigned>(error));
    // Kept aside until the destructor, so that the code follows the caller's text. With
    // ERRCTX_ERRNO and error 2 on Linux the line ends in " : [0x00000002] No such file or
    // directory".
    extra_ = code;
    if (error_context == ERRCTX_ERRNO) {
      char buffer[256];
      // This is the GNU form, which may return a fixed string and leave the buffer unused, so the
      // returned pointer is what must be read.
      const char* text = strerror_r(error, buffer, sizeof(buffer));
      if (text && *text) {
        extra_ += " ";
        extra_ += text;
      }
    }
  }
}

LogMessage::LogMessage(const char* file,
                       int line,
                       LoggingSeverity severity,
                       const std::string& tag)
    : LogMessage(file, line, severity) {
  // The delegated constructor has already written the prefix, so the tag lands after it, as in
  // "[INFO] (a.cc:12): tag: ".
  print_stream_ << tag << ": ";
}

LogMessage::LogMessage(const char* file,
                       int line,
                       LoggingSeverity severity,
                       const std::string& tag,
                       const std::string& subtag)
    : LogMessage(file, line, severity) {
  // Tag "net" with subtag "udp" gives "net_udp: "; an empty subtag leaves "net: ".
  print_stream_ << tag;
  if (!subtag.empty())
    print_stream_ << "_" << subtag;
  print_stream_ << ": ";
}

LogMessage::~LogMessage() {
  if (!extra_.empty())
    print_stream_ << " : " << extra_;
  print_stream_ << "\n";
  const std::string line = print_stream_.str();

  if (severity_ >= kStandardErrorThreshold) {
    // One write per line keeps concurrent lines whole.
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
  }

  // Held during the callbacks, so once RemoveLogSink returns on another thread, the removed
  // registration is no longer being called. A slow sink therefore delays other threads that finish
  // a line.
  CritScope lock(&LogLock());
  // Indexed on purpose: a sink may log (re-entering here) from its callback.
  std::vector<SinkEntry>& sinks = Sinks();
  // Size and storage are read anew on each pass, so the loop stays valid when a callback adds a
  // sink and the vector reallocates.
  for (size_t i = 0; i < sinks.size(); ++i) {
    if (severity_ >= sinks[i].min_severity)
      sinks[i].sink->OnLogMessage(line);
  }
}

void LogMessage::AddLogSink(LogSink* sink, LoggingSeverity min_severity) {
  CritScope lock(&LogLock());
  // The pointer is stored without taking ownership, so the sink must outlive its registration.
  Sinks().push_back({sink, min_severity});
  UpdateMinSeverity();
}

void LogMessage::RemoveLogSink(LogSink* sink) {
  CritScope lock(&LogLock());
  std::vector<SinkEntry>& sinks = Sinks();
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (it->sink == sink) {
      sinks.erase(it);
      // Drops one registration per call; a sink added twice needs two removals.
      break;
    }
  }
  UpdateMinSeverity();
}

void LogMessage::SetThreadIdPrefix(bool on) {
  g_thread_id_prefix.store(on, std::memory_order_relaxed);
}

// Runs with LogLock() held by its callers, since it walks the sink list. Starting from the
// standard error threshold makes the result the lowest severity that some output still wants: with
// sinks at LS_WARNING and LS_INFO it is LS_INFO, and with no sinks the threshold itself.
void LogMessage::UpdateMinSeverity() {
  int min_severity = kStandardErrorThreshold;
  for (const SinkEntry& entry : Sinks()) {
    if (entry.min_severity < min_severity)
      min_severity = entry.min_severity;
  }
  min_severity_.store(min_severity, std::memory_order_relaxed);
}

}  // namespace rtc
