/*
 * Routes trace events to a pair of replaceable hooks and supplies one implementation that writes
 * them to a JSON file. EventTracer forwards each call to the hook set by SetTraceHooks.
 * InstallInternalTracer sets hooks that lead to a single EventLogger; a capture then collects
 * events from the calling threads under a lock, while a logging thread formats and writes them. An
 * atomic flag decides whether events are taken. The order is install, start, stop, remove, and
 * captures may be repeated before the removal.
 */
#include "webrtc/rtc_base/event_tracer.h"

#include <inttypes.h>
#include <stdarg.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "webrtc/rtc_base/atomicops.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/platform_thread.h"
#include "webrtc/rtc_base/platform_thread_types.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

namespace {

std::atomic<GetCategoryEnabledPtr> g_get_category_enabled{nullptr};
std::atomic<AddTraceEventPtr> g_add_trace_event{nullptr};

}  // namespace

void SetTraceHooks(GetCategoryEnabledPtr get_category_enabled, AddTraceEventPtr add_trace_event) {
  g_get_category_enabled = get_category_enabled;
  g_add_trace_event = add_trace_event;
}

const unsigned char* EventTracer::GetCategoryEnabled(const char* name) {
  // The pointer is loaded once and then used, so clearing the hook in between cannot lead to a
  // call through null.
  if (GetCategoryEnabledPtr query = g_get_category_enabled.load()) return query(name);
  return reinterpret_cast<const unsigned char*>("");
}

void EventTracer::AddTraceEvent(char phase, const unsigned char* category_enabled,
                                const char* name, unsigned long long id, int num_args,
                                const char** arg_names, const unsigned char* arg_types,
                                const unsigned long long* arg_values, unsigned char flags) {
  if (AddTraceEventPtr add = g_add_trace_event.load()) {
    add(phase, category_enabled, name, id, num_args, arg_names, arg_types, arg_values, flags);
  }
}

}  // namespace webrtc

