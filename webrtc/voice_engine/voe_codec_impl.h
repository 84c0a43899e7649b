/*
 * Declares the voice engine's codec interface, where nearly every call names a channel by id and
 * reports failure as -1. Private inheritance from EngineFacet supplies the shared data and the
 * common checks without showing them to callers, who work through VoECodec.
 */
#ifndef WEBRTC_VOICE_ENGINE_VOE_CODEC_IMPL_H_
#define WEBRTC_VOICE_ENGINE_VOE_CODEC_IMPL_H_

#include "webrtc/voice_engine/engine_facet.h"
#include "webrtc/voice_engine/include/voe_codec.h"

namespace webrtc {

// The codec interface: validates what it can, then forwards to the channel.
class VoECodecImpl : public VoECodec, private EngineFacet {
 public:
  explicit VoECodecImpl(VoiceEngineImpl* engine);
  ~VoECodecImpl() override;
  // Each object is bound to the engine given at construction, and it can be neither copied nor
  // reassigned to another.
  VoECodecImpl(const VoECodecImpl&) = delete;
  VoECodecImpl& operator=(const VoECodecImpl&) = delete;

  // Only the facet deals with the engine's release, and its result is returned as is.
  int Release() override { return ReleaseEngine(); }
  int NumOfCodecs() override;
  int GetCodec(int index, CodecInst& codec) override;
  int SetSendCodec(int channel, const CodecInst& codec) override;
  int GetSendCodec(int channel, CodecInst& codec) override;
  int SetBitRate(int channel, int bitrate_bps) override;
  int GetRecCodec(int channel, CodecInst& codec) override;
  int SetRecPayloadType(int channel, const CodecInst& codec) override;
  int GetRecPayloadType(int channel, CodecInst& codec) override;
  int SetSendCNPayloadType(int channel, int type, int frequency) override;
  int SetCodecFECStatus(int channel, bool enable) override;
  int GetFECStatus(int channel, bool& enabled) override;
  int SetVADStatus(int channel, bool enable, int mode, bool disable_dtx) override;
  int GetVADStatus(int channel, bool& enabled, int& mode, bool& disabled_dtx) override;
  int SetOpusMaxPlaybackRate(int channel, int frequency_hz) override;
  int SetOpusDtx(int channel, bool enable_dtx) override;
  int GetOpusDtx(int channel, bool* enabled) override;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOE_CODEC_IMPL_H_
