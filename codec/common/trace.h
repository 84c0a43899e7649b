#ifndef CODEC_COMMON_TRACE_H_
#define CODEC_COMMON_TRACE_H_

// The per-instance trace of an encoder or decoder. The codec's internals log
// through a log context; each line gets the prefix "[OpenH264] this = 0x%p, "
// with the instance pointer and the level word, is cut to 1024 bytes and
// reaches the sink when its level is at or below the configured one.

#include <stdarg.h>
#include <stdint.h>

#include "codec/api/codec_def.h"

namespace wels {

constexpr int32_t kMaxLogLineBytes = 1024;

// Handed to the codec's internals: every line goes to pfLog(pLogCtx, ...).
struct SLogContext {
  void (*pfLog)(void* log_ctx, int32_t level, const char* format, va_list args);
  void* pLogCtx;
  void* pCodecInstance;  // printed in every line
};

class WelsTrace {
 public:
  // Level 2, the standard-error sink, no sink context, no instance.
  WelsTrace();
  ~WelsTrace();
  WelsTrace(const WelsTrace&) = delete;
  WelsTrace& operator=(const WelsTrace&) = delete;

  // Stored when 0 or more, else ignored.
  void SetTraceLevel(int32_t level);
  // Also installed as the pxf library's log sink; a sink is called at once
  // with context null, level 0 and "pxf version: " and the library's version.
  void SetTraceCallback(WelsTraceCallback sink);
  void SetTraceCallbackContext(void* context);
  void SetCodecInstance(void* instance);

  int32_t level() const { return level_; }
  SLogContext* log_context() { return &log_context_; }

  // Formats and delivers one line of the given level (dropped above the
  // configured level).
  void Print(int32_t level, const char* format, va_list args);

 private:
  static void CodecTrace(void* trace, int32_t level, const char* format, va_list args);

  int32_t level_;
  WelsTraceCallback sink_;
  void* sink_context_;
  SLogContext log_context_;
};

// The codec's logging call.
void WelsLogPrint(SLogContext* context, int32_t level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace wels

#endif  // CODEC_COMMON_TRACE_H_
