/*
 * Carries log lines from the codec's printf-style call to an installed sink. WelsLogPrint joins
 * the level prefix and the caller's format and passes them through the log context's function
 * pointer; CodecTrace turns the context's untyped pointer back into the trace, whose Print filters
 * by level, formats and calls the sink. The context points into the trace that owns it, so the
 * trace must outlive its users.
 */
#include "codec/common/trace.h"

#include <stdio.h>
#include <string.h>

#include "codec/common/utils.h"
#include "pxf/pxf_runtime.h"

namespace wels {
namespace {

void WelsTraceDefaultSink(void* /*context*/, int /*level*/, const char* text) { fprintf(stderr, "%s\n", text); }

// Each prefix holds one %p, which WelsLogPrint fills with the instance pointer.
const char* LevelPrefix(int32_t level) {
  switch (level) {
    case WELS_LOG_ERROR:
      return "[OpenH264] this = 0x%p, Error:";
    case WELS_LOG_WARNING:
      return "[OpenH264] this = 0x%p, Warning:";
    case WELS_LOG_INFO:
      return "[OpenH264] this = 0x%p, Info:";
    case WELS_LOG_DEBUG:
      return "[OpenH264] this = 0x%p, Debug:";
    default:
      return "[OpenH264] this = 0x%p, Detail:";
  }
}

}  // namespace

WelsTrace::WelsTrace()
    : level_(WELS_LOG_WARNING),
      sink_(WelsTraceDefaultSink),
      sink_context_(nullptr),
      log_context_{&WelsTrace::CodecTrace, this, nullptr} {}

WelsTrace::~WelsTrace() { sink_ = nullptr; }

void WelsTrace::SetTraceLevel(int32_t level) {
  if (level >= 0) level_ = level;
}

void WelsTrace::SetTraceCallback(WelsTraceCallback sink) {
  sink_ = sink;
  // Done before the null check, so that a null sink also clears pxf's callback.
  pxf::pxf_set_log_callback(sink);
  if (sink == nullptr) return;
  char text[kMaxLogLineBytes];
  WelsFormatText(text, sizeof(text), "pxf version: %s", pxf::pxf_get_version());
  // Bypasses Print, so neither the level nor the stored context applies.
  sink(nullptr, 0, text);
}

void WelsTrace::SetTraceCallbackContext(void* context) { sink_context_ = context; }

void WelsTrace::SetCodecInstance(void* instance) { log_context_.pCodecInstance = instance; }

void WelsTrace::Print(int32_t level, const char* format, va_list args) {
  if (level > level_) return;
  char text[kMaxLogLineBytes] = {};
  WelsFormatTextV(text, sizeof(text), format, args);
  if (sink_ != nullptr) sink_(sink_context_, level, text);
}

void WelsTrace::CodecTrace(void* trace, int32_t level, const char* format, va_list args) {
  static_cast<WelsTrace*>(trace)->Print(level, format, args);
}

void WelsLogPrint(SLogContext* context, int32_t level, const char* format, ...) {
  if (context == nullptr || context->pfLog == nullptr) return;
  // The prefix and the caller's format become one format, filled by the sink's
  // formatter with the caller's arguments.
  char line_format[kMaxLogLineBytes] = {};
  // Uses up the prefix's %p here, leaving only the caller's conversions for the arguments: "value
  // %d" becomes "...Info:value %d".
  WelsFormatText(line_format, sizeof(line_format), LevelPrefix(level), context->pCodecInstance);
  WelsAppendText(line_format, sizeof(line_format), format);
  va_list args;
  va_start(args, format);
  context->pfLog(context->pLogCtx, level, line_format, args);
  va_end(args);
}

}  // namespace wels
