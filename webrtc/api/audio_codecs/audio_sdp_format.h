#ifndef WEBRTC_API_AUDIO_CODECS_AUDIO_SDP_FORMAT_H_
#define WEBRTC_API_AUDIO_CODECS_AUDIO_SDP_FORMAT_H_

#include <stddef.h>

#include <map>
#include <ostream>
#include <string>

namespace webrtc {

// A codec as negotiated in SDP: name, clock rate, channels and the format
// parameters.
struct AudioSdpFormat {
  using Parameters = std::map<std::string, std::string>;

  AudioSdpFormat(const char* name, int clockrate_hz, size_t num_channels);
  AudioSdpFormat(const std::string& name, int clockrate_hz, size_t num_channels);
  AudioSdpFormat(const char* name, int clockrate_hz, size_t num_channels,
                 const Parameters& parameters);
  AudioSdpFormat(const std::string& name, int clockrate_hz, size_t num_channels,
                 const Parameters& parameters);
  AudioSdpFormat(const AudioSdpFormat&) = default;
  AudioSdpFormat(AudioSdpFormat&&) = default;
  AudioSdpFormat& operator=(const AudioSdpFormat&) = default;
  AudioSdpFormat& operator=(AudioSdpFormat&&) = default;

  // Names equal ignoring case, the other fields exactly.
  friend bool operator==(const AudioSdpFormat& a, const AudioSdpFormat& b);
  friend bool operator!=(const AudioSdpFormat& a, const AudioSdpFormat& b) { return !(a == b); }

  // Writes "{name: opus, clockrate_hz: 48000, num_channels: 2, parameters: {stereo: 1}}".
  static void Print(std::ostream& stream, const AudioSdpFormat& format);

  std::string name;
  int clockrate_hz;
  size_t num_channels;
  Parameters parameters;
};

// The format's text, as Print writes it.
std::ostream& operator<<(std::ostream& stream, const AudioSdpFormat& format);

// Whether name (ignoring case), clock rate and channels match; the
// parameters are not compared.
bool CodecNameRateChannelsMatch(const std::string& name, int clockrate_hz, size_t num_channels,
                                const AudioSdpFormat& format);

}  // namespace webrtc

#endif  // WEBRTC_API_AUDIO_CODECS_AUDIO_SDP_FORMAT_H_
