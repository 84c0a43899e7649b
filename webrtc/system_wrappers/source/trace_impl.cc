/*
 * Formats trace lines and hands them to one registered callback through a reference-counted,
 * process-wide instance. Trace::Add takes a temporary reference, formats the caller's text, lets
 * AddImpl put the level, time, module and thread fields in front of it, and gives the reference
 * back. The level filter is an atomic that is read without a lock; the instance and its count are
 * guarded by StaticLock, the callback and the previous ticks by locks of their own. CreateTrace
 * has to come before SetTraceCallback, which otherwise returns -1.
 */
#include "webrtc/system_wrappers/source/trace_impl.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>

#include "webrtc/rtc_base/platform_thread_types.h"

namespace webrtc {
namespace {

// Column widths without a terminator: a level is 10 characters plus "; ", and a module is a
// 12-character name, a colon, 11 characters of id and a semicolon.
constexpr int kLevelFieldLength = 12;
constexpr int kModuleFieldLength = 25;

std::atomic<int> g_level_filter{kTraceDefault};

// The local static is constructed on first use, so the lock exists even for a call made during
// static initialisation elsewhere.
rtc::CriticalSection& StaticLock() {
  static rtc::CriticalSection lock;
  return lock;
}

// Both are guarded by StaticLock(). The instance exists exactly while the count is above zero.
int g_reference_count = 0;
TraceImpl* g_instance = nullptr;

bool Filtered(TraceLevel level) {
  return (level & g_level_filter.load(std::memory_order_relaxed)) == 0;
}

const char* LevelName(TraceLevel level) {
  switch (level) {
    case kTraceStateInfo: return "STATEINFO";
    case kTraceWarning: return "WARNING";
    case kTraceError: return "ERROR";
    case kTraceCritical: return "CRITICAL";
    case kTraceApiCall: return "APICALL";
    case kTraceModuleCall: return "MODULECALL";
    case kTraceMemory: return "MEMORY";
    case kTraceTimer: return "TIMER";
    case kTraceStream: return "STREAM";
    case kTraceDebug: return "DEBUG";
    case kTraceInfo: return "DEBUGINFO";
    case kTraceKeyInfo: return "KEYINFO";
    default: return nullptr;
  }
}

// Names are padded on the left to 12 characters; AddModuleAndId copies a fixed 25 bytes and
// depends on that width.
const char* ModuleName(TraceModule module) {
  switch (module) {
    case kTraceVoice: return "       VOICE";
    case kTraceVideo: return "       VIDEO";
    case kTraceUtility: return "     UTILITY";
    case kTraceRtpRtcp: return "    RTP/RTCP";
    case kTraceTransport: return "   TRANSPORT";
    case kTraceSrtp: return "        SRTP";
    case kTraceAudioCoding: return "AUDIO CODING";
    case kTraceAudioMixerServer: return " AUDIO MIX/S";
    case kTraceAudioMixerClient: return " AUDIO MIX/C";
    case kTraceFile: return "        FILE";
    case kTraceAudioProcessing: return "  AUDIO PROC";
    case kTraceVideoCoding: return "VIDEO CODING";
    case kTraceVideoMixer: return "   VIDEO MIX";
    case kTraceAudioDevice: return "AUDIO DEVICE";
    case kTraceVideoRenderer: return "VIDEO RENDER";
    case kTraceVideoCapture: return "VIDEO CAPTUR";
    case kTraceRemoteBitrateEstimator: return "     BWE RBE";
    default: return nullptr;
  }
}

uint32_t WallClockSeconds() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<uint32_t>(now.tv_sec);
}

}  // namespace

void Trace::CreateTrace() {
  TraceImpl::StaticInstance(TraceImpl::kAddRef);
}

void Trace::ReturnTrace() {
  TraceImpl::StaticInstance(TraceImpl::kRelease);
}

void Trace::set_level_filter(int filter) {
  g_level_filter.store(filter, std::memory_order_relaxed);
}

