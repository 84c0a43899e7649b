#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_RENT_A_CODEC_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_RENT_A_CODEC_H_

#include <stddef.h>

#include <map>
#include <memory>
#include <optional>

#include "webrtc/modules/audio_coding/acm2/audio_decoder_kind.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"

namespace webrtc {

class AudioEncoder;
struct CodecManagerStackParameters;

// Lookups and validation over the built-in codec table; constant data and
// pure functions only.
class RentACodec {
 public:
  // Sampling frequency in Hz -> payload type.
  using CngPayloadMap = std::map<int, int>;
  using RedPayloadMap = std::map<int, int>;

  enum class RegistrationResult { kRegistered = 0, kNotThisKind = 1, kBadFrequency = 2 };

  // Error codes of ValidateCodec.
  static constexpr int kNoSuchCodec = -10;
  static constexpr int kBadPayloadType = -30;
  static constexpr int kBadPacketSize = -40;
  static constexpr int kBadRate = -50;

  // The first row with this name (any case), frequency (-1: any) and channel
  // count; Opus rows match any request for 1 or 2 channels.
  static std::optional<int> FindCodecIndex(const char* payload_name,
                                           int sampling_freq_hz,
                                           size_t channels);
  static std::optional<int> FindCodecIndex(const CodecInst& codec_inst);
  // The row index of a valid record, else one of the error codes above.
  static int ValidateCodec(const CodecInst& codec_inst);
  // ValidateCodec's index, none for an invalid record.
  static std::optional<int> CodecIndexOf(const CodecInst& codec_inst);
  static std::optional<CodecInst> CodecAt(int codec_index);
  static bool IsValidPayloadType(int payload_type);
  // Whether the row takes this many channels; none for a bad index.
  static std::optional<bool> SupportsChannels(int codec_index, size_t channels);
  // The row's decoder kind (stereo Opus has its own); none for a bad index.
  static std::optional<AudioDecoderKind> DecoderKindOf(int codec_index,
                                                       size_t channels);

  // Sets map[plfreq] = pltype for a "CN" record at 8, 16, 32 or 48 kHz.
  static RegistrationResult AddCngPayloadType(CngPayloadMap* map,
                                              const CodecInst& codec_inst);
  // Sets map[8000] = pltype for a "RED" record at 8 kHz.
  static RegistrationResult AddRedPayloadType(RedPayloadMap* map,
                                              const CodecInst& codec_inst);
  // Both maps as the table's rows register them.
  static void DefaultPayloadMaps(CngPayloadMap* cng_payload_types,
                                 RedPayloadMap* red_payload_types);

  // The encoder factories; defined with the codec manager
  // (acm2/codec_manager), which links the encoder classes.
  // The speech encoder the record names; null (logged) for an unknown name.
  static std::unique_ptr<AudioEncoder> CreateEncoder(const CodecInst& codec_inst);
  // The speech encoder of the parameters, wrapped in RED and comfort noise
  // as they ask and its rate allows; null when they hold no speech encoder.
  static std::unique_ptr<AudioEncoder> BuildEncoderStack(CodecManagerStackParameters* params);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_RENT_A_CODEC_H_
