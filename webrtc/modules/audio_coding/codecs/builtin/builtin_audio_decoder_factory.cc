/*
 * Turns an SDP format into a decoder by way of one table, which holds a name, an acceptance test
 * and a maker for each codec. A lookup by name finds the row, the test decides on rate, channels
 * and parameters, and only then may the maker run. SupportsDecoder and CreateDecoder share these
 * steps, so they agree on what can be made. The offered list is written out separately and must
 * stay within what the table accepts.
 */
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"

#include <strings.h>

#include <optional>

#include "webrtc/modules/audio_coding/codecs/g711/audio_decoder_pcm.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_decoder_ilbc.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_decoder_opus.h"
#include "webrtc/modules/audio_coding/codecs/pcm16b/audio_decoder_pcm16b.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

namespace {

// One codec. `make` relies on `accepts` having returned true for the same format and doesn't check
// again.
struct DecoderKind {
  const char* name;
  bool (*accepts)(const AudioSdpFormat&);
  std::unique_ptr<AudioDecoder> (*make)(const AudioSdpFormat&);
};

// Opus channels from "stereo": absent or "0" mono, "1" stereo, else none.
std::optional<size_t> OpusChannels(const AudioSdpFormat& format) {
  const auto it = format.parameters.find("stereo");
  if (it == format.parameters.end() || it->second == "0")
    return 1;
  if (it->second == "1")
    return 2;
  return std::nullopt;
}

bool AcceptsOpus(const AudioSdpFormat& f) {
  if (!OpusChannels(f))
    return false;
  // At 48000 the format must name two channels even for mono, as the Opus RTP mapping asks;
  // "stereo" alone sets the decoded count.
  return ((f.clockrate_hz == 8000 || f.clockrate_hz == 16000) && f.num_channels == 1) ||
         (f.clockrate_hz == 48000 && f.num_channels == 2);
}

const DecoderKind kDecoderKinds[] = {
    {"pcmu", [](const AudioSdpFormat& f) { return f.clockrate_hz == 8000 && f.num_channels >= 1; },
     [](const AudioSdpFormat& f) -> std::unique_ptr<AudioDecoder> {
       return std::make_unique<AudioDecoderPcmU>(f.num_channels);
     }},
    {"pcma", [](const AudioSdpFormat& f) { return f.clockrate_hz == 8000 && f.num_channels >= 1; },
     [](const AudioSdpFormat& f) -> std::unique_ptr<AudioDecoder> {
       return std::make_unique<AudioDecoderPcmA>(f.num_channels);
     }},
    {"ilbc", [](const AudioSdpFormat& f) { return f.clockrate_hz == 8000 && f.num_channels == 1; },
     [](const AudioSdpFormat&) -> std::unique_ptr<AudioDecoder> {
       return std::make_unique<AudioDecoderIlbcImpl>();
     }},
    // 10 ms at the clock rate must be whole samples.
    {"l16",
     [](const AudioSdpFormat& f) {
       // For example, 44100 gives 441 samples and passes, while 11025 would give 110.25 and is
       // refused.
       return f.num_channels >= 1 && f.clockrate_hz > 0 && f.clockrate_hz % 100 == 0;
     },
     [](const AudioSdpFormat& f) -> std::unique_ptr<AudioDecoder> {
       return std::make_unique<AudioDecoderPcm16B>(f.clockrate_hz, f.num_channels);
     }},
    {"opus", AcceptsOpus,
     [](const AudioSdpFormat& f) -> std::unique_ptr<AudioDecoder> {
       // The dereference relies on AcceptsOpus, which refuses formats for which OpusChannels has
       // no value.
       return std::make_unique<AudioDecoderOpusImpl>(*OpusChannels(f), f.clockrate_hz);
     }},
};

// Compares names without regard to letter case, so "OPUS" finds "opus". Null means that no codec
// has that name.
const DecoderKind* FindKind(const AudioSdpFormat& format) {
  for (const DecoderKind& kind : kDecoderKinds)
    if (strcasecmp(format.name.c_str(), kind.name) == 0)
      return &kind;
  return nullptr;
}

// Sets both flags from one argument, overwriting those in `caps`, so that a codec has either
// comfort noise or network adaption.
AudioCodecSpec Spec(AudioSdpFormat format, AudioCodecCaps caps, bool network_adaption) {
  caps.allow_comfort_noise = !network_adaption;
  caps.supports_network_adaption = network_adaption;
  return {std::move(format), caps};
}

}  // namespace

const std::vector<AudioCodecSpec>& BuiltinAudioDecoderFactory::SupportedDecoders() {
  // Built once on first use and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const std::vector<AudioCodecSpec> specs = [] {
    const AudioSdpFormat::Parameters fec = {{"minptime", "10"}, {"useinbandfec", "1"}};
    const AudioSdpFormat::Parameters stereo = {
        {"minptime", "10"}, {"stereo", "1"}, {"useinbandfec", "1"}};
    return std::vector<AudioCodecSpec>{
        Spec({"opus", 16000, 1, fec}, {16000, 1, 15600, 8000, 16000}, true),
        Spec({"opus", 8000, 1, fec}, {8000, 1, 12288, 8192, 49152}, true),
        Spec({"opus", 48000, 2, fec}, {48000, 1, 48000, 8192, 49152}, true),
        Spec({"opus", 48000, 2, stereo}, {48000, 2, 64000, 8192, 65536}, true),
        Spec({"ILBC", 8000, 1}, {8000, 1, 13300}, false),
        Spec({"PCMU", 8000, 1}, {8000, 1, 64000}, false),
        Spec({"PCMA", 8000, 1}, {8000, 1, 64000}, false),
    };
  }();
  return specs;
}

bool BuiltinAudioDecoderFactory::SupportsDecoder(const AudioSdpFormat& format) {
  const DecoderKind* kind = FindKind(format);
  return kind && kind->accepts(format);
}

std::unique_ptr<AudioDecoder> BuiltinAudioDecoderFactory::CreateDecoder(
    const AudioSdpFormat& format) {
  const DecoderKind* kind = FindKind(format);
  // The order matters: a missing row can't be asked, and the maker must not see a refused format.
  if (!kind || !kind->accepts(format))
    return nullptr;
  std::unique_ptr<AudioDecoder> decoder = kind->make(format);
  if (decoder) {
    const int expected_sample_rate_hz = format.clockrate_hz;
    // A decoder running at another rate than the format's would give wrong durations, so a
    // mismatch ends the program.
    RTC_CHECK(expected_sample_rate_hz == decoder->SampleRateHz());
  }
  return decoder;
}

rtc::scoped_refptr<AudioDecoderFactory> CreateAudioDecoderFactory() {
  // RefCountedObject adds the reference counting that the factory class lacks by itself.
  return rtc::scoped_refptr<AudioDecoderFactory>(
      new rtc::RefCountedObject<BuiltinAudioDecoderFactory>());
}

}  // namespace webrtc
