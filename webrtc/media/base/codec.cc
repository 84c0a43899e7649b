/*
 * Describes audio, video and data codecs and decides when two descriptions mean the same one.
 * Matches is the loose comparison for negotiation, with rules that differ between audio and video,
 * while operator== compares the stored fields exactly. Format parameters are kept as text and
 * converted on access, and H264 is singled out wherever video codecs are compared, because its
 * name alone does not settle the profile.
 */
#include "webrtc/media/base/codec.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "webrtc/media/base/h264_profile_level_id.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

const char kGoogleRtpDataCodecName[] = "google-data";
const char kGoogleSctpDataCodecName[] = "google-sctp-data";
const char kCodecParamPort[] = "x-google-port";

bool CodecNamesEq(const std::string& name1, const std::string& name2) {
  return strcasecmp(name1.c_str(), name2.c_str()) == 0;
}

// Both parts count, so "nack" with an empty parameter and "nack" with "pli" are different entries.
bool FeedbackParam::operator==(const FeedbackParam& other) const {
  return CodecNamesEq(id_, other.id_) && CodecNamesEq(param_, other.param_);
}

bool FeedbackParams::Has(const FeedbackParam& param) const {
  return std::find(params_.begin(), params_.end(), param) != params_.end();
}

// Empty ids and repeats are dropped silently. As the comparison ignores case, the spelling added
// first is the one kept.
void FeedbackParams::Add(const FeedbackParam& param) {
  if (param.id().empty() || Has(param)) return;
  params_.push_back(param);
  RTC_CHECK(!HasDuplicateEntries());
}

// Keeps this list's own order and spelling; an empty |from| clears the list.
void FeedbackParams::Intersect(const FeedbackParams& from) {
  params_.erase(std::remove_if(params_.begin(), params_.end(),
                               [&from](const FeedbackParam& param) {
                                 return !from.Has(param);
                               }),
                params_.end());
}

bool FeedbackParams::HasDuplicateEntries() const {
  for (size_t i = 0; i < params_.size(); ++i) {
    for (size_t j = i + 1; j < params_.size(); ++j) {
      if (params_[i] == params_[j]) return true;
    }
  }
  return false;
}

// If either id is below the dynamic range, the numbers alone decide and the names are not looked
// at. If both are dynamic, only the names count, as the two sides may number the same codec
// differently.
bool Codec::Matches(const Codec& codec) const {
  if (id < kMinDynamicPayloadType || codec.id < kMinDynamicPayloadType)
    return id == codec.id;
  return CodecNamesEq(name, codec.name);
}

bool Codec::GetParam(const std::string& param_name, std::string* out) const {
  auto it = params.find(param_name);
  if (it == params.end()) return false;
  *out = it->second;
  return true;
}

