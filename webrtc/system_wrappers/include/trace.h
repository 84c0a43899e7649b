#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_TRACE_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_TRACE_H_

#include <stdint.h>

namespace webrtc {

// Level bits; the level filter is a mask of them.
enum TraceLevel {
  kTraceNone = 0x0000,
  kTraceStateInfo = 0x0001,
  kTraceWarning = 0x0002,
  kTraceError = 0x0004,
  kTraceCritical = 0x0008,
  kTraceApiCall = 0x0010,
  kTraceDefault = 0x00ff,
  kTraceModuleCall = 0x0020,
  kTraceMemory = 0x0100,
  kTraceTimer = 0x0200,
  kTraceStream = 0x0400,
  kTraceDebug = 0x0800,
  kTraceInfo = 0x1000,
  kTraceTerseInfo = 0x2000,
  kTraceKeyInfo = 0x8000,
  kTraceAll = 0xffff,
};

enum TraceModule {
  kTraceUndefined = 0,
  kTraceVoice = 1,
  kTraceVideo = 2,
  kTraceUtility = 3,
  kTraceRtpRtcp = 4,
  kTraceTransport = 5,
  kTraceSrtp = 6,
  kTraceAudioCoding = 7,
  kTraceAudioMixerServer = 8,
  kTraceAudioMixerClient = 9,
  kTraceFile = 10,
  kTraceAudioProcessing = 11,
  kTraceVideoCoding = 16,
  kTraceVideoMixer = 17,
  kTraceAudioDevice = 18,
  kTraceVideoRenderer = 20,
  kTraceVideoCapture = 21,
  kTraceRemoteBitrateEstimator = 23,
};

// Receives finished trace lines on the tracing thread, one at a time.
class TraceCallback {
 public:
  // `message` is null-terminated; `length` counts the terminator.
  virtual void Print(TraceLevel level, const char* message, int length) = 0;

 protected:
  ~TraceCallback() = default;
};

// The voice engine's diagnostic channel: printf-style lines with a 71-character
// header (level, time, module and id, thread) handed to one callback. The
// instance lives while any component holds a reference.
class Trace {
 public:
  // Length of the header in front of every line's text.
  static constexpr int kBoilerplateLength = 71;

  // Adds a reference, creating the instance on the first one.
  static void CreateTrace();
  // Drops a reference, destroying the instance on the last one.
  static void ReturnTrace();

  // Mask of TraceLevel bits; 0xff at start.
  static void set_level_filter(int filter);
  static int level_filter();

  // -1 when no instance exists; otherwise installs the callback (or none).
  static int32_t SetTraceCallback(TraceCallback* callback);

  // Formats and delivers one line when the level passes the filter.
  // `id` is -1, or an engine id in the high 16 bits and a channel in the low.
  static void Add(TraceLevel level, TraceModule module, int32_t id, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 4, 5)))
#endif
      ;

  Trace() = delete;
};

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_TRACE_H_
