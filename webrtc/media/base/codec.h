#ifndef WEBRTC_MEDIA_BASE_CODEC_H_
#define WEBRTC_MEDIA_BASE_CODEC_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/rtpparameters.h"

namespace cricket {

using CodecParameterMap = std::map<std::string, std::string>;

// One RTCP feedback capability ("nack" with "pli", "goog-remb" with "").
// Equal when both texts are equal ignoring ASCII case.
class FeedbackParam {
 public:
  FeedbackParam() = default;
  FeedbackParam(const std::string& id, const std::string& param)
      : id_(id), param_(param) {}
  explicit FeedbackParam(const std::string& id) : id_(id) {}

  bool operator==(const FeedbackParam& other) const;
  bool operator!=(const FeedbackParam& other) const {
    return !(*this == other);
  }

  const std::string& id() const { return id_; }
  const std::string& param() const { return param_; }

 private:
  std::string id_;
  std::string param_;
};

// An ordered list of feedback parameters without duplicates.
class FeedbackParams {
 public:
  bool operator==(const FeedbackParams& other) const {
    return params_ == other.params_;
  }
  bool Has(const FeedbackParam& param) const;
  // Appends |param| unless its id is empty or an equal one is present.
  void Add(const FeedbackParam& param);
  // Keeps only the parameters that |from| holds too, in their order.
  void Intersect(const FeedbackParams& from);
  const std::vector<FeedbackParam>& params() const { return params_; }

 private:
  bool HasDuplicateEntries() const;

  std::vector<FeedbackParam> params_;
};

// The base of the codec records: one payload with its parameters and
// feedback. Names are compared ignoring ASCII case where matching asks for
// it.
struct Codec {
  // Payload types 96 and above are dynamic.
  static constexpr int kMinDynamicPayloadType = 96;
  // The wildcard payload type of a feedback line for every codec ("*").
  static constexpr int kWildcardPayloadType = -1;

  virtual ~Codec() = default;

  // When either payload type is static the payload types must be equal,
  // otherwise the names.
  bool Matches(const Codec& codec) const;

  // False when absent.
  bool GetParam(const std::string& name, std::string* value) const;
  // False when absent, not a number or beyond 32 bits; leading white space
  // is skipped and reading stops at the first character after the number.
  bool GetParam(const std::string& name, int* value) const;
  void SetParam(const std::string& name, const std::string& value);
  void SetParam(const std::string& name, int value);

  bool HasFeedbackParam(const FeedbackParam& param) const;
  void AddFeedbackParam(const FeedbackParam& param);
  // Removes each feedback parameter that |other| does not hold.
  void IntersectFeedbackParams(const Codec& other);

  bool operator==(const Codec& c) const;
  bool operator!=(const Codec& c) const { return !(*this == c); }

  // The record of the RTP sender and receiver API: payload type, name and
  // clock rate (and what each kind adds).
  virtual webrtc::RtpCodecParameters ToCodecParameters() const;

  int id = 0;
  std::string name;
  int clockrate = 0;
  CodecParameterMap params;
  FeedbackParams feedback_params;

 protected:
  Codec() = default;
  Codec(int id, const std::string& name, int clockrate)
      : id(id), name(name), clockrate(clockrate) {}
  Codec(const Codec&) = default;
  Codec& operator=(const Codec&) = default;
  Codec(Codec&&) = default;
  Codec& operator=(Codec&&) = default;
};

struct AudioCodec : public Codec {
  AudioCodec() = default;
  AudioCodec(int id, const std::string& name, int clockrate, int bitrate,
             size_t channels)
      : Codec(id, name, clockrate), bitrate(bitrate), channels(channels) {}
  AudioCodec(const AudioCodec&) = default;
  AudioCodec& operator=(const AudioCodec&) = default;
  AudioCodec(AudioCodec&&) = default;
  AudioCodec& operator=(AudioCodec&&) = default;

  // Equal payload types (and names when both are dynamic); then |codec|'s
  // clock rate and bitrate, when set, equal to ours; equal channel counts
  // or both below 2.
  bool Matches(const AudioCodec& codec) const;
  // "AudioCodec[id:name:clockrate:bitrate:channels]".
  std::string ToString() const;

  bool operator==(const AudioCodec& c) const;
  bool operator!=(const AudioCodec& c) const { return !(*this == c); }
  // Kind audio, with the channel count.
  webrtc::RtpCodecParameters ToCodecParameters() const override;

  int bitrate = 0;
  size_t channels = 0;
};

struct VideoCodec : public Codec {
  // The role of a codec by its name.
  enum CodecType {
    CODEC_VIDEO = 0,
    CODEC_RED = 1,
    CODEC_ULPFEC = 2,
    CODEC_FLEXFEC = 3,
    CODEC_RTX = 4,
    CODEC_RSFEC = 5,
  };
  static constexpr int kVideoClockrate = 90000;

  VideoCodec() : Codec(0, "", kVideoClockrate) {}
  // "H264" also gets "packetization-mode" 1.
  VideoCodec(int id, const std::string& name);
  VideoCodec(const VideoCodec&) = default;
  VideoCodec& operator=(const VideoCodec&) = default;
  VideoCodec(VideoCodec&&) = default;
  VideoCodec& operator=(VideoCodec&&) = default;

  // The rule of Codec::Matches; two "H264" codecs also need equal profiles.
  bool Matches(const VideoCodec& codec) const;
  // "VideoCodec[id:name]".
  std::string ToString() const;
  CodecType GetCodecType() const;
  // False, with a line, for a payload type outside 0..127 or a media codec
  // whose x-google maximum bitrate is below its minimum.
  bool ValidateCodecFormat() const;
  // Kind video.
  webrtc::RtpCodecParameters ToCodecParameters() const override;

  bool operator==(const VideoCodec& c) const { return Codec::operator==(c); }
  bool operator!=(const VideoCodec& c) const { return !(*this == c); }
};

struct DataCodec : public Codec {
  DataCodec() : Codec(0, "", VideoCodec::kVideoClockrate) {}
  DataCodec(int id, const std::string& name)
      : Codec(id, name, VideoCodec::kVideoClockrate) {}
  DataCodec(const DataCodec&) = default;
  DataCodec& operator=(const DataCodec&) = default;
  DataCodec(DataCodec&&) = default;
  DataCodec& operator=(DataCodec&&) = default;

  // "DataCodec[id:name]".
  std::string ToString() const;
};

// The RTP data codec and the SCTP data codec, whose port is its integer
// parameter kCodecParamPort.
extern const char kGoogleRtpDataCodecName[];
extern const char kGoogleSctpDataCodecName[];
constexpr int kGoogleSctpDataCodecPlType = 108;
extern const char kCodecParamPort[];

// Two codec names equal ignoring ASCII letter case.
bool CodecNamesEq(const std::string& name1, const std::string& name2);

// Whether the feedback list holds "nack", "goog-remb" or "transport-cc"
// with an empty parameter.
bool HasNack(const Codec& codec);
bool HasRemb(const Codec& codec);
bool HasTransportCc(const Codec& codec);

// An "rtx" codec whose "apt" names |associated_payload_type|.
VideoCodec CreateRtxCodec(int rtx_payload_type, int associated_payload_type);

// The first entry with |codec|'s name (and, for "H264", an equal profile,
// both parsed); none when no entry qualifies.
std::optional<VideoCodec> FindMatchingCodec(const std::vector<VideoCodec>& codecs,
                                            const VideoCodec& codec);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_CODEC_H_
