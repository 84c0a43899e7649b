#ifndef PXF_PXF_RUNTIME_H_
#define PXF_PXF_RUNTIME_H_

// The pxf library's version text and the sink of its log lines.

namespace pxf {

// Receives every log line of the library, with a null context.
typedef void (*PxfLogCallback)(void* context, int level, const char* text);

// Null stops the library's logging.
void pxf_set_log_callback(PxfLogCallback callback);
PxfLogCallback pxf_get_log_callback();

// "1.2.1.210224001".
const char* pxf_get_version();

}  // namespace pxf

#endif  // PXF_PXF_RUNTIME_H_