namespace rtc {
namespace tracing {

namespace {

constexpr char kDisabledPrefix[] = "disabled-by-default-";
constexpr int kLoggingIntervalMs = 100;
constexpr size_t kMaxNumberLength = 31;

// For kTraceValueString, value holds a pointer that is read only when the line is written, so that
// text must live until then; kTraceValueCopyString text is kept in copied instead.
struct TraceArg {
  const char* name;
  unsigned char type;
  unsigned long long value;
  std::string copied;  // the text of a copied-text argument
};

// The name and category are kept as pointers, not copied, and must stay valid until the logging
// thread has written the event.
struct TraceEvent {
  const char* name;
  const char* category;
  char phase;
  std::vector<TraceArg> args;
  uint64_t timestamp_us;
  int pid;
  int tid;
};

// Quotes and backslashes get a backslash, control characters become
// \u00XX: a name, category or text with either would break the file's JSON.
void AppendEscaped(const char* text, std::string* out) {
  for (const char* c = text; *c != '\0'; ++c) {
    // Unsigned, since a plain char of UTF-8 text may be negative and would then pass the test for
    // control characters.
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      out->push_back('\\');
      out->push_back(*c);
    } else if (byte < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
      out->append(escaped);
    } else {
      out->push_back(*c);
    }
  }
}

std::string Number(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Number(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return std::string(text).substr(0, kMaxNumberLength);
}

std::string ArgValue(const TraceArg& arg) {
  switch (arg.type) {
    case kTraceValueBool:
      return arg.value ? "true" : "false";
    case kTraceValueUint:
      return Number("%llu", arg.value);
    case kTraceValueInt:
      return Number("%lld", static_cast<long long>(arg.value));
    case kTraceValueDouble: {
      double value;
      static_assert(sizeof(value) == sizeof(arg.value), "a double travels in 64 bits");
      // The double's bits travel in the integer; memcpy restores them without a value conversion.
      memcpy(&value, &arg.value, sizeof(value));
      return Number("%f", value);
    }
    case kTraceValuePointer:
      return "\"" + Number("%p", reinterpret_cast<void*>(static_cast<uintptr_t>(arg.value))) + "\"";
    case kTraceValueString:
    case kTraceValueCopyString: {
      const char* text = arg.type == kTraceValueCopyString
                             ? arg.copied.c_str()
                             : reinterpret_cast<const char*>(static_cast<uintptr_t>(arg.value));
      std::string quoted = "\"";
      AppendEscaped(text ? text : "", &quoted);
      return quoted + "\"";
    }
    default:
      return "\"\"";
  }
}

// Builds one object per line. The separator stands in front of an event, a space for the first and
// a comma for the others, so no trailing comma is left before the closing bracket and the writer
// need not know which event is last.
std::string EventLine(const TraceEvent& event, bool first) {
  std::string line = first ? " " : ",";
  line += "{ \"name\": \"";
  AppendEscaped(event.name, &line);
  line += "\", \"cat\": \"";
  AppendEscaped(event.category, &line);
  line += "\", \"ph\": \"";
  AppendEscaped(std::string(1, event.phase).c_str(), &line);
  line += "\", \"ts\": " + std::to_string(event.timestamp_us) +
          ", \"pid\": " + std::to_string(event.pid) + ", \"tid\": " + std::to_string(event.tid);
  if (!event.args.empty()) {
    line += ", \"args\": {";
    for (size_t i = 0; i < event.args.size(); ++i) {
      if (i > 0) line += ",";
      line += " \"";
      AppendEscaped(event.args[i].name ? event.args[i].name : "", &line);
      line += "\": " + ArgValue(event.args[i]);
    }
    line += " }";
  }
  return line + "}\n";
}

volatile int32_t g_event_logging_active = 0;

class EventLogger {
 public:
  EventLogger() : logging_thread_(&EventLogger::Run, this, "EventTracingThread") {}

  void AddTraceEvent(const char* name, const unsigned char* category_enabled, char phase,
                     int num_args, const char** arg_names, const unsigned char* arg_types,
                     const unsigned long long* arg_values) {
    // The time and thread id are taken here, on the caller's thread, not when the line is written;
    // the pid field is fixed at 1.
    TraceEvent event{name, reinterpret_cast<const char*>(category_enabled), phase, {},
                     static_cast<uint64_t>(rtc::TimeMicros()), 1,
                     static_cast<int>(rtc::CurrentThreadId())};
    for (int i = 0; i < num_args; ++i) {
      TraceArg arg{arg_names[i], arg_types[i], arg_values[i], std::string()};
      if (arg.type == kTraceValueCopyString) {
        const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(arg.value));
        arg.copied = text ? text : "";
      }
      event.args.push_back(std::move(arg));
    }
    rtc::MutexLock hold(&lock_);
    pending_.push_back(std::move(event));
  }

  void Start(FILE* file, bool owned) {
    output_ = file;
    output_owned_ = owned;
    {
      rtc::MutexLock hold(&lock_);
      pending_.clear();  // events of an earlier capture
    }
    // Swaps 0 for 1 and checks that it was 0: starting while a capture runs is a fatal error. The
    // queue is emptied before this, as events are accepted from here on.
    RTC_CHECK_EQ(0, rtc::AtomicOps::CompareAndSwap(&g_event_logging_active, 0, 1));
    logging_thread_.Start();
    AddInstantEvent("EventLogger::Start");
  }

  void Stop() {
    // Sent while the flag is still 1, as the hook drops events once it is 0.
    AddInstantEvent("EventLogger::Stop");
    // Only the call that turns 1 into 0 goes on, so stopping twice or without a capture does
    // nothing more.
    if (rtc::AtomicOps::CompareAndSwap(&g_event_logging_active, 1, 0) != 1) return;
    shutdown_.Set();
    logging_thread_.Stop();
  }

 private:
  static void Run(void* logger) { static_cast<EventLogger*>(logger)->Log(); }

  static void AddInstantEvent(const char* name) {
    static const unsigned char* const category = webrtc::EventTracer::GetCategoryEnabled("webrtc");
    webrtc::EventTracer::AddTraceEvent('I', category, name, 0, 0, nullptr, nullptr, nullptr, 0);
  }

  // The logging thread: formats and writes without the lock.
  void Log() {
    fputs("{ \"traceEvents\": [\n", output_);
    bool first = true;
    bool shutting_down = false;
    while (!shutting_down) {
      // Waits up to 100 ms for the stop signal. When it comes, the loop body still runs to its
      // end, so events queued up to then are written before the closing bracket. The signal resets
      // itself, leaving shutdown_ ready for the next capture.
      shutting_down = shutdown_.Wait(kLoggingIntervalMs);
      std::vector<TraceEvent> events;
      {
        rtc::MutexLock hold(&lock_);
        // Swapping empties the queue at once; formatting and file output then run without holding
        // up tracing threads.
        events.swap(pending_);
      }
      for (const TraceEvent& event : events) {
        fputs(EventLine(event, first).c_str(), output_);
        first = false;
      }
    }
    fputs("]}\n", output_);
    // A file opened by StartTraceCaptureToPath is closed here; one passed to
    // StartTraceCaptureToFile stays open for the caller.
    if (output_owned_) fclose(output_);
    output_ = nullptr;
  }

  rtc::Mutex lock_;
  std::vector<TraceEvent> pending_ RTC_GUARDED_BY(lock_);
  rtc::PlatformThread logging_thread_;
  rtc::Event shutdown_{false, false};
  FILE* output_ = nullptr;
  bool output_owned_ = false;
};

EventLogger* volatile g_event_logger = nullptr;

const unsigned char* InternalGetCategoryEnabled(const char* name) {
  if (strncmp(name, kDisabledPrefix, strlen(kDisabledPrefix)) == 0) {
    return reinterpret_cast<const unsigned char*>("");
  }
  // The name itself is the answer, and the same pointer comes back later as category_enabled,
  // where it serves as the category text.
  return reinterpret_cast<const unsigned char*>(name);
}

void InternalAddTraceEvent(char phase, const unsigned char* category_enabled, const char* name,
                           unsigned long long /*id*/, int num_args, const char** arg_names,
                           const unsigned char* arg_types, const unsigned long long* arg_values,
                           unsigned char /*flags*/) {
  if (rtc::AtomicOps::AcquireLoad(&g_event_logging_active) == 0) return;
  g_event_logger->AddTraceEvent(name, category_enabled, phase, num_args, arg_names, arg_types,
                                arg_values);
}

}  // namespace

void InstallInternalTracer() {
  // Installing twice is fatal, as the swap must find null. The hooks go in last, when the logger
  // they use is in place.
  RTC_CHECK(rtc::AtomicOps::CompareAndSwapPtr(
                &g_event_logger, static_cast<EventLogger*>(nullptr), new EventLogger()) ==
            nullptr);
  webrtc::SetTraceHooks(InternalGetCategoryEnabled, InternalAddTraceEvent);
}

bool StartTraceCaptureToPath(const char* file_name) {
  // Without a tracer there is nothing to capture with.
  if (rtc::AtomicOps::AcquireLoadPtr(&g_event_logger) == nullptr) return false;
  FILE* file = fopen(file_name, "w");
  if (file == nullptr) {
    RTC_LOG(LS_ERROR) << "Failed to open trace file '" << file_name << "' for writing.";
    return false;
  }
  g_event_logger->Start(file, true);
  return true;
}

void StartTraceCaptureToFile(FILE* file) {
  if (EventLogger* logger = rtc::AtomicOps::AcquireLoadPtr(&g_event_logger)) logger->Start(file, false);
}

void StopTraceCapture() {
  if (EventLogger* logger = g_event_logger) logger->Stop();
}

void RemoveInternalTracer() {
  EventLogger* old_logger = rtc::AtomicOps::AcquireLoadPtr(&g_event_logger);
  RTC_CHECK(old_logger != nullptr);
  // A running capture is ended first, so its last events are written and the flag is down before
  // the logger is deleted.
  old_logger->Stop();
  RTC_CHECK(rtc::AtomicOps::CompareAndSwapPtr(
                &g_event_logger, old_logger, static_cast<EventLogger*>(nullptr)) == old_logger);
  delete old_logger;
  webrtc::SetTraceHooks(nullptr, nullptr);
}

}  // namespace tracing
}  // namespace rtc
