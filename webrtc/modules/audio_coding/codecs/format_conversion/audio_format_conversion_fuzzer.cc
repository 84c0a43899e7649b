// Builds SDP audio formats and legacy codec records from arbitrary bytes;
// whatever the conversions report convertible must convert without a fatal
// check, and back again for the table's own names.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "webrtc/modules/audio_coding/codecs/format_conversion/audio_format_conversion.h"

// Byte 0 picks the name, bytes 1 to 3 the rate, 4 the channels, 5 and 6 the stereo parameter and 7
// the payload type. Free-form names start at byte 8, so an input of exactly 8 bytes can give an
// empty one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static const char* const kNames[] = {"opus", "OPUS", "g722", "G722", "PCMU", "telephone-event"};
  const std::string name = data[0] < 200 ? kNames[data[0] % 6]
                                         : std::string(reinterpret_cast<const char*>(data + 8),
                                                       std::min<size_t>(size - 8, 40));
  // Three bytes give 0 to 16777215, so the rate is never negative but can be 0.
  const int rate = static_cast<int>(data[1] << 16 | data[2] << 8 | data[3]);
  // The range 0 to 4 includes channel counts outside the table, zero among them.
  const size_t channels = data[4] % 5;
  webrtc::AudioSdpFormat format(name, rate, channels);
  if (data[5] & 1) format.parameters["stereo"] = std::string(1, static_cast<char>(data[6]));
  if (webrtc::CanConvertAudioSdpFormat(format)) {
    const webrtc::CodecInst ci = webrtc::AudioSdpFormatToCodecInst(data[7], format);
    if (ci.plname[sizeof(ci.plname) - 1] != '\0') abort();
    if (webrtc::CanConvertCodecInst(ci)) webrtc::CodecInstToAudioSdpFormat(ci);
  }
  // The zeroed record and a copy of at most sizeof - 1 bytes keep plname terminated whatever the
  // name's length.
  webrtc::CodecInst ci = {};
  memcpy(ci.plname, name.data(), std::min(name.size(), sizeof(ci.plname) - 1));
  ci.plfreq = rate;
  ci.channels = channels;
  if (webrtc::CanConvertCodecInst(ci)) {
    const webrtc::AudioSdpFormat back = webrtc::CodecInstToAudioSdpFormat(ci);
    if (!webrtc::CanConvertAudioSdpFormat(back)) abort();
  }
  return 0;
}
