#include "webrtc/voice_engine/voice_engine_impl.h"

namespace webrtc {

VoiceEngineImpl::VoiceEngineImpl()
    : codec_(this), file_(this), network_(this), rtp_rtcp_(this), base_(this) {}

// Members go in reverse order: the base (terminating), the interfaces, then
// the shared data.
VoiceEngineImpl::~VoiceEngineImpl() = default;

int VoiceEngineImpl::Release() {
  const int remaining = --ref_count_;
  if (remaining != 0) return remaining;
  Trace::Add(kTraceApiCall, kTraceVoice, -1, "VoiceEngineImpl self deleting (voiceEngine=0x%p)",
             static_cast<void*>(this));
  base_.Terminate();
  delete this;
  return 0;
}

VoiceEngine* VoiceEngine::Create() {
  VoiceEngineImpl* engine = new VoiceEngineImpl();
  engine->AddRef();
  return engine;
}

bool VoiceEngine::Delete(VoiceEngine*& voice_engine) {
  if (voice_engine == nullptr) return false;
  const int remaining = voice_engine->Release();
  voice_engine = nullptr;
  if (remaining != 0) {
    Trace::Add(kTraceWarning, kTraceVoice, -1,
               "VoiceEngine::Delete did not release the very last reference.  %d references remain.",
               remaining);
  }
  return true;
}

namespace {

template <typename Interface>
Interface* Lookup(VoiceEngine* voice_engine, Interface& (VoiceEngineImpl::*facet)()) {
  if (voice_engine == nullptr) return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return &(engine->*facet)();
}

}  // namespace

VoEBase* VoEBase::GetInterface(VoiceEngine* voice_engine) {
  return Lookup<VoEBaseImpl>(voice_engine, &VoiceEngineImpl::base);
}

VoECodec* VoECodec::GetInterface(VoiceEngine* voice_engine) {
  return Lookup<VoECodecImpl>(voice_engine, &VoiceEngineImpl::codec);
}

VoEFile* VoEFile::GetInterface(VoiceEngine* voice_engine) {
  return Lookup<VoEFileImpl>(voice_engine, &VoiceEngineImpl::file);
}

VoENetwork* VoENetwork::GetInterface(VoiceEngine* voice_engine) {
  return Lookup<VoENetworkImpl>(voice_engine, &VoiceEngineImpl::network);
}

VoERTP_RTCP* VoERTP_RTCP::GetInterface(VoiceEngine* voice_engine) {
  return Lookup<VoERTP_RTCPImpl>(voice_engine, &VoiceEngineImpl::rtp_rtcp);
}

}  // namespace webrtc
