#ifndef WEBRTC_VOICE_ENGINE_INCLUDE_VOE_CODEC_H_
#define WEBRTC_VOICE_ENGINE_INCLUDE_VOE_CODEC_H_

#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {

// The legacy codec interface: send and receive codecs, comfort noise, FEC,
// VAD/DTX and the Opus settings of a channel named by its id. 0 or -1, the
// reason in the engine's last error.
class VoECodec {
 public:
  static VoECodec* GetInterface(VoiceEngine* voice_engine);
  virtual int Release() = 0;

  // The built-in codec table; usable before Init.
  virtual int NumOfCodecs() = 0;
  virtual int GetCodec(int index, CodecInst& codec) = 0;

  virtual int SetSendCodec(int channel, const CodecInst& codec) = 0;
  virtual int GetSendCodec(int channel, CodecInst& codec) = 0;
  // The encoder's target rate (the probing interval is 3000 ms).
  virtual int SetBitRate(int channel, int bitrate_bps) = 0;
  virtual int GetRecCodec(int channel, CodecInst& codec) = 0;
  // Payload type -1 removes the codec from the receive side.
  virtual int SetRecPayloadType(int channel, const CodecInst& codec) = 0;
  virtual int GetRecPayloadType(int channel, CodecInst& codec) = 0;
  // Payload types 96..127 at 16000 or 32000 Hz.
  virtual int SetSendCNPayloadType(int channel, int type, int frequency) = 0;
  virtual int SetCodecFECStatus(int channel, bool enable) = 0;
  virtual int GetFECStatus(int channel, bool& enabled) = 0;
  // Modes other than 1, 2 and 3 are taken as 0.
  virtual int SetVADStatus(int channel, bool enable, int mode = 0, bool disable_dtx = false) = 0;
  virtual int GetVADStatus(int channel, bool& enabled, int& mode, bool& disabled_dtx) = 0;
  virtual int SetOpusMaxPlaybackRate(int channel, int frequency_hz) = 0;
  virtual int SetOpusDtx(int channel, bool enable_dtx) = 0;
  // -1 when the channel has no encoder.
  virtual int GetOpusDtx(int channel, bool* enabled) = 0;

 protected:
  VoECodec() = default;
  virtual ~VoECodec() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_INCLUDE_VOE_CODEC_H_
