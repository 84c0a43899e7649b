/*
 * Translates codec descriptions between CodecInst and AudioSdpFormat. Only G.722 and Opus, matched
 * by name, need real conversion, because the two forms disagree on their clock rate or channel
 * count; other codecs pass through. The converters stop the program on a combination they can't
 * express, so callers with unchecked input should ask the matching CanConvert function first. The
 * accepted combinations are spelled out in both places and must be changed together.
 */
#include "webrtc/modules/audio_coding/codecs/format_conversion/audio_format_conversion.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

// Ignores case, so "G722" matches too; the converters then write the lower-case name.
bool IsName(const std::string& name, const char* expected) {
  return strcasecmp(name.c_str(), expected) == 0;
}

CodecInst MakeCodecInst(int payload_type, const std::string& name, int frequency_hz,
                        size_t channels) {
  CodecInst ci = {};
  ci.pltype = payload_type;
  // A name too long for the field is cut, leaving room for the terminator.
  const size_t length = std::min(name.size(), sizeof(ci.plname) - 1);
  memcpy(ci.plname, name.data(), length);
  ci.plname[length] = '\0';
  ci.plfreq = frequency_hz;
  ci.channels = channels;
  return ci;
}

// The "stereo" parameter of an Opus format: 1 or 2 channels, 0 for a value
// that is neither "0" nor "1".
size_t OpusChannelsOf(const AudioSdpFormat& audio_format) {
  const auto stereo = audio_format.parameters.find("stereo");
  if (stereo == audio_format.parameters.end() || stereo->second == "0") return 1;
  if (stereo->second == "1") return 2;
  return 0;
}

}  // namespace

bool CanConvertCodecInst(const CodecInst& ci) {
  // strnlen stops at the end of the field, so a name that fills it without a terminator is not
  // read past.
  const std::string name(ci.plname, strnlen(ci.plname, sizeof(ci.plname)));
  if (IsName(name, "g722")) return ci.plfreq == 16000 && (ci.channels == 1 || ci.channels == 2);
  if (IsName(name, "opus")) {
    if (ci.plfreq == 16000 || ci.plfreq == 8000) return ci.channels == 1;
    return ci.plfreq == 48000 && (ci.channels == 1 || ci.channels == 2);
  }
  return true;
}

bool CanConvertAudioSdpFormat(const AudioSdpFormat& audio_format) {
  if (IsName(audio_format.name, "g722")) {
    return audio_format.clockrate_hz == 8000 &&
           (audio_format.num_channels == 1 || audio_format.num_channels == 2);
  }
  if (IsName(audio_format.name, "opus")) {
    // Channel count and "stereo" are not looked at for these rates; the conversion makes the
    // result mono.
    if (audio_format.clockrate_hz == 16000 || audio_format.clockrate_hz == 8000) return true;
    return audio_format.clockrate_hz == 48000 && audio_format.num_channels == 2 &&
           OpusChannelsOf(audio_format) != 0;
  }
  return true;
}

AudioSdpFormat CodecInstToAudioSdpFormat(const CodecInst& ci) {
  const std::string name(ci.plname, strnlen(ci.plname, sizeof(ci.plname)));
  if (IsName(name, "g722")) {
    RTC_CHECK_EQ(16000, ci.plfreq);
    RTC_CHECK(ci.channels == 1 || ci.channels == 2);
    // SDP gives G.722 a clock rate of 8000 although it samples at 16000.
    return AudioSdpFormat("g722", 8000, ci.channels);
  }
  if (IsName(name, "opus")) {
    if (ci.plfreq == 16000 || ci.plfreq == 8000) {
      RTC_CHECK(ci.channels == 1);
      return AudioSdpFormat("opus", ci.plfreq, 1);
    }
    RTC_CHECK_EQ(48000, ci.plfreq);
    RTC_CHECK(ci.channels == 1 || ci.channels == 2);
    // Opus at 48000 is written with 2 channels even for mono; only the "stereo" parameter tells
    // the two apart.
    return ci.channels == 1 ? AudioSdpFormat("opus", 48000, 2)
                            : AudioSdpFormat("opus", 48000, 2, {{"stereo", "1"}});
  }
  return AudioSdpFormat(name, ci.plfreq, ci.channels);
}

// The payload type is passed in separately because an AudioSdpFormat has none; the opposite
// conversion drops it.
CodecInst AudioSdpFormatToCodecInst(int payload_type, const AudioSdpFormat& audio_format) {
  if (IsName(audio_format.name, "g722")) {
    RTC_CHECK_EQ(8000, audio_format.clockrate_hz);
    RTC_CHECK(audio_format.num_channels == 1 || audio_format.num_channels == 2);
    return MakeCodecInst(payload_type, "g722", 16000, audio_format.num_channels);
  }
  if (IsName(audio_format.name, "opus")) {
    if (audio_format.clockrate_hz == 16000 || audio_format.clockrate_hz == 8000)
      return MakeCodecInst(payload_type, "opus", audio_format.clockrate_hz, 1);
    RTC_CHECK_EQ(48000, audio_format.clockrate_hz);
    RTC_CHECK(2 == audio_format.num_channels);
    const size_t channels = OpusChannelsOf(audio_format);
    // OpusChannelsOf returns 0 only when the parameter is present, so at() finds it and the
    // failure message can show its value.
    if (channels == 0) RTC_CHECK(false) << "stereo=" << audio_format.parameters.at("stereo");
    return MakeCodecInst(payload_type, "opus", 48000, channels);
  }
  return MakeCodecInst(payload_type, audio_format.name, audio_format.clockrate_hz,
                       audio_format.num_channels);
}

}  // namespace webrtc
