#include "webrtc/pc/sdpparsetools.h"

#include <ctype.h>

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/sdplogmask.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"

namespace webrtc {

namespace {

constexpr size_t kTrackIdLength = 8;
const char kDefaultStreamId[] = "default";

}  // namespace

std::string AttributeText(const std::string& line) {
  return line.size() >= 2 ? line.substr(2) : std::string();
}

bool NextSdpLine(const std::string& text, size_t* pos, std::string* line) {
  const size_t line_end = text.find('\n', *pos);
  if (line_end == std::string::npos) return false;
  size_t content_end = line_end;
  if (content_end > *pos && text[content_end - 1] == '\r') --content_end;
  *line = text.substr(*pos, content_end - *pos);
  if (line->size() < 3 || !islower(static_cast<unsigned char>((*line)[0])) ||
      (*line)[1] != '=' || (*line)[2] == ' ')
    return false;
  *pos = line_end + 1;
  return true;
}

bool HasAttribute(const std::string& line, const std::string& attribute) {
  return line.size() >= 2 &&
         line.compare(2, attribute.size(), attribute) == 0;
}

bool IsLineType(const std::string& message, char type, size_t pos) {
  return pos + 1 < message.size() && message[pos] == type &&
         message[pos + 1] == '=';
}

bool ReportParseFailure(const std::string& text, size_t line_start,
                        const std::string& description, SdpParseError* error) {
  std::string line;
  if (line_start <= text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    if (line_end > line_start && text[line_end - 1] == '\r' &&
        line_end < text.size())
      --line_end;
    line = text.substr(line_start, line_end - line_start);
  }
  if (error) {
    error->line = line;
    error->description = description;
  }
  // The record keeps the whole line; the log never shows secret values.
  RTC_LOG(LS_ERROR) << "Failed to parse: \"" << rtc::MaskSdpForLog(line)
                    << "\". Reason: " << description;
  return false;
}

std::string ExpectLineText(char type, const std::string& attribute) {
  return std::string("Expect line: ") + type + "=" + attribute;
}

std::string FieldCountText(int count) {
  return "Expects " + std::to_string(count) + " fields.";
}

std::string MinFieldCountText(int count) {
  return "Expects at least " + std::to_string(count) + " fields.";
}

std::string AttributeValueText(const std::string& attribute) {
  return "Failed to get the value of attribute: " + attribute;
}

std::string InvalidValueText(const std::string& value) {
  return "Invalid value: " + value + ".";
}

template <typename T>
bool ParseLeadingNumber(const std::string& text, T* value) {
  size_t i = 0;
  while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // An unsigned field never takes a minus sign: "-1" must not wrap around
  // to the type's largest value.
  if (negative && !std::numeric_limits<T>::is_signed) return false;
  const int64_t max = std::numeric_limits<T>::max();
  const int64_t min = std::numeric_limits<T>::min();
  int64_t result = 0;
  size_t digits = 0;
  for (; i < text.size() && isdigit(static_cast<unsigned char>(text[i]));
       ++i, ++digits) {
    result = result * 10 + (text[i] - '0');
    if ((negative ? -result : result) > max || (negative ? -result : result) < min)
      return false;
  }
  if (digits == 0) return false;
  *value = static_cast<T>(negative ? -result : result);
  return true;
}

template bool ParseLeadingNumber<int>(const std::string&, int*);
template bool ParseLeadingNumber<uint32_t>(const std::string&, uint32_t*);
template bool ParseLeadingNumber<uint16_t>(const std::string&, uint16_t*);

bool ReadAttributeValue(const std::string& line, const std::string& attribute,
                        std::string* value, SdpParseError* error) {
  std::string leftpart;
  if (!rtc::tokenize_first(line, ':', &leftpart, value) ||
      leftpart.size() < attribute.size() ||
      leftpart.compare(leftpart.size() - attribute.size(), attribute.size(),
                       attribute) != 0) {
    return ReportParseFailure(line, 0, AttributeValueText(attribute), error);
  }
  return true;
}

bool ReadIceOptions(const std::string& line,
                    std::vector<std::string>* transport_options,
                    SdpParseError* error) {
  std::string value;
  if (!ReadAttributeValue(line, "ice-options", &value, error)) return false;
  std::vector<std::string> fields;
  rtc::split(value, ' ', &fields);
  transport_options->insert(transport_options->end(), fields.begin(),
                            fields.end());
  return true;
}

bool ReadFingerprint(const std::string& line,
                     std::unique_ptr<rtc::SSLFingerprint>* fingerprint,
                     SdpParseError* error) {
  const std::string text = AttributeText(line);
  if (line.compare(0, 2, "a=") != 0 || text.compare(0, 11, "fingerprint") != 0)
    return ReportParseFailure(line, 0, ExpectLineText('a', "fingerprint"),
                              error);
  std::vector<std::string> fields;
  if (rtc::split(text, ' ', &fields) != 2)
    return ReportParseFailure(line, 0, FieldCountText(2), error);
  std::string algorithm;
  if (!ReadAttributeValue(fields[0], "fingerprint", &algorithm, error))
    return false;
  std::transform(algorithm.begin(), algorithm.end(), algorithm.begin(),
                 ::tolower);
  *fingerprint = rtc::SSLFingerprint::CreateFromRfc4572(algorithm, fields[1]);
  if (!*fingerprint)
    return ReportParseFailure(line, 0,
                              "Failed to create fingerprint from the digest.",
                              error);
  return true;
}

bool ReadDtlsSetup(const std::string& line, cricket::ConnectionRole* role,
                   SdpParseError* error) {
  std::vector<std::string> fields;
  if (rtc::split(AttributeText(line), ':', &fields) != 2)
    return ReportParseFailure(line, 0, FieldCountText(2), error);
  if (!cricket::StringToConnectionRole(fields[1], role))
    return ReportParseFailure(line, 0, "Invalid attribute value.", error);
  return true;
}

bool ReadExtmap(const std::string& line, RtpExtension* extension,
                SdpParseError* error) {
  std::vector<std::string> fields;
  rtc::split(AttributeText(line), ' ', &fields);
  if (fields.size() < 2)
    return ReportParseFailure(line, 0, MinFieldCountText(2), error);
  std::string uri = fields[1];
  std::string value;
  if (!ReadAttributeValue(fields[0], "extmap", &value, error)) return false;
  std::vector<std::string> id_and_direction;
  rtc::split(value, '/', &id_and_direction);
  int id = 0;
  if (!ReadNumber(line, id_and_direction[0], &id, error)) return false;
  bool encrypt = false;
  if (uri == RtpExtension::kEncryptHeaderExtensionsUri) {
    if (fields.size() < 3)
      return ReportParseFailure(line, 0, MinFieldCountText(3), error);
    uri = fields[2];
    if (uri == RtpExtension::kEncryptHeaderExtensionsUri)
      return ReportParseFailure(line, 0, "Recursive encrypted header.", error);
    encrypt = true;
  }
  *extension = RtpExtension(uri, id, encrypt);
  return true;
}

bool ReadIntParameter(const std::string& name,
                      const cricket::CodecParameterMap& params, int* value) {
  auto it = params.find(name);
  return it != params.end() && ParseLeadingNumber(it->second, value);
}

void BuildTracksFromSsrcInfos(const std::vector<SsrcInfo>& ssrc_infos,
                              const std::string& msid_stream_id,
                              const std::string& msid_track_id,
                              cricket::StreamParamsVec* tracks) {
  for (const SsrcInfo& info : ssrc_infos) {
    if (info.cname.empty()) continue;
    std::string stream_id;
    std::string track_id;
    if (!info.stream_id.empty()) {
      stream_id = info.stream_id;
      track_id = info.track_id;
    } else if (!info.mslabel.empty()) {
      stream_id = info.mslabel;
      track_id = info.label;
    } else if (!msid_stream_id.empty()) {
      stream_id = msid_stream_id;
      track_id = msid_track_id;
    }
    if (stream_id.empty()) stream_id = kDefaultStreamId;
    if (track_id.empty()) track_id = rtc::CreateRandomString(kTrackIdLength);

    auto track = std::find_if(
        tracks->begin(), tracks->end(),
        [&track_id](const cricket::StreamParams& s) { return s.id == track_id; });
    if (track == tracks->end()) {
      tracks->push_back(cricket::StreamParams());
      track = tracks->end() - 1;
    }
    track->add_ssrc(info.ssrc_id);
    track->cname = info.cname;
    track->sync_label = stream_id;
    track->id = track_id;
  }
}

}  // namespace webrtc
