/*
 * Calls the codec and RTP stream producers directly and checks what they write into a report. The
 * tests fill voice and video media information by hand and move it into a TrackMediaInfoMap, in
 * the stream tests together with scripted senders and receivers that tie records to tracks by
 * SSRC. One producer then runs on an empty report, and its objects are looked up by id. Ids are
 * spelled out as literals because they are the links between objects, so a changed id format fails
 * here. Members that must stay undefined are checked as well as values, since an undefined member
 * means "not known" while 0 is a figure.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/rtcstatscollector_producers.h"
#include "webrtc/pc/scriptedrtpendpoints.h"
#include "webrtc/pc/trackmediainfomap.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"

namespace webrtc {
namespace {

// An absent |ssrc| leaves the record with no SSRC at all, while 0 adds an SSRC whose value is 0.
// The stream test needs both forms, as they are two separate ways for a record to have no usable
// SSRC.
template <class Info>
Info WithSsrc(std::optional<uint32_t> ssrc) {
  Info info;
  if (ssrc)
    info.add_ssrc(*ssrc);
  return info;
}

// An absent |clock_rate| is carried into the codec as absent, so that a test can tell an unknown
// rate from a rate of 0.
RtpCodecParameters Codec(cricket::MediaType kind, const std::string& name,
                         int payload_type, std::optional<int> clock_rate) {
  RtpCodecParameters codec;
  codec.kind = kind;
  codec.name = name;
  codec.payload_type = payload_type;
  codec.clock_rate = clock_rate;
  return codec;
}

// Payload type 111 is used for both receiving and sending audio. The direction in the id keeps the
// two apart, so the second does not count as a duplicate of the first. Payload type 0 is a valid
// number and must be reported like the others.
TEST(RTCStatsCodecs, OneObjectPerCodecOfEachMediumAndDirection) {
  auto voice = std::make_unique<cricket::VoiceMediaInfo>();
  voice->receive_codecs[111] = Codec(cricket::MEDIA_TYPE_AUDIO, "opus", 111, 48000);
  voice->receive_codecs[0] = Codec(cricket::MEDIA_TYPE_AUDIO, "PCMU", 0, 8000);
  voice->send_codecs[111] = Codec(cricket::MEDIA_TYPE_AUDIO, "opus", 111, 48000);
  auto video = std::make_unique<cricket::VideoMediaInfo>();
  video->receive_codecs[96] = Codec(cricket::MEDIA_TYPE_VIDEO, "H264", 96, 90000);
  video->send_codecs[97] = Codec(cricket::MEDIA_TYPE_VIDEO, "VP8", 97, std::nullopt);
  // The map takes ownership, so the media information must be complete by now: |voice| and |video|
  // are null after the moves. Codecs need no track, hence the empty sender and receiver lists.
  TrackMediaInfoMap info(std::move(voice), std::move(video), {}, {});
  auto report = RTCStatsReport::Create(5);
  ProduceCodecStats(5, info, report.get());

  // One expected object per row. The MIME type is the medium, a slash and the codec name: audio
  // with "PCMU" gives "audio/PCMU".
  struct Case {
    std::string id;
    uint32_t payload_type;
    std::string mime_type;
    std::optional<uint32_t> clock_rate;
  } cases[] = {
      {"RTCCodec_InboundAudio_0", 0, "audio/PCMU", 8000},
      {"RTCCodec_InboundAudio_111", 111, "audio/opus", 48000},
      {"RTCCodec_OutboundAudio_111", 111, "audio/opus", 48000},
      {"RTCCodec_InboundVideo_96", 96, "video/H264", 90000},
      {"RTCCodec_OutboundVideo_97", 97, "video/VP8", std::nullopt},
  };
  // Three audio codecs and two video codecs make five. The exact size also catches an object that
  // no row below would look up.
  EXPECT_EQ(5u, report->size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const RTCStats* stats = report->Find(c.id);
    // Stops the test here on a missing object, because the next line dereferences the pointer.
    ASSERT_NE(nullptr, stats);
    const auto& codec = stats->cast_to<RTCCodecStats>();
    EXPECT_STREQ("codec", codec.type_name());
    EXPECT_EQ(5, codec.timestamp_us());
    EXPECT_EQ(c.payload_type, *codec.payload_type);
    EXPECT_EQ(c.mime_type, *codec.mime_type);
    // Presence is compared before the value, so a missing rate reported as 0 fails for VP8 instead
    // of passing unnoticed.
    EXPECT_EQ(c.clock_rate.has_value(), codec.clock_rate.is_defined());
    if (c.clock_rate)
      EXPECT_EQ(*c.clock_rate, *codec.clock_rate);
    // The codec parameters filled in above hold nothing for these three members, so they must stay
    // undefined and not become 0 or an empty string.
    EXPECT_FALSE(codec.channels.is_defined());
    EXPECT_FALSE(codec.sdp_fmtp_line.is_defined());
    EXPECT_FALSE(codec.implementation.is_defined());
  }
}

// Null voice and video information is valid input and means there is nothing to report.
TEST(RTCStatsCodecs, NoMediaInformationGivesNoCodecs) {
  TrackMediaInfoMap info(nullptr, nullptr, {}, {});
  auto report = RTCStatsReport::Create(0);
  ProduceCodecStats(0, info, report.get());
  EXPECT_EQ(0u, report->size());
}

// Supplies tracks and content names to the stream tests. The tracks are told apart by object
// identity, since TrackIdMap is keyed by pointer; a test decides which of them have an id by what
// it puts in that map.
class RTCStatsRtpStreamsTest : public ::testing::Test {
 protected:
  // Must stay declared before the video tracks: members are initialised in declaration order, and
  // both video tracks take this pointer in their initialisers.
  rtc::scoped_refptr<VideoTrackSource> source_ =
      new rtc::RefCountedObject<VideoTrackSource>(nullptr, false);
  rtc::scoped_refptr<AudioTrackInterface> local_audio_ =
      AudioTrack::Create("mic", nullptr);
  rtc::scoped_refptr<AudioTrackInterface> remote_audio_ =
      AudioTrack::Create("peer_mic", nullptr);
  rtc::scoped_refptr<AudioTrackInterface> unsignalled_audio_ =
      AudioTrack::Create("any", nullptr);
  rtc::scoped_refptr<VideoTrackInterface> local_video_ =
      VideoTrack::Create("cam", source_.get(), nullptr);
  rtc::scoped_refptr<VideoTrackInterface> remote_video_ =
      VideoTrack::Create("peer_cam", source_.get(), nullptr);
  // The producer takes the content names by pointer, so they are kept as members that outlive the
  // call. They have to equal the keys of the content map for a transport to be found.
  const std::string voice_content_ = "audio";
  const std::string video_content_ = "video";
};

// Follows five streams from media record to report object. Distinct figures are used for counters
// that are easily swapped, such as 1, 2 and 3 for FIR, PLI and NACK, so that a mix-up in the
// producer shows.
TEST_F(RTCStatsRtpStreamsTest, OneObjectPerStreamWithItsFiguresAndTrack) {
  auto voice = std::make_unique<cricket::VoiceMediaInfo>();
  cricket::VoiceReceiverInfo voice_in = WithSsrc<cricket::VoiceReceiverInfo>(10);
  voice_in.codec_payload_type = 111;
  voice_in.packets_rcvd = 100;
  voice_in.bytes_rcvd = 5000;
  voice_in.packets_lost = 3;
  voice_in.fraction_lost = 0.25f;
  voice_in.jitter_ms = 20;
  // No codec payload type is set on this sender, which is what leaves its codec id undefined in
  // the checks further down.
  cricket::VoiceSenderInfo voice_out = WithSsrc<cricket::VoiceSenderInfo>(11);
  voice_out.packets_sent = 7;
  voice_out.bytes_sent = 700;
  // Of these four receivers only 10 and 12 give an object. The record with SSRC 0 and the one
  // without any SSRC are dropped.
  voice->receivers = {voice_in, WithSsrc<cricket::VoiceReceiverInfo>(0),
                      WithSsrc<cricket::VoiceReceiverInfo>(std::nullopt),
                      // Claimed by the catch-all receiver below.
                      WithSsrc<cricket::VoiceReceiverInfo>(12)};
  voice->senders = {voice_out, WithSsrc<cricket::VoiceSenderInfo>(0)};

  auto video = std::make_unique<cricket::VideoMediaInfo>();
  cricket::VideoReceiverInfo video_in = WithSsrc<cricket::VideoReceiverInfo>(20);
  video_in.codec_payload_type = 96;
  video_in.packets_rcvd = 9;
  video_in.bytes_rcvd = 900;
  video_in.firs_sent = 1;
  video_in.plis_sent = 2;
  video_in.nacks_sent = 3;
  video_in.frames_decoded = 30;
  video_in.qp_sum = 77;
  cricket::VideoSenderInfo video_out = WithSsrc<cricket::VideoSenderInfo>(21);
  video_out.codec_payload_type = 97;
  video_out.packets_sent = 4;
  video_out.bytes_sent = 400;
  video_out.firs_rcvd = 4;
  video_out.plis_rcvd = 5;
  video_out.nacks_rcvd = 6;
  video_out.frames_encoded = 50;
  video->receivers = {video_in};
  video->senders = {video_out};

  // Pairing goes by SSRC: sender 11 gets the microphone track, receiver 10 the peer's. The
  // receiver with no SSRC of its own picks up audio stream 12, which no other receiver names.
  TrackMediaInfoMap info(
      std::move(voice), std::move(video),
      {ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, local_audio_, 11),
       ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, local_video_, 21)},
      {ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_AUDIO, remote_audio_, {10}),
       ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_AUDIO, unsignalled_audio_,
                                   {std::nullopt}),
       ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_VIDEO, remote_video_, {20})});
  TrackIdMap track_ids = {{local_audio_.get(), "mic"},
                          {remote_audio_.get(), "peer_mic"},
                          {unsignalled_audio_.get(), "any"},
                          {local_video_.get(), "cam"},
                          {remote_video_.get(), "peer_cam"}};
  // Both contents share one transport, so audio and video streams alike refer to
  // "RTCTransport_bundle_1".
  ContentTransportMap contents = {{"audio", "bundle"}, {"video", "bundle"}};
  auto report = RTCStatsReport::Create(3);
  ProduceRtpStreamStats(3, &voice_content_, &video_content_, contents, info,
                        track_ids, report.get());

  // No object for the records of SSRC 0 or without SSRC.
  std::vector<std::string> ids;
  for (const RTCStats& stats : *report)
    ids.push_back(stats.id());
  // The comparison depends on order: the ids are expected in ascending string order, with inbound
  // before outbound and audio before video.
  EXPECT_EQ((std::vector<std::string>{
                "RTCInboundRTPAudioStream_10", "RTCInboundRTPAudioStream_12",
                "RTCInboundRTPVideoStream_20", "RTCOutboundRTPAudioStream_11",
                "RTCOutboundRTPVideoStream_21"}),
            ids);

  const auto& audio_in = report->Find("RTCInboundRTPAudioStream_10")
                             ->cast_to<RTCInboundRTPStreamStats>();
  EXPECT_STREQ("inbound-rtp", audio_in.type_name());
  EXPECT_EQ(10u, *audio_in.ssrc);
  EXPECT_FALSE(*audio_in.is_remote);
  EXPECT_EQ("audio", *audio_in.media_type);
  // The id is formed from direction, medium and payload type. No codec maps were filled in this
  // test, so the link does not depend on the codec being listed there.
  EXPECT_EQ("RTCCodec_InboundAudio_111", *audio_in.codec_id);
  // The parts after the prefix are direction, medium, track id and SSRC, here remote, audio,
  // "peer_mic" and 10.
  EXPECT_EQ("RTCMediaStreamTrack_remote_audio_peer_mic_10", *audio_in.track_id);
  EXPECT_EQ("RTCTransport_bundle_1", *audio_in.transport_id);
  EXPECT_EQ(100u, *audio_in.packets_received);
  EXPECT_EQ(5000u, *audio_in.bytes_received);
  EXPECT_EQ(3u, *audio_in.packets_lost);
  // Exact comparison works because 0.25 has an exact representation in both float and double.
  EXPECT_EQ(0.25, *audio_in.fraction_lost);
  // The record holds milliseconds and the report seconds: 20 becomes 0.02.
  EXPECT_EQ(0.02, *audio_in.jitter);
  EXPECT_FALSE(audio_in.fir_count.is_defined());
  EXPECT_FALSE(audio_in.frames_decoded.is_defined());
  EXPECT_FALSE(audio_in.qp_sum.is_defined());
  // Going through the common member interface lets one loop check members of different value
  // types; the name in the message tells which one failed.
  for (const auto* never : std::vector<const RTCStatsMemberInterface*>{
           &audio_in.associate_stats_id, &audio_in.sli_count,
           &audio_in.round_trip_time, &audio_in.packets_discarded,
           &audio_in.packets_repaired, &audio_in.burst_packets_lost,
           &audio_in.burst_loss_rate, &audio_in.gap_discard_rate}) {
    EXPECT_FALSE(never->is_defined()) << never->name();
  }

  // The receive stream the catch-all receiver claimed names its track; no
  // payload type, no codec id.
  const auto& catch_all = report->Find("RTCInboundRTPAudioStream_12")
                              ->cast_to<RTCInboundRTPStreamStats>();
  EXPECT_EQ("RTCMediaStreamTrack_remote_audio_any_12", *catch_all.track_id);
  EXPECT_FALSE(catch_all.codec_id.is_defined());

  const auto& audio_out = report->Find("RTCOutboundRTPAudioStream_11")
                              ->cast_to<RTCOutboundRTPStreamStats>();
  EXPECT_STREQ("outbound-rtp", audio_out.type_name());
  EXPECT_EQ("RTCMediaStreamTrack_local_audio_mic_11", *audio_out.track_id);
  EXPECT_EQ(7u, *audio_out.packets_sent);
  EXPECT_EQ(700u, *audio_out.bytes_sent);
  EXPECT_FALSE(audio_out.codec_id.is_defined());
  EXPECT_FALSE(audio_out.frames_encoded.is_defined());
  EXPECT_FALSE(audio_out.target_bitrate.is_defined());

  const auto& v_in = report->Find("RTCInboundRTPVideoStream_20")
                         ->cast_to<RTCInboundRTPStreamStats>();
  EXPECT_EQ("video", *v_in.media_type);
  EXPECT_EQ("RTCCodec_InboundVideo_96", *v_in.codec_id);
  EXPECT_EQ("RTCMediaStreamTrack_remote_video_peer_cam_20", *v_in.track_id);
  EXPECT_EQ(1u, *v_in.fir_count);
  EXPECT_EQ(2u, *v_in.pli_count);
  EXPECT_EQ(3u, *v_in.nack_count);
  EXPECT_EQ(30u, *v_in.frames_decoded);
  EXPECT_EQ(77u, *v_in.qp_sum);
  // Jitter is expected for the audio stream only, so the video object must leave it undefined.
  EXPECT_FALSE(v_in.jitter.is_defined());

  const auto& v_out = report->Find("RTCOutboundRTPVideoStream_21")
                          ->cast_to<RTCOutboundRTPStreamStats>();
  EXPECT_EQ("RTCCodec_OutboundVideo_97", *v_out.codec_id);
  EXPECT_EQ("RTCMediaStreamTrack_local_video_cam_21", *v_out.track_id);
  // For an outbound stream these counters are the requests received from the peer, taken from
  // firs_rcvd, plis_rcvd and nacks_rcvd.
  EXPECT_EQ(4u, *v_out.fir_count);
  EXPECT_EQ(5u, *v_out.pli_count);
  EXPECT_EQ(6u, *v_out.nack_count);
  EXPECT_EQ(50u, *v_out.frames_encoded);
  EXPECT_EQ(4u, *v_out.packets_sent);
  EXPECT_FALSE(v_out.qp_sum.is_defined());
}

// A stream that cannot be linked to a track is still reported, only without the track id. Three
// senders miss their track for three different reasons.
TEST_F(RTCStatsRtpStreamsTest, UnpairedStreamsAndUnknownContentsLeaveIdsOut) {
  auto voice = std::make_unique<cricket::VoiceMediaInfo>();
  voice->senders = {WithSsrc<cricket::VoiceSenderInfo>(1),
                    WithSsrc<cricket::VoiceSenderInfo>(2),
                    WithSsrc<cricket::VoiceSenderInfo>(3)};
  auto video = std::make_unique<cricket::VideoMediaInfo>();
  video->receivers = {WithSsrc<cricket::VideoReceiverInfo>(4)};
  TrackMediaInfoMap info(
      std::move(voice), std::move(video),
      // A sender with SSRC 0 or without a track pairs nothing; the third
      // track is in none of the peer connection's streams.
      {ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, local_audio_, 0),
       ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, nullptr, 2),
       ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, remote_audio_, 3)},
      {});
  // Only the microphone track has an id here. Its sender is scripted with SSRC 0, though, so
  // record 1 does not get that track.
  TrackIdMap track_ids = {{local_audio_.get(), "mic"}};
  // The content map knows the voice content only.
  ContentTransportMap contents = {{"audio", "a"}};
  auto report = RTCStatsReport::Create(0);
  ProduceRtpStreamStats(0, &voice_content_, &video_content_, contents, info,
                        track_ids, report.get());
  ASSERT_EQ(4u, report->size());
  for (const char* id : {"RTCOutboundRTPAudioStream_1",
                         "RTCOutboundRTPAudioStream_2",
                         "RTCOutboundRTPAudioStream_3"}) {
    const auto& stats = report->Find(id)->cast_to<RTCOutboundRTPStreamStats>();
    EXPECT_FALSE(stats.track_id.is_defined()) << id;
    EXPECT_EQ("RTCTransport_a_1", *stats.transport_id) << id;
  }
  const auto& video_in = report->Find("RTCInboundRTPVideoStream_4")
                             ->cast_to<RTCInboundRTPStreamStats>();
  // An unknown content gives a transport id that is defined but empty, unlike the track id, which
  // is left undefined.
  EXPECT_TRUE(video_in.transport_id.is_defined());
  EXPECT_EQ("", *video_in.transport_id);
  EXPECT_FALSE(video_in.track_id.is_defined());
}

// Null content names are accepted when there is no media information to go with them.
TEST(RTCStatsRtpStreams, NoMediaInformationGivesNoStreams) {
  TrackMediaInfoMap info(nullptr, nullptr, {}, {});
  auto report = RTCStatsReport::Create(0);
  ProduceRtpStreamStats(0, nullptr, nullptr, {}, info, {}, report.get());
  EXPECT_EQ(0u, report->size());
}

}  // namespace
}  // namespace webrtc
