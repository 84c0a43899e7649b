#include "pxf/pxf_runtime.h"

#include <assert.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <thread>

#include "webrtc/rtc_base/mutex.h"

namespace pxf {
namespace {

constexpr int kMajor = 1;
constexpr int kMinor = 2;
constexpr int kRevision = 1;
constexpr int kBuildDate = 210224;
constexpr int kBuildNumber = 1;

// Set by any encoder or decoder thread that installs a trace sink.
std::atomic<PxfLogCallback> g_log_callback{nullptr};

struct VersionText {
  char text[32];
  VersionText() { snprintf(text, sizeof(text), "%d.%d.%d.%d%03d", kMajor, kMinor, kRevision, kBuildDate, kBuildNumber); }
};

struct LogState {
  rtc::Mutex lock;
  // The thread inside the writer, so that a callback logging back is caught
  // instead of deadlocking on the plain lock.
  std::atomic<std::thread::id> writer{};
  char* buffer RTC_GUARDED_BY(lock) = nullptr;
  std::atomic<bool> ready{false};
};

// Never destroyed: lines logged by other static destructors find it intact.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

// Takes the log lock and returns true; returns false without it when this
// thread already holds it (a callback that logged back), which debug builds
// refuse outright.
bool LockWriter(LogState& s) RTC_EXCLUSIVE_TRYLOCK_FUNCTION(true, s.lock) {
  const bool reentered = s.writer.load(std::memory_order_relaxed) == std::this_thread::get_id();
  assert(!reentered && "the pxf log callback logged through the library");
  if (reentered) return false;
  s.lock.Lock();
  s.writer.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

void UnlockWriter(LogState& s) RTC_UNLOCK_FUNCTION(s.lock) {
  s.writer.store(std::thread::id(), std::memory_order_relaxed);
  s.lock.Unlock();
}

struct StartUp {
  StartUp() {
    pxf_log_startup();
    atexit(pxf_log_shutdown);
  }
} g_start_up;

}  // namespace

void pxf_set_log_callback(PxfLogCallback callback) { g_log_callback.store(callback, std::memory_order_release); }

PxfLogCallback pxf_get_log_callback() { return g_log_callback.load(std::memory_order_acquire); }

// Built once: callers on several threads read the same text.
const char* pxf_get_version() {
  static const VersionText version;
  return version.text;
}

void pxf_log_startup() {
  LogState& s = State();
  rtc::MutexLock held(&s.lock);
  if (s.buffer == nullptr) s.buffer = static_cast<char*>(malloc(kPxfLogBufferSize));
  s.ready.store(s.buffer != nullptr, std::memory_order_release);
}

void pxf_log_shutdown() {
  LogState& s = State();
  if (!LockWriter(s)) return;
  s.ready.store(false, std::memory_order_release);
  free(s.buffer);
  s.buffer = nullptr;
  UnlockWriter(s);
}

void pxf_log(int level, const char* tag, int line, const char* format, ...) {
  LogState& s = State();
  if (level < kPxfLogMinLevel || !s.ready.load(std::memory_order_acquire)) return;
  if (!LockWriter(s)) return;  // a callback logged back (release builds)
  if (s.buffer != nullptr) {
    int prefix = snprintf(s.buffer, kPxfLogBufferSize, "[PXF-%s:%d]", tag, line);
    if (prefix >= 0 && prefix < kPxfLogBufferSize - 1) {
      va_list args;
      va_start(args, format);
      int n = vsnprintf(s.buffer + prefix, static_cast<size_t>(kPxfLogBufferSize - 1 - prefix), format, args);
      va_end(args);
      if (n > 0) {
        PxfLogCallback callback = pxf_get_log_callback();
        if (callback != nullptr) callback(nullptr, level, s.buffer);
        // A cut message ends at the buffer's last text byte; its line feed
        // still fits before the terminating zero.
        int stored = prefix + (n < kPxfLogBufferSize - 2 - prefix ? n : kPxfLogBufferSize - 2 - prefix);
        s.buffer[stored] = '\n';
        s.buffer[stored + 1] = '\0';
        printf("%s", s.buffer);
      }
    }
  }
  UnlockWriter(s);
}

}  // namespace pxf
