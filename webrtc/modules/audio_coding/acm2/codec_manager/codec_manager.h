#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_CODEC_MANAGER_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_CODEC_MANAGER_H_

#include <optional>

#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/acm2/codec_manager/encoder_stack_owner.h"
#include "webrtc/modules/audio_coding/acm2/codec_manager/stack_parameters.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"

namespace webrtc {

// Validates and keeps the send codec with its VAD, FEC and RED switches, and
// installs the encoder stack they make. Not thread-safe.
class CodecManager {
 public:
  bool RegisterSendCodec(const CodecInst& send_codec);
  bool SetCopyRed(bool enable);
  bool SetCodecFec(bool enable);
  bool SetVad(bool enable, int mode);
  // Builds the stack into the owner; after only a VAD, FEC or RED change the
  // speech encoder already there is kept. False leaves the old stack.
  bool MakeEncoder(RentACodec* rac, EncoderStackOwner* owner);
  static CodecInst ForgeCodecInst(const AudioEncoder* encoder);

  const std::optional<CodecInst>& GetCodecInst() const { return send_codec_inst_; }
  void UnsetCodecInst() { send_codec_inst_.reset(); }
  CodecManagerStackParameters* GetStackParams() { return &codec_stack_params_; }

 private:
  std::optional<CodecInst> send_codec_inst_;
  CodecManagerStackParameters codec_stack_params_;
  bool recreate_encoder_ = true;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_CODEC_MANAGER_CODEC_MANAGER_H_
