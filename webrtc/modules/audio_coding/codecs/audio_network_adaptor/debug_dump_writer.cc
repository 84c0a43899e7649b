/*
 * Keeps the adaptor's dump calls available while both drop their arguments; construction makes the
 * file wrapper that the writer owns.
 */
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/debug_dump_writer.h"

namespace webrtc {

DebugDumpWriter::DebugDumpWriter() : dump_file_(FileWrapper::Create()) {}

DebugDumpWriter::~DebugDumpWriter() = default;

void DebugDumpWriter::DumpNetworkMetrics(const NetworkMetrics&, int64_t) {}

void DebugDumpWriter::DumpEncoderRuntimeConfig(const EncoderRuntimeConfig&, int64_t) {}

}  // namespace webrtc
