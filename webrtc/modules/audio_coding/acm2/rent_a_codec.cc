#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"

#include <strings.h>

#include "webrtc/modules/audio_coding/acm2/builtin_audio_codec_table.h"

namespace webrtc {
namespace {

bool SameName(const char* a, const char* b) {
  return strcasecmp(a, b) == 0;
}

bool IsValidIndex(int codec_index) {
  return static_cast<unsigned>(codec_index) <
         static_cast<unsigned>(kBuiltinAudioCodecCount);
}

bool IsValidRate(const CodecInst& inst, const CodecInst& row) {
  if (SameName(inst.plname, "ilbc")) {
    return ((inst.pacsize == 240 || inst.pacsize == 480) && inst.rate == 13300) ||
           ((inst.pacsize == 160 || inst.pacsize == 320) && inst.rate == 15200);
  }
  if (SameName(inst.plname, "opus"))
    return inst.rate >= 6000 && inst.rate <= 510000;
  return inst.rate == row.rate;
}

}  // namespace

std::optional<int> RentACodec::FindCodecIndex(const char* payload_name,
                                              int sampling_freq_hz,
                                              size_t channels) {
  const bool opus = SameName(payload_name, "opus");
  for (int i = 0; i < kBuiltinAudioCodecCount; ++i) {
    const CodecInst& row = kBuiltinAudioCodecTable[i].inst;
    if (!SameName(row.plname, payload_name))
      continue;
    if (sampling_freq_hz != -1 && row.plfreq != sampling_freq_hz)
      continue;
    if (opus ? (channels == 1 || channels == 2) : row.channels == channels)
      return i;
  }
  return std::nullopt;
}

std::optional<int> RentACodec::FindCodecIndex(const CodecInst& codec_inst) {
  return FindCodecIndex(codec_inst.plname, codec_inst.plfreq,
                        codec_inst.channels);
}

int RentACodec::ValidateCodec(const CodecInst& codec_inst) {
  const std::optional<int> index = FindCodecIndex(codec_inst);
  if (!index)
    return kNoSuchCodec;
  if (!IsValidPayloadType(codec_inst.pltype))
    return kBadPayloadType;
  const BuiltinAudioCodec& row = kBuiltinAudioCodecTable[*index];
  // Comfort noise and redundancy have no packet size or rate of their own.
  if (SameName(row.inst.plname, "CN") || SameName(row.inst.plname, "red"))
    return *index;
  bool packet_size_allowed = false;
  for (int i = 0; i < row.settings.num_packet_sizes; ++i)
    packet_size_allowed |=
        codec_inst.pacsize == row.settings.packet_sizes_samples[i];
  if (codec_inst.pacsize < 1 || !packet_size_allowed)
    return kBadPacketSize;
  if (!IsValidRate(codec_inst, row.inst))
    return kBadRate;
  return *index;
}

std::optional<int> RentACodec::CodecIndexOf(const CodecInst& codec_inst) {
  const int index = ValidateCodec(codec_inst);
  if (!IsValidIndex(index))
    return std::nullopt;
  return index;
}

std::optional<CodecInst> RentACodec::CodecAt(int codec_index) {
  if (!IsValidIndex(codec_index))
    return std::nullopt;
  return kBuiltinAudioCodecTable[codec_index].inst;
}

bool RentACodec::IsValidPayloadType(int payload_type) {
  return payload_type >= 0 && payload_type <= 127;
}

std::optional<bool> RentACodec::SupportsChannels(int codec_index,
                                                 size_t channels) {
  if (!IsValidIndex(codec_index))
    return std::nullopt;
  return channels <= kBuiltinAudioCodecTable[codec_index].settings.max_channels;
}

std::optional<AudioDecoderKind> RentACodec::DecoderKindOf(int codec_index,
                                                          size_t channels) {
  if (!IsValidIndex(codec_index))
    return std::nullopt;
  const AudioDecoderKind kind = kBuiltinAudioCodecTable[codec_index].decoder_kind;
  if (kind == AudioDecoderKind::kOpus && channels == 2)
    return AudioDecoderKind::kOpus2ch;
  return kind;
}

RentACodec::RegistrationResult RentACodec::AddCngPayloadType(
    CngPayloadMap* map, const CodecInst& codec_inst) {
  if (!SameName(codec_inst.plname, "CN"))
    return RegistrationResult::kNotThisKind;
  switch (codec_inst.plfreq) {
    case 8000:
    case 16000:
    case 32000:
    case 48000:
      (*map)[codec_inst.plfreq] = codec_inst.pltype;
      return RegistrationResult::kRegistered;
    default:
      return RegistrationResult::kBadFrequency;
  }
}

RentACodec::RegistrationResult RentACodec::AddRedPayloadType(
    RedPayloadMap* map, const CodecInst& codec_inst) {
  if (!SameName(codec_inst.plname, "RED"))
    return RegistrationResult::kNotThisKind;
  if (codec_inst.plfreq != 8000)
    return RegistrationResult::kBadFrequency;
  (*map)[8000] = codec_inst.pltype;
  return RegistrationResult::kRegistered;
}

void RentACodec::DefaultPayloadMaps(CngPayloadMap* cng_payload_types,
                                    RedPayloadMap* red_payload_types) {
  for (const BuiltinAudioCodec& row : kBuiltinAudioCodecTable) {
    AddCngPayloadType(cng_payload_types, row.inst);
    AddRedPayloadType(red_payload_types, row.inst);
  }
}

}  // namespace webrtc
