/*
 * Builds, compares and prints the codec descriptions negotiated in SDP. Full equality and the
 * looser CodecNameRateChannelsMatch share one name comparison, so they cannot disagree about
 * names; they differ only in whether the parameters count.
 */
#include "webrtc/api/audio_codecs/audio_sdp_format.h"

#include <strings.h>

namespace webrtc {

namespace {

bool NamesEqualIgnoringCase(const std::string& a, const std::string& b) {
  // The length test must stay: strncasecmp limited to a.size() would otherwise let "opus" match
  // "opusx". With it, "opus" matches only spellings such as "OPUS".
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

// The parameters stay empty, so the result equals only formats that have none either.
AudioSdpFormat::AudioSdpFormat(const char* name, int clockrate_hz, size_t num_channels)
    : name(name), clockrate_hz(clockrate_hz), num_channels(num_channels) {}

AudioSdpFormat::AudioSdpFormat(const std::string& name, int clockrate_hz, size_t num_channels)
    : name(name), clockrate_hz(clockrate_hz), num_channels(num_channels) {}

AudioSdpFormat::AudioSdpFormat(const char* name, int clockrate_hz, size_t num_channels,
                               const Parameters& parameters)
    : name(name), clockrate_hz(clockrate_hz), num_channels(num_channels), parameters(parameters) {}

AudioSdpFormat::AudioSdpFormat(const std::string& name, int clockrate_hz, size_t num_channels,
                               const Parameters& parameters)
    : name(name), clockrate_hz(clockrate_hz), num_channels(num_channels), parameters(parameters) {}

bool operator==(const AudioSdpFormat& a, const AudioSdpFormat& b) {
  // Parameter keys and values compare case-sensitively, unlike the name.
  return NamesEqualIgnoringCase(a.name, b.name) && a.clockrate_hz == b.clockrate_hz &&
         a.num_channels == b.num_channels && a.parameters == b.parameters;
}

void AudioSdpFormat::Print(std::ostream& stream, const AudioSdpFormat& format) {
  stream << "{name: " << format.name << ", clockrate_hz: " << format.clockrate_hz
         << ", num_channels: " << format.num_channels << ", parameters: {";
  // Empty for the first parameter and ", " afterwards, so no comma leads or trails.
  const char* separator = "";
  // The map iterates in key order, so equal parameters print alike whatever order they were
  // inserted in.
  for (const auto& parameter : format.parameters) {
    stream << separator << parameter.first << ": " << parameter.second;
    separator = ", ";
  }
  stream << "}}";
}

std::ostream& operator<<(std::ostream& stream, const AudioSdpFormat& format) {
  AudioSdpFormat::Print(stream, format);
  return stream;
}

bool CodecNameRateChannelsMatch(const std::string& name, int clockrate_hz, size_t num_channels,
                                const AudioSdpFormat& format) {
  return NamesEqualIgnoringCase(name, format.name) && clockrate_hz == format.clockrate_hz &&
         num_channels == format.num_channels;
}

}  // namespace webrtc
