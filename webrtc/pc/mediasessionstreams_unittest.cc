#include "webrtc/pc/mediasessionstreams.h"

#include <string.h>

#include <gtest/gtest.h>

#include <deque>

#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/rtc_base/helpers.h"

namespace cricket {
namespace {

// Hands out the scripted 32-bit values in order, then 1000, 1001, ...
class ScriptedRandom : public rtc::RandomGenerator {
 public:
  explicit ScriptedRandom(std::deque<uint32_t> values) : values_(values) {
    rtc::SetRandomGeneratorForTesting(this);
  }
  ~ScriptedRandom() override { rtc::SetRandomGeneratorForTesting(nullptr); }

  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    if (len != sizeof(uint32_t)) return false;
    uint32_t value = next_++;
    if (!values_.empty()) {
      value = values_.front();
      values_.pop_front();
    }
    memcpy(buf, &value, sizeof(value));
    return true;
  }

 private:
  std::deque<uint32_t> values_;
  uint32_t next_ = 1000;
};

MediaSessionOptions OptionsWith(MediaType type, int layers) {
  MediaSessionOptions options;
  options.rtcp_cname = "cname";
  options.AddSendStreamWithLayers(type, "track", "stream", layers);
  return options;
}

TEST(SendStreamsTest, DrawsNoZeroAndNoSsrcOfCurrentStreamsOrTheSameCall) {
  // 0, the current stream's 7 and a repeat of 8 are all drawn again.
  ScriptedRandom random({0, 7, 8, 8, 7, 9});
  StreamParams current;
  current.ssrcs = {7};
  std::vector<uint32_t> ssrcs;
  GenerateUniqueSsrcs({current}, 2, &ssrcs);
  EXPECT_EQ((std::vector<uint32_t>{8, 9}), ssrcs);
  GenerateUniqueSsrcs({current}, 0, &ssrcs);
  EXPECT_EQ(2u, ssrcs.size());
}

TEST(SendStreamsTest, SimulcastWithRtxGroupsPrimariesThenRetransmissions) {
  ScriptedRandom random({1, 2, 3, 2, 11, 12, 13});
  VideoContentDescription video;
  video.AddCodec(VideoCodec(96, "VP8"));
  video.AddCodec(VideoCodec(97, "RTX"));
  StreamParamsVec current;
  AddContentStreams(MEDIA_TYPE_VIDEO, OptionsWith(MEDIA_TYPE_VIDEO, 3),
                    &current, &video, true);
  ASSERT_EQ(1u, video.streams().size());
  const StreamParams& stream = video.streams()[0];
  // The rtx draw of 2 repeats a primary and is drawn again.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 11, 12, 13}), stream.ssrcs);
  EXPECT_EQ((std::vector<SsrcGroup>{SsrcGroup("SIM", {1, 2, 3}),
                                    SsrcGroup("FID", {1, 11}),
                                    SsrcGroup("FID", {2, 12}),
                                    SsrcGroup("FID", {3, 13})}),
            stream.ssrc_groups);
  EXPECT_EQ("cname", stream.cname);
  EXPECT_EQ("stream", stream.sync_label);
  EXPECT_EQ("track", stream.id);
  EXPECT_TRUE(video.multistream());
  EXPECT_EQ(video.streams(), current);
}

TEST(SendStreamsTest, FlexfecForOneLayerOnlyAndWarnsForMore) {
  for (int layers : {1, 3}) {
    kiv_test::CapturingLogSink log;
    VideoContentDescription video;
    video.AddCodec(VideoCodec(96, "VP8"));
    video.AddCodec(VideoCodec(98, "flexfec-03"));
    StreamParamsVec current;
    AddContentStreams(MEDIA_TYPE_VIDEO, OptionsWith(MEDIA_TYPE_VIDEO, layers),
                      &current, &video, false);
    const StreamParams& stream = video.streams()[0];
    const bool warned = log.Contains(
        "Our FlexFEC implementation only supports protecting a single media "
        "streams. This session has multiple media streams however, so no "
        "FlexFEC SSRC will be generated.");
    uint32_t fec = 0;
    if (layers == 1) {
      EXPECT_EQ(2u, stream.ssrcs.size());
      EXPECT_TRUE(stream.GetSecondarySsrc("FEC-FR", stream.ssrcs[0], &fec));
      EXPECT_TRUE(video.multistream());
      EXPECT_FALSE(warned);
    } else {
      EXPECT_EQ(3u, stream.ssrcs.size());
      EXPECT_EQ(nullptr, stream.get_ssrc_group("FEC-FR"));
      EXPECT_TRUE(warned);
    }
  }
}

TEST(SendStreamsTest, LegacySsrcOnlyStreamsAndNoneForSctpOrOtherMedia) {
  AudioContentDescription audio;
  StreamParamsVec current;
  AddContentStreams(MEDIA_TYPE_AUDIO, MediaSessionOptions(), &current, &audio,
                    true);
  ASSERT_EQ(1u, audio.streams().size());
  EXPECT_EQ(1u, audio.streams()[0].ssrcs.size());
  EXPECT_TRUE(audio.streams()[0].cname.empty());
  EXPECT_TRUE(audio.streams()[0].id.empty());
  EXPECT_TRUE(current.empty());

  VideoContentDescription video;
  video.AddCodec(VideoCodec(97, "rtx"));
  AddContentStreams(MEDIA_TYPE_VIDEO, MediaSessionOptions(), &current, &video,
                    true);
  ASSERT_EQ(1u, video.streams().size());
  EXPECT_EQ(2u, video.streams()[0].ssrcs.size());
  EXPECT_EQ(1u, video.streams()[0].ssrc_groups.size());
  EXPECT_TRUE(video.multistream());

  AudioContentDescription no_legacy;
  AddContentStreams(MEDIA_TYPE_AUDIO, MediaSessionOptions(), &current,
                    &no_legacy, false);
  EXPECT_TRUE(no_legacy.streams().empty());

  AudioContentDescription audio_of_video_options;
  AddContentStreams(MEDIA_TYPE_AUDIO, OptionsWith(MEDIA_TYPE_VIDEO, 1),
                    &current, &audio_of_video_options, true);
  EXPECT_TRUE(audio_of_video_options.streams().empty());

  DataContentDescription sctp;
  sctp.set_protocol("DTLS/SCTP");
  AddContentStreams(MEDIA_TYPE_DATA, OptionsWith(MEDIA_TYPE_DATA, 1), &current,
                    &sctp, true);
  EXPECT_TRUE(sctp.streams().empty());
}

TEST(SendStreamsTest, ReusedTrackKeepsSsrcsAndCnameButTakesNewLabel) {
  StreamParams old;
  old.id = "track";
  old.ssrcs = {42};
  old.cname = "old-cname";
  old.sync_label = "old-stream";
  SessionDescription current_description;
  auto audio = std::make_unique<AudioContentDescription>();
  audio->AddStream(old);
  current_description.AddContent("audio", NS_JINGLE_RTP, std::move(audio));
  StreamParamsVec current;
  GetCurrentStreamParams(&current_description, &current);
  GetCurrentStreamParams(nullptr, &current);
  ASSERT_EQ(1u, current.size());

  MediaSessionOptions options = OptionsWith(MEDIA_TYPE_AUDIO, 1);
  options.AddSendStream(MEDIA_TYPE_AUDIO, "track", "stream");
  AudioContentDescription offer;
  AddContentStreams(MEDIA_TYPE_AUDIO, options, &current, &offer, true);
  ASSERT_EQ(2u, offer.streams().size());
  EXPECT_EQ((std::vector<uint32_t>{42}), offer.streams()[0].ssrcs);
  EXPECT_EQ("old-cname", offer.streams()[0].cname);
  EXPECT_EQ("stream", offer.streams()[0].sync_label);
  EXPECT_EQ(offer.streams()[0], offer.streams()[1]);
}

TEST(StreamLookupsTest, FindAndRemove) {
  StreamParams a;
  a.id = "a";
  a.ssrcs = {1, 5};
  StreamParams b;
  b.id = "b";
  b.groupid = "g";
  b.ssrcs = {5};
  StreamParams c;
  c.id = "b";
  c.ssrcs = {6};
  StreamParamsVec streams = {a, b, c};
  EXPECT_EQ(&streams[0], GetStreamBySsrc(&streams, 5));
  EXPECT_EQ(&streams[0], GetStreamBySsrc(&streams, 1));
  EXPECT_EQ(nullptr, GetStreamBySsrc(&streams, 0));
  EXPECT_EQ(&streams[2], GetStreamByIds(&streams, "", "b"));
  EXPECT_EQ(&streams[1], GetStreamByIds(&streams, "g", "b"));
  EXPECT_EQ(nullptr, GetStreamByIds(&streams, "", "B"));
  RemoveStreamBySsrc(&streams, 5);
  ASSERT_EQ(1u, streams.size());
  EXPECT_EQ(c, streams[0]);
}

}  // namespace
}  // namespace cricket
