/*
 * Offers and makes audio encoders from a table that pairs each codec name with its capability
 * query and its maker. The offered list starts from fixed candidates, drops those the process-wide
 * switches rule out, and then asks the codec for its capabilities. Queries and creation go
 * straight to the table without looking at the switches, so a format that is not offered can still
 * be made.
 */
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"

#include <strings.h>

#include "webrtc/api/audio_codecs/audio_encoder_format_switches.h"
#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/pcm16b/audio_encoder_pcm16b.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

namespace {

// Both functions get the format unchecked and refuse a bad one themselves, with nullopt or null.
struct EncoderKind {
  const char* name;
  std::optional<AudioCodecCaps> (*caps)(const AudioSdpFormat&);
  std::unique_ptr<AudioEncoder> (*make)(int, const AudioSdpFormat&);
};

// Makes any encoder whose configuration comes from the format and payload type; the table also
// uses it for iLBC. A format that gives no configuration yields null.
template <typename Encoder>
std::unique_ptr<AudioEncoder> MakePcm(int payload_type, const AudioSdpFormat& format) {
  const auto config = Encoder::SdpToConfig(format, payload_type);
  if (!config)
    return nullptr;
  return std::make_unique<Encoder>(*config);
}

const EncoderKind kEncoderKinds[] = {
    {"ILBC", AudioEncoderIlbc::QueryAudioEncoder, MakePcm<AudioEncoderIlbc>},
    {"opus", AudioEncoderOpus::QueryAudioEncoder,
     [](int payload_type, const AudioSdpFormat& format) -> std::unique_ptr<AudioEncoder> {
       // The configuration is worked out here only to refuse bad formats, since the constructor
       // takes the format itself.
       if (!AudioEncoderOpus::SdpToConfig(format))
         return nullptr;
       return std::make_unique<AudioEncoderOpus>(payload_type, format);
     }},
    {"L16", AudioEncoderPcm16B::QueryAudioEncoder, MakePcm<AudioEncoderPcm16B>},
    {"PCMA", AudioEncoderPcmA::QueryAudioEncoder, MakePcm<AudioEncoderPcmA>},
    {"PCMU", AudioEncoderPcmU::QueryAudioEncoder, MakePcm<AudioEncoderPcmU>},
};

const EncoderKind* FindKind(const AudioSdpFormat& format) {
  for (const EncoderKind& kind : kEncoderKinds)
    if (strcasecmp(format.name.c_str(), kind.name) == 0)
      return &kind;
  return nullptr;
}

bool IsStereoParam(const AudioSdpFormat& format) {
  const auto it = format.parameters.find("stereo");
  return it != format.parameters.end() && it->second == "1";
}

// Tells whether the switches let a format be offered. Each Opus rate is blocked by the switches
// for the other rates, so with none set all three rates pass, and with two set none does.
bool PassesSwitches(const AudioSdpFormat& format) {
  const AudioEncoderFormatSwitches& s = AudioEncoderFormatSwitchesGlobal;
  const bool opus = strcasecmp(format.name.c_str(), "opus") == 0;
  if (opus && format.clockrate_hz == 16000)
    return !s.opus_nb_only && !s.opus_fb_only;
  if (opus && format.clockrate_hz == 8000)
    return !s.opus_wb_only && !s.opus_fb_only;
  // Formats at other rates, such as PCMU at 8000, are untouched by the switches.
  if (format.clockrate_hz != 48000)
    return true;
  if (opus && (s.opus_nb_only || s.opus_wb_only))
    return false;
  // Exactly one of the two 48000 Opus candidates gets through here: the one with stereo=1 if
  // opus_stereo_only is set, else the other.
  return s.opus_stereo_only ? IsStereoParam(format) : !IsStereoParam(format);
}

}  // namespace

std::vector<AudioCodecSpec> BuiltinAudioEncoderFactory::SupportedEncoders() {
  // The candidates are fixed and built once, but the filtering below runs on every call because
  // the switches can change. Their order is the order of the offer.
  static const std::vector<AudioSdpFormat> candidates = [] {
    const AudioSdpFormat::Parameters fec = {{"minptime", "10"}, {"useinbandfec", "1"}};
    const AudioSdpFormat::Parameters stereo = {
        {"minptime", "10"}, {"stereo", "1"}, {"useinbandfec", "1"}};
    return std::vector<AudioSdpFormat>{
        {"opus", 16000, 1, fec}, {"opus", 48000, 2, fec}, {"opus", 48000, 2, stereo},
        {"opus", 8000, 1, fec},  {"ILBC", 8000, 1},       {"PCMU", 8000, 1},
        {"PCMA", 8000, 1},
    };
  }();
  std::vector<AudioCodecSpec> specs;
  for (const AudioSdpFormat& format : candidates) {
    if (!PassesSwitches(format))
      continue;
    // A format whose codec reports no capabilities is left out.
    if (const auto caps = EncoderCaps(format))
      specs.push_back({format, *caps});
  }
  return specs;
}

std::optional<AudioCodecCaps> BuiltinAudioEncoderFactory::EncoderCaps(const AudioSdpFormat& format) {
  const EncoderKind* kind = FindKind(format);
  return kind ? kind->caps(format) : std::nullopt;
}

std::unique_ptr<AudioEncoder> BuiltinAudioEncoderFactory::CreateEncoder(
    int payload_type, const AudioSdpFormat& format) {
  const EncoderKind* kind = FindKind(format);
  return kind ? kind->make(payload_type, format) : nullptr;
}

rtc::scoped_refptr<AudioEncoderFactory> CreateAudioEncoderFactory() {
  return rtc::scoped_refptr<AudioEncoderFactory>(
      new rtc::RefCountedObject<BuiltinAudioEncoderFactory>());
}

}  // namespace webrtc
