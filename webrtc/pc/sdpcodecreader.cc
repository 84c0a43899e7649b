/*
 * Builds the codec list of one media section from separate attribute lines that refer to a codec
 * by its payload type. For audio and video, a line's reader takes a copy of the codec with that
 * number, or a new one, changes its own part and stores it back, so the lines may come in any
 * order. Feedback for "*" waits in a placeholder codec. FinishCodecs has to run after the
 * attribute lines, since it spreads and removes that placeholder and then refuses a codec that
 * never got a name.
 */
#include "webrtc/pc/sdpcodecreader.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/pc/sdpparsetools.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/stringutils.h"

namespace webrtc {

namespace {

struct StaticPayloadAudioCodec {
  const char* name;
  int clockrate;
  size_t channels;
};
// The index is the payload type, so moving or removing a row would renumber those after it: 0 is
// PCMU, 8 is PCMA and 10 is L16 with two channels. The "reserved" rows hold the places of 1 and 2.
const StaticPayloadAudioCodec kStaticPayloadAudioCodecs[] = {
    {"PCMU", 8000, 1},  {"reserved", 0, 0}, {"reserved", 0, 0},
    {"GSM", 8000, 1},   {"G723", 8000, 1},  {"DVI4", 8000, 1},
    {"DVI4", 16000, 1}, {"LPC", 8000, 1},   {"PCMA", 8000, 1},
    {"G722", 8000, 1},  {"L16", 44100, 2},  {"L16", 44100, 1},
    {"QCELP", 8000, 1}, {"CN", 8000, 1},    {"MPA", 90000, 1},
    {"G728", 8000, 1},  {"DVI4", 11025, 1}, {"DVI4", 22050, 1},
    {"G729", 8000, 1},
};
constexpr int kStaticPayloadTypeCount =
    sizeof(kStaticPayloadAudioCodecs) / sizeof(kStaticPayloadAudioCodecs[0]);

template <class C>
bool HasCodec(const std::vector<C>& codecs, int payload_type) {
  return std::any_of(codecs.begin(), codecs.end(),
                     [payload_type](const C& c) { return c.id == payload_type; });
}

// A copy of the first codec of the payload type, else a new one.
template <class Desc>
typename Desc::CodecType GetCodec(const Desc& desc, int payload_type) {
  for (const auto& codec : desc.codecs()) {
    if (codec.id == payload_type) return codec;
  }
  // Has a number but no name yet, and is not part of the section until AddOrReplaceCodec stores
  // it.
  typename Desc::CodecType codec;
  codec.id = payload_type;
  return codec;
}

// Replaces in place, so a codec keeps its position when a later line adds to it.
template <class Desc>
void AddOrReplaceCodec(Desc* desc, const typename Desc::CodecType& codec) {
  auto codecs = desc->codecs();
  for (auto& existing : codecs) {
    if (existing.id == codec.id) {
      existing = codec;
      desc->set_codecs(codecs);
      return;
    }
  }
  desc->AddCodec(codec);
}

// An "fmtp" line may come before its "rtpmap". The parameters then wait on a codec without a name,
// which ReadRtpmap finds by number and completes.
template <class Desc>
void AddCodecParams(Desc* desc, int payload_type,
                    const cricket::CodecParameterMap& params) {
  auto codec = GetCodec(*desc, payload_type);
  for (const auto& param : params) codec.SetParam(param.first, param.second);
  AddOrReplaceCodec(desc, codec);
}

template <class Desc>
void AddCodecFeedback(Desc* desc, int payload_type,
                      const cricket::FeedbackParam& param) {
  auto codec = GetCodec(*desc, payload_type);
  codec.AddFeedbackParam(param);
  AddOrReplaceCodec(desc, codec);
}

template <class Desc>
void ApplyWildcardFeedback(Desc* desc) {
  auto codecs = desc->codecs();
  auto wildcard =
      std::find_if(codecs.begin(), codecs.end(), [](const auto& codec) {
        return codec.id == cricket::Codec::kWildcardPayloadType;
      });
  if (wildcard == codecs.end()) return;
  // Copied first, because the erase below invalidates the iterator.
  const cricket::FeedbackParams feedback = wildcard->feedback_params;
  // The placeholder has no name, so it would fail the check for nameless codecs if it stayed in
  // the list.
  codecs.erase(wildcard);
  for (auto& codec : codecs) {
    for (const cricket::FeedbackParam& param : feedback.params())
      codec.AddFeedbackParam(param);
  }
  desc->set_codecs(codecs);
}

// Finds codecs that "fmtp" or "rtcp-fb" created and that got a name neither from an "rtpmap" line
// nor from the static table.
template <class Desc>
bool HasNamelessCodec(const Desc& desc) {
  return std::any_of(desc.codecs().begin(), desc.codecs().end(),
                     [](const auto& codec) { return codec.name.empty(); });
}

template <class Desc>
void SortCodecs(const std::map<int, int>& preferences, Desc* desc) {
  auto codecs = desc->codecs();
  auto preference = [&preferences](int id) {
    auto it = preferences.find(id);
    return it == preferences.end() ? 0 : it->second;
  };
  // Codecs missing from the map all have preference 0, and the stable sort keeps them in their
  // present order.
  std::stable_sort(codecs.begin(), codecs.end(),
                   [&preference](const auto& a, const auto& b) {
                     return preference(a.id) > preference(b.id);
                   });
  desc->set_codecs(codecs);
}

// Reads a payload type number of "rtpmap", "fmtp" or "rtcp-fb". A value
// outside 0-127 fails the section without a report.
bool ReadPayloadType(const std::string& report_line, const std::string& text,
                     int* payload_type, SdpParseError* error) {
  return ReadNumber(report_line, text, payload_type, error) &&
         cricket::IsValidRtpPayloadType(*payload_type);
}

// This cast and the two below are unchecked, so media_type() must have been tested before.
cricket::AudioContentDescription* AsAudio(cricket::MediaContentDescription* m) {
  return static_cast<cricket::AudioContentDescription*>(m);
}
cricket::VideoContentDescription* AsVideo(cricket::MediaContentDescription* m) {
  return static_cast<cricket::VideoContentDescription*>(m);
}
cricket::DataContentDescription* AsData(cricket::MediaContentDescription* m) {
  return static_cast<cricket::DataContentDescription*>(m);
}

}  // namespace

void AddStaticAudioCodecs(const std::vector<int>& payload_types,
                          cricket::AudioContentDescription* audio) {
  for (int payload_type : payload_types) {
    // Looks at the current list for each number, so a type listed twice is added once and a codec
    // that is already there is kept. The range test has to come before the table is indexed.
    if (HasCodec(audio->codecs(), payload_type) || payload_type < 0 ||
        payload_type >= kStaticPayloadTypeCount)
      continue;
    const StaticPayloadAudioCodec& entry =
        kStaticPayloadAudioCodecs[payload_type];
    audio->AddCodec(cricket::AudioCodec(payload_type, entry.name,
                                        entry.clockrate, 0, entry.channels));
  }
}

bool ReadRtpmap(const std::string& line, const std::vector<int>& payload_types,
                cricket::MediaContentDescription* media, SdpParseError* error) {
  std::vector<std::string> fields;
  rtc::split(AttributeText(line), ' ', &fields);
  if (fields.size() < 2)
    return ReportParseFailure(line, 0, MinFieldCountText(2), error);
  std::string payload_text;
  if (!ReadAttributeValue(fields[0], "rtpmap", &payload_text, error))
    return false;
  int payload_type = 0;
  if (!ReadPayloadType(line, payload_text, &payload_type, error)) return false;
  // Such a line is skipped as a success, before its encoding is looked at, so a malformed encoding
  // in it is not reported either.
  if (std::find(payload_types.begin(), payload_types.end(), payload_type) ==
      payload_types.end()) {
    RTC_LOG(LS_WARNING) << "Ignore rtpmap line that did not appear in the "
                        << "<fmt> of the m-line: " << line;
    return true;
  }
  std::vector<std::string> encoding;
  // "opus/48000/2" gives three parts, with the channel count last, and "VP8/90000" gives two.
  const size_t parts = rtc::split(fields[1], '/', &encoding);
  if (parts != 2 && parts != 3)
    return ReportParseFailure(
        line, 0,
        "Expected format \"<encoding name>/<clock rate>"
        "[/<encodingparameters>]\".",
        error);
  const std::string& name = encoding[0];
  int clockrate = 0;
  if (!ReadNumber(line, encoding[1], &clockrate, error)) return false;

  switch (media->media_type()) {
    // The clock rate had to be a number to get here but is not stored for video, and a third part
    // is not read.
    case cricket::MEDIA_TYPE_VIDEO: {
      auto* video = AsVideo(media);
      auto codec = GetCodec(*video, payload_type);
      codec.name = name;
      AddOrReplaceCodec(video, codec);
      break;
    }
    case cricket::MEDIA_TYPE_AUDIO: {
      // One channel unless a third part says otherwise, as in "PCMU/8000".
      uint32_t channels = 1;
      if (parts == 3 && !ReadNumber(line, encoding[2], &channels, error))
        return false;
      auto* audio = AsAudio(media);
      // Starting from the codec already there keeps the parameters and feedback that earlier lines
      // gave it.
      auto codec = GetCodec(*audio, payload_type);
      codec.name = name;
      codec.clockrate = clockrate;
      codec.bitrate = 0;
      codec.channels = channels;
      AddOrReplaceCodec(audio, codec);
      break;
    }
    case cricket::MEDIA_TYPE_DATA:
      AsData(media)->AddCodec(cricket::DataCodec(payload_type, name));
      break;
  }
  return true;
}

bool ReadFmtp(const std::string& line, cricket::MediaContentDescription* media,
              SdpParseError* error) {
  if (media->media_type() == cricket::MEDIA_TYPE_DATA) return true;
  std::string payload_part;
  std::string params_part;
  // Splits at the first space only, so the parameters may contain spaces. In "fmtp:111
  // minptime=10; useinbandfec=1" the space after the semicolon is trimmed further down.
  if (!rtc::tokenize_first(AttributeText(line), ' ', &payload_part,
                           &params_part))
    return ReportParseFailure(line, 0, MinFieldCountText(2), error);
  std::string payload_text;
  if (!ReadAttributeValue(payload_part, "fmtp", &payload_text, error))
    return false;
  int payload_type = 0;
  // Passes only the part before the space, so an error here shows that part and not the whole
  // line.
  if (!ReadPayloadType(payload_part, payload_text, &payload_type, error))
    return false;

  cricket::CodecParameterMap params;
  std::vector<std::string> pieces;
  rtc::split(params_part, ';', &pieces);
  for (const std::string& piece : pieces) {
    // A piece that is not a name and value, such as "0-15", is skipped without failing the line.
    if (piece.find('=') == std::string::npos) continue;
    std::string name;
    std::string value;
    rtc::tokenize_first(rtc::string_trim(piece), '=', &name, &value);
    // A name given twice on the line keeps its last value.
    params[name] = value;
  }
  // Runs for an empty |params| too, which still creates the codec if there is none with this
  // number.
  if (media->media_type() == cricket::MEDIA_TYPE_AUDIO)
    AddCodecParams(AsAudio(media), payload_type, params);
  else
    AddCodecParams(AsVideo(media), payload_type, params);
  return true;
}

bool ReadRtcpFeedback(const std::string& line,
                      cricket::MediaContentDescription* media,
                      SdpParseError* error) {
  if (media->media_type() == cricket::MEDIA_TYPE_DATA) return true;
  std::vector<std::string> fields;
  rtc::split(line, ' ', &fields);
  if (fields.size() < 2)
    return ReportParseFailure(line, 0, AttributeValueText("rtcp-fb"), error);
  std::string payload_text;
  if (!ReadAttributeValue(fields[0], "rtcp-fb", &payload_text, error))
    return false;
  // Stays the wildcard for "*", which thereby gets around the 0-127 check that a number has to
  // pass.
  int payload_type = cricket::Codec::kWildcardPayloadType;
  if (payload_text != "*" &&
      !ReadPayloadType(line, payload_text, &payload_type, error))
    return false;
  std::string param;
  // "rtcp-fb:96 nack pli" gives "nack" with the parameter "pli"; with two fields the parameter is
  // empty.
  for (size_t i = 2; i < fields.size(); ++i) param += fields[i];
  const cricket::FeedbackParam feedback(fields[1], param);
  if (media->media_type() == cricket::MEDIA_TYPE_AUDIO)
    AddCodecFeedback(AsAudio(media), payload_type, feedback);
  else
    AddCodecFeedback(AsVideo(media), payload_type, feedback);
  return true;
}

bool FinishCodecs(const std::string& maxptime, const std::string& ptime,
                  cricket::MediaContentDescription* media,
                  SdpParseError* error) {
  if (media->media_type() == cricket::MEDIA_TYPE_AUDIO) {
    auto* audio = AsAudio(media);
    // Has to come before the name check, which the placeholder would fail. Done this late, it also
    // reaches codecs whose lines followed the "*" line.
    ApplyWildcardFeedback(audio);
    if (HasNamelessCodec(*audio))
      return ReportParseFailure("", 0, "Failed to parse audio codecs correctly.",
                                error);
    // The packet times belong to the section, so each codec gets them; an empty string sets
    // nothing.
    auto codecs = audio->codecs();
    for (auto& codec : codecs) {
      if (!maxptime.empty()) codec.SetParam("maxptime", maxptime);
      if (!ptime.empty()) codec.SetParam("ptime", ptime);
    }
    audio->set_codecs(codecs);
  } else if (media->media_type() == cricket::MEDIA_TYPE_VIDEO) {
    auto* video = AsVideo(media);
    ApplyWildcardFeedback(video);
    if (HasNamelessCodec(*video))
      return ReportParseFailure("", 0, "Failed to parse video codecs correctly.",
                                error);
  }
  return true;
}

void SortCodecsByMLineOrder(const std::vector<int>& payload_types,
                            cricket::MediaContentDescription* media) {
  std::map<int, int> preferences;
  // Starts one above the list size, so a listed type stays above the 0 of an unlisted one. For
  // 111, 0 and 8 the preferences are 4, 3 and 2.
  int preference = static_cast<int>(payload_types.size()) + 1;
  for (int payload_type : payload_types) {
    preferences[payload_type] = preference--;
    RTC_LOG(LS_INFO) << "ParseContentDescription " << " pt " << payload_type
                     << " preference " << preferences[payload_type];
  }
  switch (media->media_type()) {
    case cricket::MEDIA_TYPE_AUDIO:
      SortCodecs(preferences, AsAudio(media));
      break;
    case cricket::MEDIA_TYPE_VIDEO:
      SortCodecs(preferences, AsVideo(media));
      break;
    case cricket::MEDIA_TYPE_DATA:
      SortCodecs(preferences, AsData(media));
      break;
  }
}

}  // namespace webrtc
