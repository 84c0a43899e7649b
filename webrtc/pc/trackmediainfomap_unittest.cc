/*
 * Checks the pairing in TrackMediaInfoMap by building media infos with hand-picked SSRCs,
 * scripting senders and receivers that name those SSRCs, and querying the map in both directions.
 * The map is keyed by address, so the tests that check stream pointers read the infos back through
 * the map after handing them over. One case covers send streams, one covers receive streams
 * including unsignalled audio, and one covers a null video info.
 */
#include "webrtc/pc/trackmediainfomap.h"

#include <memory>
#include <optional>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/scriptedrtpendpoints.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"

namespace webrtc {
namespace {

using SenderList = std::vector<rtc::scoped_refptr<RtpSenderInterface>>;
using ReceiverList = std::vector<rtc::scoped_refptr<RtpReceiverInterface>>;

// Builds an info that carries one SSRC, or none at all for nullopt. The second form stands for a
// stream that no sender or receiver can be matched to by SSRC.
template <class Info>
Info WithSsrc(std::optional<uint32_t> ssrc) {
  Info info;
  if (ssrc)
    info.add_ssrc(*ssrc);
  return info;
}

// Each track is a separate object because the map tells tracks apart by identity, not by their
// ids.
class TrackMediaInfoMapTest : public ::testing::Test {
 protected:
  // Must stay declared ahead of the video tracks: members are initialised in declaration order,
  // and both video track initialisers call source_.get().
  rtc::scoped_refptr<VideoTrackSource> source_ =
      new rtc::RefCountedObject<VideoTrackSource>(nullptr, false);
  rtc::scoped_refptr<AudioTrackInterface> local_audio_ = AudioTrack::Create("la", nullptr);
  rtc::scoped_refptr<AudioTrackInterface> other_audio_ = AudioTrack::Create("oa", nullptr);
  rtc::scoped_refptr<AudioTrackInterface> remote_audio_ = AudioTrack::Create("ra", nullptr);
  rtc::scoped_refptr<AudioTrackInterface> unsignalled_audio_ =
      AudioTrack::Create("ua", nullptr);
  rtc::scoped_refptr<VideoTrackInterface> local_video_ =
      VideoTrack::Create("lv", source_.get(), nullptr);
  rtc::scoped_refptr<VideoTrackInterface> remote_video_ =
      VideoTrack::Create("rv", source_.get(), nullptr);
};

TEST_F(TrackMediaInfoMapTest, PairsSendStreamsWithTheirTracksBothWays) {
  auto voice = std::make_unique<cricket::VoiceMediaInfo>();
  // The checks below address these by position: indexes 0 to 4 hold SSRC 1, 2, 3, no SSRC, and 9.
  voice->senders = {WithSsrc<cricket::VoiceSenderInfo>(1),
                    WithSsrc<cricket::VoiceSenderInfo>(2),
                    WithSsrc<cricket::VoiceSenderInfo>(3),
                    WithSsrc<cricket::VoiceSenderInfo>(std::nullopt),
                    WithSsrc<cricket::VoiceSenderInfo>(9)};
  auto video = std::make_unique<cricket::VideoMediaInfo>();
  video->senders = {WithSsrc<cricket::VideoSenderInfo>(5)};
  SenderList senders = {
      // One track feeding two send streams.
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, local_audio_, 1),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, local_audio_, 2),
      // SSRC 3 first goes to another track, then a later sender takes it.
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, remote_audio_, 3),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, other_audio_, 3),
      // SSRC 0 and a sender without track contribute nothing.
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, unsignalled_audio_, 0),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, nullptr, 9),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, local_video_, 5)};
  // The moves leave voice and video null, so from here on the infos can only be reached through
  // the map.
  TrackMediaInfoMap map(std::move(voice), std::move(video), senders, {});
  const auto& voice_senders = map.voice_media_info()->senders;

  const auto* infos = map.GetVoiceSenderInfos(*local_audio_);
  // An ASSERT rather than an EXPECT, since the lines below dereference the pointer.
  ASSERT_NE(infos, nullptr);
  ASSERT_EQ(infos->size(), 2u);
  EXPECT_EQ((*infos)[0], &voice_senders[0]);
  EXPECT_EQ((*infos)[1], &voice_senders[1]);
  EXPECT_EQ(map.GetAudioTrack(voice_senders[0]), local_audio_);
  // Index 2 is SSRC 3, named first with remote_audio_ and then with other_audio_; the later sender
  // wins.
  EXPECT_EQ(map.GetAudioTrack(voice_senders[2]), other_audio_);
  // Losing SSRC 3 leaves remote_audio_ with no send stream, and the expected answer is then null,
  // not an empty list.
  EXPECT_EQ(map.GetVoiceSenderInfos(*remote_audio_), nullptr);
  EXPECT_EQ(map.GetAudioTrack(voice_senders[3]), nullptr);
  // SSRC 9 is named by a sender, but that sender has no track to return.
  EXPECT_EQ(map.GetAudioTrack(voice_senders[4]), nullptr);
  EXPECT_EQ(map.GetVoiceSenderInfos(*unsignalled_audio_), nullptr);

  const auto* video_infos = map.GetVideoSenderInfos(*local_video_);
  ASSERT_NE(video_infos, nullptr);
  ASSERT_EQ(video_infos->size(), 1u);
  EXPECT_EQ(map.GetVideoTrack(*(*video_infos)[0]), local_video_);
}

