/*
 * Turns the voice and video statistics prepared for a gathering into codec objects and inbound and
 * outbound RTP stream objects. The functions keep no state: they read the passed maps and add to
 * the passed report, and the collector calls them from its network pass. Objects refer to each
 * other only through id strings, so a stream finds its codec, track and transport only if the ids
 * are spelled the same way where those objects are made. The codec and stream producers can
 * therefore run in either order.
 */
#include <utility>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/mediatypes.h"
#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/pc/rtcstatscollector_producers.h"
#include "webrtc/pc/trackmediainfomap.h"

namespace webrtc {
namespace {

// The id joins direction, media kind and payload type, so payload type 111 received as audio
// becomes "RTCCodec_InboundAudio_111" and the same number sent gets an object of its own. The four
// prefixes must equal those ProduceRtpStreamStats passes to SetCommonMembers.
std::unique_ptr<RTCCodecStats> MakeCodecStats(
    int64_t timestamp_us, bool inbound, bool audio,
    const RtpCodecParameters& codec) {
  const char* prefix = inbound ? (audio ? "RTCCodec_InboundAudio_"
                                        : "RTCCodec_InboundVideo_")
                               : (audio ? "RTCCodec_OutboundAudio_"
                                        : "RTCCodec_OutboundVideo_");
  std::unique_ptr<RTCCodecStats> stats(new RTCCodecStats(
      prefix + std::to_string(codec.payload_type), timestamp_us));
  stats->payload_type = static_cast<uint32_t>(codec.payload_type);
  // Gives strings such as "audio/opus", with the codec name used exactly as the parameters spell
  // it.
  stats->mime_type = cricket::MediaTypeToString(codec.kind) + "/" + codec.name;
  // Without a known clock rate the member stays undefined rather than zero.
  if (codec.clock_rate)
    stats->clock_rate = static_cast<uint32_t>(*codec.clock_rate);
  return stats;
}

void ProduceCodecMap(int64_t timestamp_us, bool inbound, bool audio,
                     const cricket::RtpCodecParametersMap& codecs,
                     RTCStatsReport* report) {
  for (const auto& codec : codecs)
    report->Add(MakeCodecStats(timestamp_us, inbound, audio, codec.second));
}

// The id of the track object of |track| as an RTP stream names it; empty
// for a track in none of the peer connection's streams.
std::string TrackStatsId(const MediaStreamTrackInterface* track,
                         bool is_local, uint32_t ssrc,
                         const TrackIdMap& track_ids) {
  // Media info that belongs to no track arrives here as null.
  if (!track)
    return std::string();
  // Searches by address in the map copied on the signalling thread. The id found there has to be
  // the one the track object was built with, since both end up in the same id string.
  auto id = track_ids.find(track);
  if (id == track_ids.end())
    return std::string();
  return std::string(is_local ? "RTCMediaStreamTrack_local_"
                              : "RTCMediaStreamTrack_remote_") +
         track->kind() + "_" + id->second + "_" + std::to_string(ssrc);
}

// A template because the inbound and outbound types share these members. An empty track id or a
// missing payload type leaves track_id or codec_id undefined, so a stream does not name an object
// it has no id for; transport_id is assigned in either case.
template <typename Stats>
void SetCommonMembers(Stats* stats, uint32_t ssrc, const char* media_type,
                      const std::string& transport_id,
                      const std::string& track_id,
                      const std::optional<int>& payload_type,
                      const char* codec_prefix) {
  stats->ssrc = ssrc;
  stats->media_type = media_type;
  stats->transport_id = transport_id;
  if (!track_id.empty())
    stats->track_id = track_id;
  if (payload_type)
    stats->codec_id = codec_prefix + std::to_string(*payload_type);
}

void SetInboundMembers(const cricket::MediaReceiverInfo& info,
                       RTCInboundRTPStreamStats* stats) {
  stats->packets_received = static_cast<uint32_t>(info.packets_rcvd);
  stats->bytes_received = static_cast<uint64_t>(info.bytes_rcvd);
  stats->packets_lost = static_cast<uint32_t>(info.packets_lost);
  stats->fraction_lost = static_cast<double>(info.fraction_lost);
}

void SetOutboundMembers(const cricket::MediaSenderInfo& info,
                        RTCOutboundRTPStreamStats* stats) {
  stats->packets_sent = static_cast<uint32_t>(info.packets_sent);
  stats->bytes_sent = static_cast<uint64_t>(info.bytes_sent);
}

}  // namespace

void ProduceCodecStats(int64_t timestamp_us,
                       const TrackMediaInfoMap& track_media_info,
                       RTCStatsReport* report) {
  if (const cricket::VoiceMediaInfo* voice = track_media_info.voice_media_info()) {
    ProduceCodecMap(timestamp_us, true, true, voice->receive_codecs, report);
    ProduceCodecMap(timestamp_us, false, true, voice->send_codecs, report);
  }
  if (const cricket::VideoMediaInfo* video = track_media_info.video_media_info()) {
    ProduceCodecMap(timestamp_us, true, false, video->receive_codecs, report);
    ProduceCodecMap(timestamp_us, false, false, video->send_codecs, report);
  }
}

// Goes from content name to transport name to the id of the transport object. Two contents carried
// on one transport, as with bundling, get the same id. A content that is not in the map gives an
// empty string.
std::string RtpTransportStatsId(const ContentTransportMap& content_transports,
                                const std::string& content_name) {
  auto transport = content_transports.find(content_name);
  if (transport == content_transports.end())
    return std::string();
  return RTCTransportStatsIdFromTransportName(transport->second, 1);
}

// Voice and video are handled independently, and either is skipped when its media info is null. A
// null content name only leaves the transport id empty; the streams are still reported.
void ProduceRtpStreamStats(int64_t timestamp_us,
                           const std::string* voice_content_name,
                           const std::string* video_content_name,
                           const ContentTransportMap& content_transports,
                           const TrackMediaInfoMap& track_media_info,
                           const TrackIdMap& track_ids,
                           RTCStatsReport* report) {
  if (const cricket::VoiceMediaInfo* voice = track_media_info.voice_media_info()) {
    const std::string transport_id =
        voice_content_name
            ? RtpTransportStatsId(content_transports, *voice_content_name)
            : std::string();
    for (const cricket::VoiceReceiverInfo& info : voice->receivers) {
      const uint32_t ssrc = info.ssrc();
      // An SSRC of 0 identifies no stream. If such entries were kept, they would all share one id
      // ending in "_0".
      if (ssrc == 0)
        continue;
      std::unique_ptr<RTCInboundRTPStreamStats> stats(
          new RTCInboundRTPStreamStats(
              "RTCInboundRTPAudioStream_" + std::to_string(ssrc),
              timestamp_us));
      // The track returned by GetAudioTrack is a temporary reference that lives until this
      // statement ends, so the raw pointer taken from it is valid for the call. The direction flag
      // and the codec prefix must agree: false goes with Inbound, true with Outbound.
      SetCommonMembers(stats.get(), ssrc, "audio", transport_id,
                       TrackStatsId(track_media_info.GetAudioTrack(info).get(),
                                    false, ssrc, track_ids),
                       info.codec_payload_type, "RTCCodec_InboundAudio_");
      SetInboundMembers(info, stats.get());
      // Converts milliseconds to seconds: 25 becomes 0.025.
      stats->jitter = static_cast<double>(info.jitter_ms) / 1000.0;
      report->Add(std::move(stats));
    }
    for (const cricket::VoiceSenderInfo& info : voice->senders) {
      const uint32_t ssrc = info.ssrc();
      if (ssrc == 0)
        continue;
      // The id differs from the inbound one by its prefix, so the same SSRC number in both
      // directions cannot collide in the report.
      std::unique_ptr<RTCOutboundRTPStreamStats> stats(
          new RTCOutboundRTPStreamStats(
              "RTCOutboundRTPAudioStream_" + std::to_string(ssrc),
              timestamp_us));
      SetCommonMembers(stats.get(), ssrc, "audio", transport_id,
                       TrackStatsId(track_media_info.GetAudioTrack(info).get(),
                                    true, ssrc, track_ids),
                       info.codec_payload_type, "RTCCodec_OutboundAudio_");
      SetOutboundMembers(info, stats.get());
      report->Add(std::move(stats));
    }
  }
  if (const cricket::VideoMediaInfo* video = track_media_info.video_media_info()) {
    const std::string transport_id =
        video_content_name
            ? RtpTransportStatsId(content_transports, *video_content_name)
            : std::string();
    for (const cricket::VideoReceiverInfo& info : video->receivers) {
      const uint32_t ssrc = info.ssrc();
      if (ssrc == 0)
        continue;
      std::unique_ptr<RTCInboundRTPStreamStats> stats(
          new RTCInboundRTPStreamStats(
              "RTCInboundRTPVideoStream_" + std::to_string(ssrc),
              timestamp_us));
      SetCommonMembers(stats.get(), ssrc, "video", transport_id,
                       TrackStatsId(track_media_info.GetVideoTrack(info).get(),
                                    false, ssrc, track_ids),
                       info.codec_payload_type, "RTCCodec_InboundVideo_");
      SetInboundMembers(info, stats.get());
      // For a received stream these count the requests sent back to the remote sender.
      stats->fir_count = static_cast<uint32_t>(info.firs_sent);
      stats->pli_count = static_cast<uint32_t>(info.plis_sent);
      stats->nack_count = static_cast<uint32_t>(info.nacks_sent);
      stats->frames_decoded = static_cast<uint32_t>(info.frames_decoded);
      // Set only when a sum is known, so that a missing value is not mistaken for a sum of zero.
      if (info.qp_sum)
        stats->qp_sum = *info.qp_sum;
      report->Add(std::move(stats));
    }
    for (const cricket::VideoSenderInfo& info : video->senders) {
      const uint32_t ssrc = info.ssrc();
      if (ssrc == 0)
        continue;
      std::unique_ptr<RTCOutboundRTPStreamStats> stats(
          new RTCOutboundRTPStreamStats(
              "RTCOutboundRTPVideoStream_" + std::to_string(ssrc),
              timestamp_us));
      SetCommonMembers(stats.get(), ssrc, "video", transport_id,
                       TrackStatsId(track_media_info.GetVideoTrack(info).get(),
                                    true, ssrc, track_ids),
                       info.codec_payload_type, "RTCCodec_OutboundVideo_");
      SetOutboundMembers(info, stats.get());
      // For a sent stream the same three members count the requests received from the remote side,
      // the reverse of the inbound case.
      stats->fir_count = static_cast<uint32_t>(info.firs_rcvd);
      stats->pli_count = static_cast<uint32_t>(info.plis_rcvd);
      stats->nack_count = static_cast<uint32_t>(info.nacks_rcvd);
      if (info.qp_sum)
        stats->qp_sum = *info.qp_sum;
      stats->frames_encoded = static_cast<uint32_t>(info.frames_encoded);
      report->Add(std::move(stats));
    }
  }
}

}  // namespace webrtc
