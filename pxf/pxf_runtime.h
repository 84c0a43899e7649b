#ifndef PXF_PXF_RUNTIME_H_
#define PXF_PXF_RUNTIME_H_

// The pxf library's version text and its log writer.

namespace pxf {

// Receives every log line of the library, with a null context; the text holds
// the "[PXF-tag:line]" prefix and the message, without a line end.
typedef void (*PxfLogCallback)(void* context, int level, const char* text);

// Log levels of the library's messages; lines below kPxfLogMinLevel are dropped.
constexpr int kPxfLogDebug = 0;
constexpr int kPxfLogInfo = 1;
constexpr int kPxfLogWarning = 2;
constexpr int kPxfLogError = 3;
constexpr int kPxfLogMinLevel = kPxfLogInfo;

// The log line buffer, prefix, message and line feed included.
constexpr int kPxfLogBufferSize = 4096;

// Null removes the callback.
void pxf_set_log_callback(PxfLogCallback callback);
PxfLogCallback pxf_get_log_callback();

// "1.2.1.210224001".
const char* pxf_get_version();

// The library's single log writer: the line goes to the callback and, with a
// line feed, to standard output. The callback must not log through the library.
void pxf_log(int level, const char* tag, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Readies the line buffer; runs during static initialisation.
void pxf_log_startup();
// Frees the line buffer; runs at process exit. Later lines are dropped.
void pxf_log_shutdown();

}  // namespace pxf

#endif  // PXF_PXF_RUNTIME_H_