TEST_F(TrackMediaInfoMapTest, UnsignalledReceiverTakesEveryUnclaimedStream) {
  auto voice = std::make_unique<cricket::VoiceMediaInfo>();
  // SSRC 10 appears twice, at indexes 0 and 3, to show what happens when two infos match one
  // receiver. SSRCs 11 and 12 are named by no receiver.
  voice->receivers = {WithSsrc<cricket::VoiceReceiverInfo>(10),
                      WithSsrc<cricket::VoiceReceiverInfo>(11),
                      WithSsrc<cricket::VoiceReceiverInfo>(12),
                      WithSsrc<cricket::VoiceReceiverInfo>(10)};
  auto video = std::make_unique<cricket::VideoMediaInfo>();
  video->receivers = {WithSsrc<cricket::VideoReceiverInfo>(20),
                      WithSsrc<cricket::VideoReceiverInfo>(21)};
  ReceiverList receivers = {
      ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_AUDIO, remote_audio_, {10}),
      ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_AUDIO, unsignalled_audio_,
                                  {std::nullopt}),
      ScriptedRtpReceiver::Create(cricket::MEDIA_TYPE_VIDEO, remote_video_, {20})};
  TrackMediaInfoMap map(std::move(voice), std::move(video), {}, receivers);
  const auto& infos = map.voice_media_info()->receivers;

  // Two infos name the signalled track; it keeps the later one.
  EXPECT_EQ(map.GetAudioTrack(infos[0]), remote_audio_);
  EXPECT_EQ(map.GetAudioTrack(infos[3]), remote_audio_);
  EXPECT_EQ(map.GetVoiceReceiverInfo(*remote_audio_), &infos[3]);
  // Both unannounced SSRCs go to the catch-all, which names the last.
  EXPECT_EQ(map.GetAudioTrack(infos[1]), unsignalled_audio_);
  EXPECT_EQ(map.GetAudioTrack(infos[2]), unsignalled_audio_);
  // The unclaimed streams are SSRC 11 at index 1 and SSRC 12 at index 2, so the single-valued
  // lookup ends on index 2 although both streams lead back to this track.
  EXPECT_EQ(map.GetVoiceReceiverInfo(*unsignalled_audio_), &infos[2]);
  // No video catch-all: SSRC 21 stays unpaired.
  const auto& video_infos = map.video_media_info()->receivers;
  EXPECT_EQ(map.GetVideoTrack(video_infos[0]), remote_video_);
  EXPECT_EQ(map.GetVideoTrack(video_infos[1]), nullptr);
  EXPECT_EQ(map.GetVideoReceiverInfo(*remote_video_), &video_infos[0]);
}

TEST_F(TrackMediaInfoMapTest, MissingVideoInfoAnswersNoneForVideo) {
  auto voice = std::make_unique<cricket::VoiceMediaInfo>();
  voice->senders = {WithSsrc<cricket::VoiceSenderInfo>(1)};
  SenderList senders = {
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_AUDIO, local_audio_, 1),
      ScriptedRtpSender::Create(cricket::MEDIA_TYPE_VIDEO, local_video_, 2)};
  ReceiverList receivers = {ScriptedRtpReceiver::Create(
      cricket::MEDIA_TYPE_VIDEO, remote_video_, {3})};
  // Video endpoints are passed along with a null video info, so the map has tracks to pair but no
  // streams to pair them with. The voice side must still be paired as usual.
  TrackMediaInfoMap map(std::move(voice), nullptr, senders, receivers);
  EXPECT_EQ(map.video_media_info(), nullptr);
  EXPECT_EQ(map.GetVideoSenderInfos(*local_video_), nullptr);
  EXPECT_EQ(map.GetVideoReceiverInfo(*remote_video_), nullptr);
  EXPECT_NE(map.GetVoiceSenderInfos(*local_audio_), nullptr);
}

}  // namespace
}  // namespace webrtc
