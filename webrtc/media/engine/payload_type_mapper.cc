#include "webrtc/media/engine/payload_type_mapper.h"

#include <strings.h>


namespace cricket {
namespace {

struct InitialMapping {
  const char* name;
  int clockrate_hz;
  size_t channels;
  webrtc::AudioSdpFormat::Parameters parameters;
  int payload_type;
};

// Static payload types (RFC 3551) and those the system uses everywhere.
const InitialMapping* InitialMappings(size_t* count) {
  static const webrtc::AudioSdpFormat::Parameters kOpusFec = {{"minptime", "10"},
                                                               {"useinbandfec", "1"}};
  static const webrtc::AudioSdpFormat::Parameters kOpusStereoFec = {
      {"minptime", "10"}, {"useinbandfec", "1"}, {"stereo", "1"}};
  static const InitialMapping kMappings[] = {
      {"PCMU", 8000, 1, {}, 0},
      {"GSM", 8000, 1, {}, 3},
      {"G723", 8000, 1, {}, 4},
      {"DVI4", 8000, 1, {}, 5},
      {"DVI4", 16000, 1, {}, 6},
      {"LPC", 8000, 1, {}, 7},
      {"PCMA", 8000, 1, {}, 8},
      {"G722", 8000, 1, {}, 9},
      {"L16", 44100, 2, {}, 10},
      {"L16", 44100, 1, {}, 11},
      {"QCELP", 8000, 1, {}, 12},
      {"CN", 8000, 1, {}, 13},
      {"MPA", 90000, 0, {}, 14},
      {"MPA", 90000, 1, {}, 14},
      {"G728", 8000, 1, {}, 15},
      {"DVI4", 11025, 1, {}, 16},
      {"DVI4", 22050, 1, {}, 17},
      {"G729", 8000, 1, {}, 18},
      {"google-data", 0, 0, {}, 109},
      {"ILBC", 8000, 1, {}, 102},
      {"ISAC", 16000, 1, {}, 103},
      {"ISAC", 32000, 1, {}, 104},
      {"CN", 16000, 1, {}, 105},
      {"CN", 32000, 1, {}, 106},
      {"google-sctp-data", 0, 0, {}, 108},
      {"opus", 48000, 2, kOpusFec, 111},
      {"opus", 8000, 1, kOpusFec, 112},
      {"opus", 48000, 2, kOpusStereoFec, 115},
      {"telephone-event", 48000, 1, {}, 110},
      // The table gives this format 112 as well, which opus/8000/1 holds
      // already: two formats under one number would decode one as the
      // other, so it takes a dynamic number when first asked for.
      {"telephone-event", 32000, 1, {}, 112},
      {"telephone-event", 16000, 1, {}, 113},
      {"telephone-event", 8000, 1, {}, 126},
  };
  *count = sizeof(kMappings) / sizeof(kMappings[0]);
  return kMappings;
}

}  // namespace

bool PayloadTypeMapper::SdpFormatLess::operator()(const webrtc::AudioSdpFormat& a,
                                                  const webrtc::AudioSdpFormat& b) const {
  if (a.clockrate_hz != b.clockrate_hz)
    return a.clockrate_hz < b.clockrate_hz;
  if (a.num_channels != b.num_channels)
    return a.num_channels < b.num_channels;
  const int name_order = strcasecmp(a.name.c_str(), b.name.c_str());
  if (name_order != 0)
    return name_order < 0;
  return a.parameters < b.parameters;
}

PayloadTypeMapper::PayloadTypeMapper() {
  size_t count = 0;
  const InitialMapping* mappings = InitialMappings(&count);
  std::set<int> given;
  for (size_t i = 0; i < count; ++i) {
    const InitialMapping& m = mappings[i];
    used_payload_types_.insert(m.payload_type);
    // One number for one format: a repeat of a number already given to
    // another format (other than the two equivalent MPA forms) is left out.
    const bool repeated = given.count(m.payload_type) != 0 && m.payload_type != 14;
    if (repeated)
      continue;
    given.insert(m.payload_type);
    mappings_.emplace(webrtc::AudioSdpFormat(m.name, m.clockrate_hz, m.channels, m.parameters),
                      m.payload_type);
  }
}

std::optional<int> PayloadTypeMapper::GetMappingFor(const webrtc::AudioSdpFormat& format) {
  auto it = mappings_.find(format);
  if (it != mappings_.end())
    return it->second;
  return AssignDynamic(format);
}

std::optional<int> PayloadTypeMapper::AssignDynamic(const webrtc::AudioSdpFormat& format) {
  for (; next_unused_payload_type_ <= max_payload_type_; ++next_unused_payload_type_) {
    const int payload_type = next_unused_payload_type_;
    if (used_payload_types_.insert(payload_type).second) {
      mappings_.emplace(format, payload_type);
      ++next_unused_payload_type_;
      return payload_type;
    }
  }
  return std::nullopt;
}

std::optional<AudioCodec> PayloadTypeMapper::ToAudioCodec(const webrtc::AudioSdpFormat& format) {
  std::optional<int> payload_type = GetMappingFor(format);
  if (!payload_type)
    return std::nullopt;
  AudioCodec codec(*payload_type, format.name, format.clockrate_hz, 0, format.num_channels);
  codec.params = format.parameters;
  return codec;
}

}  // namespace cricket
