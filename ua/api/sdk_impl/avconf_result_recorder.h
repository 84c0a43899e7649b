#ifndef UA_API_SDK_IMPL_AVCONF_RESULT_RECORDER_H_
#define UA_API_SDK_IMPL_AVCONF_RESULT_RECORDER_H_

#include <stdint.h>

// Where the SDK core leaves the result of an applied remote configuration
// for the join report: the result code and the fetch's milliseconds.
class AvConfResultRecorder {
 public:
  virtual ~AvConfResultRecorder() = default;
  virtual void RecordAvConfResult(int32_t result, int64_t duration_ms) = 0;
};

#endif  // UA_API_SDK_IMPL_AVCONF_RESULT_RECORDER_H_
