#ifndef WEBRTC_PC_MEDIASESSIONCODECS_H_
#define WEBRTC_PC_MEDIASESSIONCODECS_H_

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "webrtc/media/base/codec.h"
#include "webrtc/media/base/h264_profile_level_id.h"
#include "webrtc/pc/idallocator.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

// Codec lists of offers and answers. One template serves the audio, video
// and data codecs, each compared by its own Matches rule.

// Payload types that offers keep unique across their codec lists.
constexpr int kMinDynamicPayloadTypeId = 96;
constexpr int kMaxDynamicPayloadTypeId = 127;

inline bool IsRtxCodec(const Codec& codec) {
  return CodecNamesEq(codec.name, kRtxCodecName);
}

template <class C>
const C* FindCodecById(const std::vector<C>& codecs, int payload_type) {
  for (const C& codec : codecs) {
    if (codec.id == payload_type) return &codec;
  }
  return nullptr;
}

// Whether |codecs2| holds a match of |codec|, a member of |codecs1|; an RTX
// codec matches only when the codecs it retransmits match too. |found|, when
// given, receives the match.
template <class C>
bool FindCodecMatch(const std::vector<C>& codecs1,
                    const std::vector<C>& codecs2, const C& codec, C* found) {
  for (const C& candidate : codecs2) {
    if (!candidate.Matches(codec)) continue;
    if (IsRtxCodec(codec)) {
      int apt1 = 0;
      int apt2 = 0;
      if (!codec.GetParam(kCodecParamAssociatedPayloadType, &apt1) ||
          !candidate.GetParam(kCodecParamAssociatedPayloadType, &apt2)) {
        RTC_LOG(LS_WARNING) << "RTX missing associated payload type.";
        continue;
      }
      const C* associated1 = FindCodecById(codecs1, apt1);
      const C* associated2 = FindCodecById(codecs2, apt2);
      if (!associated1 || !associated2 || !associated1->Matches(*associated2))
        continue;
    }
    if (found) *found = candidate;
    return true;
  }
  return false;
}

// Appends to |offered| the supported codecs it has no match for: the media
// codecs first, then the RTX codecs pointed at the offered payload type of
// their associated codec. Payload types are claimed in |allocator|.
template <class C>
void AppendNewCodecs(const std::vector<C>& supported, std::vector<C>* offered,
                     IdAllocator* allocator) {
  for (const C& codec : supported) {
    if (IsRtxCodec(codec) || FindCodecMatch(supported, *offered, codec,
                                            static_cast<C*>(nullptr)))
      continue;
    C copy = codec;
    if (allocator->Claim(&copy)) offered->push_back(copy);
  }
  for (const C& codec : supported) {
    if (!IsRtxCodec(codec) ||
        FindCodecMatch(supported, *offered, codec, static_cast<C*>(nullptr)))
      continue;
    C copy = codec;
    std::string apt_text;
    if (!copy.GetParam(kCodecParamAssociatedPayloadType, &apt_text)) {
      RTC_LOG(LS_WARNING) << "RTX codec " << copy.name
                          << " is missing an associated payload type.";
      continue;
    }
    int apt = 0;
    if (!copy.GetParam(kCodecParamAssociatedPayloadType, &apt)) {
      RTC_LOG(LS_WARNING) << "Couldn't convert payload type " << apt_text
                          << " of RTX codec " << copy.name
                          << " to an integer.";
      continue;
    }
    const C* associated = FindCodecById(supported, apt);
    if (!associated) {
      RTC_LOG(LS_WARNING) << "Couldn't find associated codec with payload type "
                          << apt << " for RTX codec " << copy.name << ".";
      continue;
    }
    C offered_associated;
    if (!FindCodecMatch(supported, *offered, *associated,
                        &offered_associated)) {
      RTC_LOG(LS_WARNING) << "Couldn't find matching " << associated->name
                          << " codec.";
      continue;
    }
    copy.SetParam(kCodecParamAssociatedPayloadType, offered_associated.id);
    if (allocator->Claim(&copy)) offered->push_back(copy);
  }
}

// The local codecs that the offer also has, with the offer's payload types
// and names, feedback reduced to both sides', in the offer's order.
template <class C>
std::vector<C> NegotiateCodecs(const std::vector<C>& local,
                               const std::vector<C>& offered) {
  std::vector<C> negotiated;
  for (const C& ours : local) {
    C theirs;
    if (!FindCodecMatch(local, offered, ours, &theirs)) continue;
    C codec = ours;
    codec.IntersectFeedbackParams(theirs);
    if (IsRtxCodec(codec)) {
      std::string apt;
      theirs.GetParam(kCodecParamAssociatedPayloadType, &apt);
      codec.SetParam(kCodecParamAssociatedPayloadType, apt);
    }
    if (CodecNamesEq(ours.name, kH264CodecName)) {
      webrtc::H264AnswerProfileLevelId(ours.params, theirs.params, &codec.params);
    }
    codec.id = theirs.id;
    codec.name = theirs.name;
    negotiated.push_back(codec);
  }
  // The later an offered payload type, the lower its preference; a type
  // listed twice keeps the preference of its last listing.
  std::map<int, int> preference;
  const int offered_count = static_cast<int>(offered.size());
  for (int i = 0; i < offered_count; ++i)
    preference[offered[i].id] = offered_count + 1 - i;
  std::stable_sort(negotiated.begin(), negotiated.end(),
                   [&preference](const C& a, const C& b) {
                     return preference[a.id] > preference[b.id];
                   });
  return negotiated;
}

// Removes the codecs named |name|, ignoring case, keeping the order.
template <class C>
void RemoveCodecsByName(const std::string& name, std::vector<C>* codecs) {
  codecs->erase(std::remove_if(codecs->begin(), codecs->end(),
                               [&name](const C& codec) {
                                 return CodecNamesEq(codec.name, name);
                               }),
                codecs->end());
}

}  // namespace cricket

#endif  // WEBRTC_PC_MEDIASESSIONCODECS_H_