// Leaves |out| untouched on failure. Reading stops at the first character that is not part of the
// number, so "12abc" gives 12, while "abc" and an empty value fail.
bool Codec::GetParam(const std::string& param_name, int* out) const {
  auto it = params.find(param_name);
  if (it == params.end()) return false;
  const char* text = it->second.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would look
  // like a failure here.
  errno = 0;
  long value = strtol(text, &end, 10);
  // ERANGE covers values too large for long; the int limits are needed where long is wider than
  // int.
  if (end == text || errno == ERANGE ||
      value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return false;
  *out = static_cast<int>(value);
  return true;
}

void Codec::SetParam(const std::string& param_name, const std::string& value) {
  params[param_name] = value;
}

void Codec::SetParam(const std::string& param_name, int value) {
  params[param_name] = std::to_string(value);
}

bool Codec::HasFeedbackParam(const FeedbackParam& param) const {
  return feedback_params.Has(param);
}

void Codec::AddFeedbackParam(const FeedbackParam& param) {
  feedback_params.Add(param);
}

void Codec::IntersectFeedbackParams(const Codec& other) {
  feedback_params.Intersect(other.feedback_params);
}

// Names are compared with case here: "vp8" and "VP8" can match but are not equal.
bool Codec::operator==(const Codec& c) const {
  return id == c.id && name == c.name && clockrate == c.clockrate &&
         params == c.params && feedback_params == c.feedback_params;
}

bool AudioCodec::Matches(const AudioCodec& codec) const {
  // A dynamic payload type must match too: two audio codecs that differ
  // only in it are different payloads.
  if (id != codec.id) return false;
  if (id >= kMinDynamicPayloadType && !CodecNamesEq(name, codec.name))
    return false;
  // Zero in the argument's clock rate or bitrate means any, and so does an own bitrate of 0 or
  // less, but an own clock rate of 0 does not. Swapping the two codecs can therefore change the
  // answer. Channel counts 0 and 1 both mean mono, so they match each other, while 1 and 2 do not.
  return (codec.clockrate == 0 || clockrate == codec.clockrate) &&
         (codec.bitrate == 0 || bitrate <= 0 || bitrate == codec.bitrate) &&
         ((codec.channels < 2 && channels < 2) || channels == codec.channels);
}

std::string AudioCodec::ToString() const {
  std::ostringstream os;
  os << "AudioCodec[" << id << ":" << name << ":" << clockrate << ":"
     << bitrate << ":" << channels << "]";
  return os.str();
}

bool AudioCodec::operator==(const AudioCodec& c) const {
  return bitrate == c.bitrate && channels == c.channels &&
         Codec::operator==(c);
}

// Carries over only the id, name and clock rate; the subclasses add the media kind, and audio its
// channels.
webrtc::RtpCodecParameters Codec::ToCodecParameters() const {
  webrtc::RtpCodecParameters codec_params;
  codec_params.payload_type = id;
  codec_params.name = name;
  codec_params.clock_rate = clockrate;
  return codec_params;
}

webrtc::RtpCodecParameters AudioCodec::ToCodecParameters() const {
  webrtc::RtpCodecParameters codec_params = Codec::ToCodecParameters();
  codec_params.num_channels = static_cast<int>(channels);
  codec_params.kind = MEDIA_TYPE_AUDIO;
  return codec_params;
}

VideoCodec::VideoCodec(int id, const std::string& name) : Codec(id, name, kVideoClockrate) {
  // Set for any spelling of the name; a later SetParam with the same key replaces it.
  if (CodecNamesEq(name, "H264"))
    SetParam("packetization-mode", "1");
}

webrtc::RtpCodecParameters VideoCodec::ToCodecParameters() const {
  webrtc::RtpCodecParameters codec_params = Codec::ToCodecParameters();
  codec_params.kind = MEDIA_TYPE_VIDEO;
  return codec_params;
}

bool VideoCodec::ValidateCodecFormat() const {
  // The RTP header has 7 bits for the payload type, hence 127.
  if (id < 0 || id > 127) {
    RTC_LOG(LS_ERROR) << "Codec with invalid payload type: " << ToString();
    return false;
  }
  // Redundancy and retransmission formats pass without the bitrate check.
  if (GetCodecType() != CODEC_VIDEO)
    return true;
  int min_bitrate = 0;
  int max_bitrate = 0;
  // Applies only when both limits are present and readable as numbers; equal limits pass.
  if (GetParam("x-google-min-bitrate", &min_bitrate) &&
      GetParam("x-google-max-bitrate", &max_bitrate) && max_bitrate < min_bitrate) {
    RTC_LOG(LS_ERROR) << "Codec with max < min bitrate: " << ToString();
    return false;
  }
  return true;
}

// For H264 the profiles must agree too, though the levels may differ. If either side's parameters
// give no profile, there is no match.
bool VideoCodec::Matches(const VideoCodec& codec) const {
  if (!Codec::Matches(codec)) return false;
  if (!CodecNamesEq(name, "H264")) return true;
  auto ours = webrtc::H264ProfileLevelIdFromParams(params);
  auto theirs = webrtc::H264ProfileLevelIdFromParams(codec.params);
  return ours && theirs && ours->profile == theirs->profile;
}

std::string VideoCodec::ToString() const {
  std::ostringstream os;
  os << "VideoCodec[" << id << ":" << name << "]";
  return os.str();
}

VideoCodec::CodecType VideoCodec::GetCodecType() const {
  struct Role {
    const char* name;
    CodecType type;
  };
  static const Role kRoles[] = {{"red", CODEC_RED},
                                {"ulpfec", CODEC_ULPFEC},
                                {"flexfec-03", CODEC_FLEXFEC},
                                {"rtx", CODEC_RTX},
                                {"rsfec", CODEC_RSFEC}};
  for (const Role& role : kRoles) {
    if (CodecNamesEq(name, role.name)) return role.type;
  }
  // Any name not in the table counts as video, an unknown one included.
  return CODEC_VIDEO;
}

namespace {

// Asks for the entry with an empty parameter, so a codec that lists only "nack" with "pli" does
// not count as having nack.
bool HasFeedbackWithoutParam(const Codec& codec, const char* id) {
  return codec.HasFeedbackParam(FeedbackParam(id, ""));
}

}  // namespace

bool HasNack(const Codec& codec) { return HasFeedbackWithoutParam(codec, "nack"); }
bool HasRemb(const Codec& codec) { return HasFeedbackWithoutParam(codec, "goog-remb"); }
bool HasTransportCc(const Codec& codec) { return HasFeedbackWithoutParam(codec, "transport-cc"); }

// The link to the protected codec is its payload type, stored as text: type 97 for codec 96 gets
// "apt" set to "96".
VideoCodec CreateRtxCodec(int rtx_payload_type, int associated_payload_type) {
  VideoCodec rtx_codec(rtx_payload_type, "rtx");
  rtx_codec.SetParam("apt", associated_payload_type);
  return rtx_codec;
}

// Unlike VideoCodec::Matches, this ignores payload types altogether. The first candidate that fits
// wins, and the copy returned has the id and parameters from |codecs|, not those of |codec|.
std::optional<VideoCodec> FindMatchingCodec(const std::vector<VideoCodec>& codecs,
                                            const VideoCodec& codec) {
  const bool is_h264 = CodecNamesEq(codec.name, "H264");
  for (const VideoCodec& candidate : codecs) {
    if (!CodecNamesEq(candidate.name, codec.name))
      continue;
    if (is_h264) {
      auto ours = webrtc::H264ProfileLevelIdFromParams(candidate.params);
      auto theirs = webrtc::H264ProfileLevelIdFromParams(codec.params);
      if (!ours || !theirs || ours->profile != theirs->profile)
        continue;
    }
    return candidate;
  }
  return std::nullopt;
}

std::string DataCodec::ToString() const {
  std::ostringstream os;
  os << "DataCodec[" << id << ":" << name << "]";
  return os.str();
}

}  // namespace cricket
