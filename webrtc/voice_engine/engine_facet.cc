/*
 * Backs interface objects with calls on the engine's shared data, where a failed check leaves its
 * error code for the caller to fetch.
 */
#include "webrtc/voice_engine/engine_facet.h"

#include <stdarg.h>
#include <stdio.h>

#include "webrtc/voice_engine/voice_engine_impl.h"

namespace webrtc {

EngineFacet::EngineFacet(VoiceEngineImpl* engine) : shared_(&engine->shared()), engine_(engine) {}

int EngineFacet::ReleaseEngine() { return engine_->Release(); }

bool EngineFacet::CheckInitialized() {
  if (shared_->statistics().Initialized()) return true;
  shared_->SetLastError(8026, kTraceError);
  return false;
}

voe::VoiceChannelOwner EngineFacet::Locate(int channel, const char* message) {
  voe::VoiceChannelOwner owner = shared_->channel_manager().GetChannel(channel);
  if (!owner.channel()) shared_->SetLastError(8002, kTraceError, message);
  return owner;
}

void EngineFacet::TraceApiCall(const char* format, ...) const {
  char text[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut, and the result is still terminated.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // Passing the text through "%s" keeps percent signs in it from being read as a format again.
  Trace::Add(kTraceApiCall, kTraceVoice, static_cast<int32_t>((shared_->instance_id() << 16) + 99),
             "%s", text);
}

}  // namespace webrtc
