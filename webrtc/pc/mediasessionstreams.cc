#include "webrtc/pc/mediasessionstreams.h"

#include <algorithm>

#include "webrtc/pc/mediasession.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

const char kFlexfecCodecName[] = "flexfec-03";

template <class C>
bool HasCodecNamed(const std::vector<C>& codecs, const char* name) {
  return std::any_of(codecs.begin(), codecs.end(), [name](const C& codec) {
    return CodecNamesEq(codec.name, name);
  });
}

bool ContentHasCodec(const MediaContentDescription& description,
                     const char* name) {
  if (auto* audio = dynamic_cast<const AudioContentDescription*>(&description))
    return HasCodecNamed(audio->codecs(), name);
  if (auto* video = dynamic_cast<const VideoContentDescription*>(&description))
    return HasCodecNamed(video->codecs(), name);
  if (auto* data = dynamic_cast<const DataContentDescription*>(&description))
    return HasCodecNamed(data->codecs(), name);
  return false;
}

StreamParams MakeNewStream(const SendStreamOptions& sender,
                           const MediaSessionOptions& options, bool has_rtx,
                           bool has_flexfec, StreamParamsVec* current_streams,
                           MediaContentDescription* description) {
  std::vector<uint32_t> primaries;
  GenerateUniqueSsrcs(*current_streams, sender.simulcast_layers, &primaries);
  StreamParams stream;
  stream.id = sender.track_id;
  stream.ssrcs = primaries;
  if (sender.simulcast_layers > 1)
    stream.ssrc_groups.emplace_back(kSimSsrcGroupSemantics, primaries);
  // The stream's own SSRCs count as taken too: a retransmission or FEC SSRC
  // equal to a primary one would merge two RTP streams.
  StreamParamsVec taken = *current_streams;
  taken.push_back(stream);
  if (has_rtx) {
    std::vector<uint32_t> rtx_ssrcs;
    GenerateUniqueSsrcs(taken, sender.simulcast_layers, &rtx_ssrcs);
    for (size_t i = 0; i < primaries.size() && i < rtx_ssrcs.size(); ++i)
      stream.AddSecondarySsrc(kFidSsrcGroupSemantics, primaries[i],
                              rtx_ssrcs[i]);
    description->set_multistream(true);
    taken.back() = stream;
  }
  if (has_flexfec) {
    if (primaries.size() == 1) {
      std::vector<uint32_t> fec_ssrc;
      GenerateUniqueSsrcs(taken, 1, &fec_ssrc);
      stream.AddSecondarySsrc(kFecFrSsrcGroupSemantics, primaries[0],
                              fec_ssrc[0]);
      description->set_multistream(true);
    } else if (primaries.size() > 1) {
      RTC_LOG(LS_WARNING)
          << "Our FlexFEC implementation only supports protecting "
             "a single media streams. This session has multiple "
             "media streams however, so no FlexFEC SSRC will be generated.";
    }
  }
  stream.cname = options.rtcp_cname;
  stream.sync_label = sender.stream_label;
  return stream;
}

}  // namespace

void GetCurrentStreamParams(const SessionDescription* sdesc,
                            StreamParamsVec* streams) {
  if (!sdesc) return;
  for (const SessionContent& content : sdesc->contents()) {
    if (content.type != NS_JINGLE_RTP && content.type != NS_JINGLE_DRAFT_SCTP)
      continue;
    auto* media =
        dynamic_cast<const MediaContentDescription*>(content.description.get());
    if (!media) continue;
    streams->insert(streams->end(), media->streams().begin(),
                    media->streams().end());
  }
}

void GenerateUniqueSsrcs(const StreamParamsVec& current_streams, int count,
                         std::vector<uint32_t>* ssrcs) {
  std::vector<uint32_t> drawn;
  for (int i = 0; i < count; ++i) {
    uint32_t ssrc;
    do {
      ssrc = rtc::CreateRandomNonZeroId();
    } while (GetStreamBySsrc(current_streams, ssrc) ||
             std::count(drawn.begin(), drawn.end(), ssrc) > 0);
    drawn.push_back(ssrc);
  }
  ssrcs->insert(ssrcs->end(), drawn.begin(), drawn.end());
}

void AddContentStreams(MediaType media_type, const MediaSessionOptions& options,
                       StreamParamsVec* current_streams,
                       MediaContentDescription* description,
                       bool add_legacy_stream) {
  if (IsSctpProtocol(description->protocol())) return;
  const bool has_rtx = ContentHasCodec(*description, kRtxCodecName);
  if (options.send_streams.empty() && add_legacy_stream) {
    std::vector<uint32_t> ssrcs;
    GenerateUniqueSsrcs(*current_streams, has_rtx ? 2 : 1, &ssrcs);
    if (has_rtx) {
      description->AddSsrcOnlyStream(ssrcs[0], ssrcs[1]);
      description->set_multistream(true);
    } else {
      description->AddSsrcOnlyStream(ssrcs[0]);
    }
    return;
  }
  const bool has_flexfec = ContentHasCodec(*description, kFlexfecCodecName);
  for (const SendStreamOptions& sender : options.send_streams) {
    if (sender.media_type != media_type) continue;
    if (StreamParams* current =
            GetStreamByIds(current_streams, "", sender.track_id)) {
      current->sync_label = sender.stream_label;
      description->AddStream(*current);
      continue;
    }
    StreamParams stream = MakeNewStream(sender, options, has_rtx, has_flexfec,
                                        current_streams, description);
    description->AddStream(stream);
    current_streams->push_back(stream);
  }
}

}  // namespace cricket
