#include "webrtc/media/engine/video_codec_list.h"

#include <algorithm>
#include <bitset>

namespace cricket {
namespace {

constexpr int kFirstDynamicPayloadType = 96;
constexpr int kLastDynamicPayloadType = 127;

// The lowest dynamic payload type no codec of `codecs` uses, or -1.
int FreePayloadType(const std::vector<VideoCodec>& codecs) {
  std::bitset<kLastDynamicPayloadType + 1> used;
  for (const VideoCodec& codec : codecs) {
    if (codec.id >= kFirstDynamicPayloadType && codec.id <= kLastDynamicPayloadType)
      used[codec.id] = true;
  }
  for (int payload_type = kFirstDynamicPayloadType; payload_type <= kLastDynamicPayloadType;
       ++payload_type) {
    if (!used[payload_type]) return payload_type;
  }
  return -1;
}

// The redundancy and FEC formats carry no feedback of their own. The names
// are compared exactly, as offers have always been built.
bool TakesDefaultFeedback(const std::string& name) {
  return name != "red" && name != "ulpfec" && name != "flexfec-03" && name != "rsfec";
}

bool TakesRtx(const std::string& name) {
  return CodecNamesEq(name, "VP8") || CodecNamesEq(name, "VP9") || CodecNamesEq(name, "H264") ||
         CodecNamesEq(name, "red");
}

void AddDefaultFeedbackParams(VideoCodec* codec) {
  static const FeedbackParam kDefaults[] = {{"ccm", "fir"},     {"nack", ""},
                                            {"nack", "pli"},    {"nack", "rpsi"},
                                            {"goog-remb", ""},  {"transport-cc", ""}};
  for (const FeedbackParam& param : kDefaults) codec->AddFeedbackParam(param);
}

}  // namespace

void AppendVideoCodecs(const std::vector<VideoCodec>& input, std::vector<VideoCodec>* unified) {
  for (const VideoCodec& codec : input) {
    VideoCodec copy = codec;
    copy.id = FreePayloadType(*unified);
    if (copy.id < 0) return;
    if (TakesDefaultFeedback(copy.name)) AddDefaultFeedbackParams(&copy);
    if (std::any_of(unified->begin(), unified->end(),
                    [&copy](const VideoCodec& listed) { return listed.Matches(copy); }))
      continue;
    unified->push_back(copy);
    if (TakesRtx(copy.name)) {
      int rtx_payload_type = FreePayloadType(*unified);
      if (rtx_payload_type < 0) return;
      unified->push_back(CreateRtxCodec(rtx_payload_type, copy.id));
    }
  }
}

std::string CodecVectorToString(const std::vector<VideoCodec>& codecs) {
  std::string text = "{";
  for (size_t i = 0; i < codecs.size(); ++i) text += (i ? ", " : "") + codecs[i].ToString();
  return text + "}";
}

}  // namespace cricket
