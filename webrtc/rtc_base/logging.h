#ifndef WEBRTC_RTC_BASE_LOGGING_H_
#define WEBRTC_RTC_BASE_LOGGING_H_

// The one logging facility of the process. A statement builds one message on
// the stack, streams text into it and emits it as one finished line when the
// statement ends:
//
//   RTC_LOG(LS_INFO) << "joined, uid=" << uid;
//   RTC_LOG_TAG(LS_WARNING, "PAAS_KIVSDK", "DeviceMonitor") << "no camera";
//   RTC_LOG_TAG(LS_ERROR, "LinuxServerAgent") << "...";   // tag only
//   RTC_LOG_ERRNO(LS_ERROR) << "bind failed";              // appends errno
//   RTC_LOG_V(severity_variable) << "...";
//
// A line reads, pieces in this order:
//   "[<kernel tid>] "        only after SetThreadIdPrefix(true)
//   "[INFO] "                the severity's name
//   "(file.cc:42): "         base name of the source file and the line
//   "PAAS_KIVSDK_DeviceMonitor: "  the tag (and "_" sub-tag), tag forms only
//   the caller's text, then " : [0x00000002] No such file or directory" for
//   the errno forms, then exactly one "\n".
//
// A statement whose severity is below the process-wide minimum builds nothing
// and evaluates none of its streamed arguments. The minimum is the least level
// of all registered sinks (NONE when there is none), so nothing below NONE is
// built until a sink is registered. Standard error receives only lines of
// severity NONE. Sinks are called on the logging thread under one
// process-wide recursive lock: lines never interleave, and a sink gets no
// line after RemoveLogSink has returned.

#include <atomic>
#include <cerrno>
#include <sstream>
#include <string>

#include "webrtc/rtc_base/location.h"

namespace rtc {

enum LoggingSeverity {
  LS_SENSITIVE = 0,
  LS_VERBOSE = 1,
  LS_INFO = 2,
  LS_WARNING = 3,
  LS_ERROR = 4,
  LS_NONE = 5,
};

// ERRCTX_ERRNO appends the code and the system's text for it; any other
// non-zero context appends the code alone.
enum LogErrorContext {
  ERRCTX_NONE = 0,
  ERRCTX_ERRNO = 1,
};

// Receives finished lines. Owned by whoever registers it; remove it before
// destroying it.
class LogSink {
 public:
  LogSink() = default;
  virtual ~LogSink() = default;
  virtual void OnLogMessage(const std::string& message) = 0;
};

class LogMessage {
 public:
  LogMessage(const char* file,
             int line,
             LoggingSeverity severity,
             LogErrorContext error_context = ERRCTX_NONE,
             int error = 0);
  LogMessage(const char* file,
             int line,
             LoggingSeverity severity,
             const std::string& tag);
  // Prints "<tag>_<subtag>: " (just "<tag>: " when `subtag` is empty).
  LogMessage(const char* file,
             int line,
             LoggingSeverity severity,
             const std::string& tag,
             const std::string& subtag);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  // Emits the line to standard error (severity NONE only) and to every sink
  // whose level it reaches.
  ~LogMessage();

  std::ostream& stream() { return print_stream_; }

  // Whether a statement of `severity` would reach any output. Unlocked.
  static bool Loggable(LoggingSeverity severity) {
    return severity >= min_severity_.load(std::memory_order_relaxed);
  }
  static int GetMinLogSeverity() {
    return min_severity_.load(std::memory_order_relaxed);
  }

  // Appends `sink` (duplicates allowed) receiving lines at `min_severity` and
  // above.
  static void AddLogSink(LogSink* sink, LoggingSeverity min_severity);
  // Removes the first entry for `sink`, if any.
  static void RemoveLogSink(LogSink* sink);
  // Prefixes lines with the kernel thread id.
  static void SetThreadIdPrefix(bool on);

 private:
  static void UpdateMinSeverity();

  static std::atomic<int> min_severity_;

  std::ostringstream print_stream_;
  LoggingSeverity severity_;
  std::string extra_;  // Error suffix, written at emission.
};

// Lets the macros discard the stream expression in a `?:` branch.
class LogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};

}  // namespace rtc

#define RTC_LOG_SEVERITY_PRECONDITION(severity)     \
  !(rtc::LogMessage::Loggable(severity)) ? (void)0 \
                                         : rtc::LogMessageVoidify() &

// Severity given as an expression of type rtc::LoggingSeverity.
#define RTC_LOG_V(severity)                \
  RTC_LOG_SEVERITY_PRECONDITION(severity) \
  rtc::LogMessage(__FILE__, __LINE__, severity).stream()

// Severity given as a bare name: LS_VERBOSE, LS_INFO, LS_WARNING, LS_ERROR.
#define RTC_LOG(sev) RTC_LOG_V(rtc::sev)
#define RTC_LOG_F(sev) RTC_LOG(sev) << __FUNCTION__ << ": "

// RTC_LOG_TAG(sev, tag) or RTC_LOG_TAG(sev, tag, subtag).
#define RTC_LOG_TAG(sev, ...)                  \
  RTC_LOG_SEVERITY_PRECONDITION(rtc::sev)     \
  rtc::LogMessage(__FILE__, __LINE__, rtc::sev, __VA_ARGS__).stream()

// `ctx` is NONE or ERRNO.
#define RTC_LOG_E(sev, ctx, err)                                    \
  RTC_LOG_SEVERITY_PRECONDITION(rtc::sev)                          \
  rtc::LogMessage(__FILE__, __LINE__, rtc::sev, rtc::ERRCTX_##ctx, \
                  (err))                                            \
      .stream()
#define RTC_LOG_ERRNO_EX(sev, err) RTC_LOG_E(sev, ERRNO, err)
#define RTC_LOG_ERRNO(sev) RTC_LOG_ERRNO_EX(sev, errno)

#endif  // WEBRTC_RTC_BASE_LOGGING_H_