int Trace::level_filter() {
  return g_level_filter.load(std::memory_order_relaxed);
}

int32_t Trace::SetTraceCallback(TraceCallback* callback) {
  // Holding a reference keeps the instance from being deleted by a concurrent ReturnTrace while
  // the callback is being set.
  TraceImpl* trace = TraceImpl::StaticInstance(TraceImpl::kAddRefNoCreate);
  if (!trace)
    return -1;
  trace->SetTraceCallbackImpl(callback);
  ReturnTrace();
  return 0;
}

void Trace::Add(TraceLevel level, TraceModule module, int32_t id, const char* format, ...) {
  // Passing the level lets a filtered line return before the lock is taken.
  TraceImpl* trace = TraceImpl::StaticInstance(TraceImpl::kAddRefNoCreate, level);
  if (!trace)
    return;
  // Still needed: StaticInstance does not test kTraceAll, and the filter may have changed in
  // between.
  if (!Filtered(level)) {
    char text[TraceImpl::kLineBufferSize];
    const char* text_or_null = nullptr;
    if (format) {
      va_list args;
      va_start(args, format);
      vsnprintf(text, sizeof(text), format, args);
      va_end(args);
      text_or_null = text;
    }
    trace->AddImpl(level, module, id, text_or_null);
  }
  ReturnTrace();
}

TraceImpl* TraceImpl::StaticInstance(CountOperation operation, TraceLevel level) {
  // Filtered lines cost no lock.
  if (operation == kAddRefNoCreate && level != kTraceAll && Filtered(level))
    return nullptr;
  rtc::CritScope lock(&StaticLock());
  if (operation == kAddRefNoCreate && g_reference_count == 0)
    return nullptr;
  if (operation == kRelease) {
    // A release without a matching reference is ignored, so the count cannot go below zero.
    if (g_reference_count > 0 && --g_reference_count == 0) {
      TraceImpl* instance = g_instance;
      // Cleared before the lock is left, so that a kAddRef arriving during the delete builds a new
      // instance instead of receiving the dying one.
      g_instance = nullptr;
      // Destroyed outside the lock; calls in progress hold their own reference.
      StaticLock().Leave();
      delete instance;
      // Taken again because the CritScope above leaves the lock once more when it goes out of
      // scope.
      StaticLock().Enter();
    }
    return nullptr;
  }
  if (++g_reference_count == 1)
    g_instance = new TraceImpl();
  return g_instance;
}

TraceImpl::TraceImpl()
    : previous_api_tick_(WallClockSeconds()), previous_tick_(previous_api_tick_) {}

void TraceImpl::SetTraceCallbackImpl(TraceCallback* callback) {
  rtc::CritScope lock(&callback_lock_);
  callback_ = callback;
}

void TraceImpl::AddImpl(TraceLevel level, TraceModule module, int32_t id, const char* text) {
  if (Filtered(level))
    return;
  // Zeroed, so that the length reported for a cut text covers no stale byte.
  char line[kLineBufferSize] = {};
  int header = AddLevel(line, level);
  int length = AddTime(line + header, level);
  // Nothing has reached the callback yet, so returning here drops the whole line.
  if (length < 0)
    return;
  header += length;
  header += AddModuleAndId(line + header, module, id);
  length = AddThreadId(line + header);
  if (length < 0)
    return;
  header += length;
  if (header >= kLineBufferSize)
    return;

  // A full header is 12 + 22 + 25 + 12 = 71 bytes, which makes the limit 951. A longer text is cut
  // to 950 characters, and the reported length becomes 71 + 951 + 1 = 1023.
  const int text_limit = kLineBufferSize - header - 2;  // Bytes with the terminator.
  int text_length = 0;
  if (text) {
    text_length = static_cast<int>(strnlen(text, text_limit));
    if (text_length >= text_limit) {
      // Cut to what fits; the count keeps one more byte, as callers expect.
      text_length = text_limit - 1;
      memcpy(line + header, text, text_length);
      line[header + text_length] = '\0';
      ++text_length;
    } else {
      memcpy(line + header, text, text_length + 1);
    }
  }
  // The length includes the terminator: with a full header, an 8-character text gives 71 + 8 + 1 =
  // 80.
  int line_length = header + text_length + 1;

  // Print runs under this lock, so lines from several threads arrive one at a time, and
  // SetTraceCallbackImpl waits for a Print in progress on another thread before it swaps the
  // pointer.
  rtc::CritScope lock(&callback_lock_);
  if (callback_)
    callback_->Print(level, line, line_length);
}

