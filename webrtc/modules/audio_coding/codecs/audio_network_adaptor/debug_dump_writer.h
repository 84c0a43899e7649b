#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_DEBUG_DUMP_WRITER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_DEBUG_DUMP_WRITER_H_

#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/encoder_runtime_config.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/network_metrics.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {

// Where an adaptor's observations and decisions would be dumped. This
// system has no dump format: the writer holds a file wrapper that is never
// opened, and its dumps write nothing.
class DebugDumpWriter {
 public:
  DebugDumpWriter();
  virtual ~DebugDumpWriter();
  DebugDumpWriter(const DebugDumpWriter&) = delete;
  DebugDumpWriter& operator=(const DebugDumpWriter&) = delete;

  // The latest value of every observation, at `timestamp_ms`.
  virtual void DumpNetworkMetrics(const NetworkMetrics& metrics, int64_t timestamp_ms);
  // A decided configuration, at `timestamp_ms`.
  virtual void DumpEncoderRuntimeConfig(const EncoderRuntimeConfig& config,
                                        int64_t timestamp_ms);

 private:
  const std::unique_ptr<FileWrapper> dump_file_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_AUDIO_NETWORK_ADAPTOR_DEBUG_DUMP_WRITER_H_