int TraceImpl::AddLevel(char* out, TraceLevel level) {
  // Terse lines keep the column but leave it blank. A level without a name gets no column at all,
  // and its line starts with the time field.
  if (level == kTraceTerseInfo) {
    memset(out, ' ', kLevelFieldLength);
    return kLevelFieldLength;
  }
  const char* name = LevelName(level);
  if (!name)
    return 0;
  // The extra byte is for the terminator, which the time field then overwrites.
  snprintf(out, kLevelFieldLength + 1, "%-10s; ", name);
  return kLevelFieldLength;
}

int TraceImpl::AddTime(char* out, TraceLevel level) {
  struct timeval now;
  if (gettimeofday(&now, nullptr) != 0)
    return -1;
  struct tm local;
  if (!localtime_r(&now.tv_sec, &local))
    return -1;
  const uint32_t milliseconds = static_cast<uint32_t>(now.tv_usec / 1000);
  uint32_t previous;
  {
    rtc::CritScope lock(&time_lock_);
    // API calls have a slot of their own, so their delta runs from the previous API call whatever
    // was logged in between.
    uint32_t& slot = level == kTraceApiCall ? previous_api_tick_ : previous_tick_;
    previous = slot;
    slot = milliseconds;
  }
  // Unsigned on purpose of the test below: going from 900 to 100 when the second turns wraps to a
  // huge value, which is shown as 0. The epoch seconds stored by the constructor lead to 0 on the
  // first line in the same way.
  uint32_t delta = milliseconds - previous;
  if (previous == 0 || delta > 0x0fffffff)
    delta = 0;
  if (delta > 99999)
    delta = 99999;
  // 23 bytes hold the 22 characters of the field and the terminator; the delta has five columns.
  int length = snprintf(out, 23, "(%2u:%2u:%2u:%3u |%5lu) ", static_cast<unsigned>(local.tm_hour),
                        static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec),
                        milliseconds, static_cast<unsigned long>(delta));
  return length < 0 ? -1 : length;
}

int TraceImpl::AddModuleAndId(char* out, TraceModule module, int32_t id) {
  const char* name = ModuleName(module);
  if (!name) {
    memset(out, ' ', kModuleFieldLength);
    return kModuleFieldLength;
  }
  // Formatted apart: an engine part of six characters is cut to keep the
  // field at its fixed width.
  char field[64];
  if (id == -1) {
    snprintf(field, sizeof(field), "%s:%11ld;", name, static_cast<long>(id));
  } else {
    // The id packs two numbers: 0x00020005 prints as engine 2 and channel 5. The value -1 is
    // printed whole by the branch above.
    long engine = id >> 16;
    long channel = id & 0xffff;
    snprintf(field, sizeof(field), "%s:%5ld %5ld;", name, engine, channel);
  }
  // Copies no terminator; AddThreadId writes directly behind this field and ends the string.
  memcpy(out, field, kModuleFieldLength);
  return kModuleFieldLength;
}

int TraceImpl::AddThreadId(char* out) {
  // An unsigned 32-bit id has at most 10 digits, so the field is 12 characters and 13 bytes with
  // the terminator.
  int length = snprintf(out, 13, "%10u; ", static_cast<unsigned>(rtc::CurrentThreadId()));
  return length < 0 ? -1 : length;
}

}  // namespace webrtc
