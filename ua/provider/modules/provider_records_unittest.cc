#include <set>
#include <string>

#include "gtest/gtest.h"
#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "ua/provider/modules/subscribe_config.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

rtc::scoped_refptr<InvokeContext> PlainContext(const std::string& sdk_id) {
  return new rtc::RefCountedObject<InvokeContext>(InvokeContext::kPlain,
                                                  sdk_id);
}

TEST(InvokeContextManagerTest, KeysAreSixteenCharactersOfTheTableAndFresh) {
  const std::string table =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  rtc::scoped_refptr<InvokeContextManager> manager =
      new rtc::RefCountedObject<InvokeContextManager>();
  std::set<std::string> keys;
  for (int i = 0; i < 200; ++i) {
    std::string key = manager->Add(PlainContext("sdk"));
    ASSERT_EQ(16u, key.size());
    EXPECT_EQ(std::string::npos, key.find_first_not_of(table)) << key;
    keys.insert(key);
  }
  // A registration never reuses the SDK's id as its key, and keys differ.
  EXPECT_EQ(200u, keys.size());
  EXPECT_EQ(0u, keys.count("sdk"));
  EXPECT_EQ(200u, manager->size());
}

TEST(InvokeContextManagerTest, TakeReturnsTheContextOnceThenNone) {
  rtc::scoped_refptr<InvokeContextManager> manager =
      new rtc::RefCountedObject<InvokeContextManager>();
  std::string key = manager->Add(PlainContext("sdk-id"));
  rtc::scoped_refptr<InvokeContext> taken = manager->Take(key);
  ASSERT_TRUE(taken);
  EXPECT_EQ("sdk-id", taken->invoke_id);
  EXPECT_TRUE(taken->report);
  EXPECT_FALSE(manager->Take(key));
  EXPECT_FALSE(manager->Take("unknown-key-0000"));
  EXPECT_EQ(0u, manager->size());
}

class CollidingManager : public InvokeContextManager {
 protected:
  std::string MakeKey() override { return "AAAAAAAAAAAAAAAA"; }
};

TEST(InvokeContextManagerTest, ACollidingKeyLeavesTheFirstContextInPlace) {
  rtc::scoped_refptr<InvokeContextManager> manager =
      new rtc::RefCountedObject<CollidingManager>();
  EXPECT_EQ("AAAAAAAAAAAAAAAA", manager->Add(PlainContext("first")));
  EXPECT_EQ("AAAAAAAAAAAAAAAA", manager->Add(PlainContext("second")));
  EXPECT_EQ(1u, manager->size());
  EXPECT_EQ("first", manager->Take("AAAAAAAAAAAAAAAA")->invoke_id);
}

TEST(InvokeContextManagerTest, TrickleContextsAreNeverReported) {
  rtc::scoped_refptr<InvokeContext> trickle =
      new rtc::RefCountedObject<TrickleInvokeContext>("candidate:1 1 udp");
  EXPECT_EQ(InvokeContext::kTrickle, trickle->kind);
  EXPECT_FALSE(trickle->report);
  EXPECT_TRUE(trickle->invoke_id.empty());
}

TEST(ProviderRecordsTest, NewPublishConfigHasTheDefaultsInEveryEntry) {
  PublishConfig config;
  EXPECT_EQ(0, config.stream_count);
  for (const PublishStreamEntry& stream : config.streams) {
    EXPECT_TRUE(stream.stream_label.empty());
    EXPECT_EQ(0, stream.audio_track_count);
    EXPECT_EQ(0, stream.video_track_count);
    for (const PublishAudioTrack& audio : stream.audio_tracks) {
      EXPECT_TRUE(audio.track_label.empty());
      EXPECT_EQ(0, audio.enabled);
    }
    for (const PublishVideoTrack& video : stream.video_tracks) {
      EXPECT_TRUE(video.track_label.empty());
      EXPECT_EQ(0, video.max_bitrate_bps);
      EXPECT_EQ(0, video.width);
      EXPECT_EQ(0, video.height);
      EXPECT_EQ(0, video.fps);
      EXPECT_EQ(nullptr, video.video_source);
      EXPECT_EQ(0, video.enabled);
      EXPECT_EQ(1, video.temporal_layers);
      EXPECT_EQ(1, video.sub_streams);
      EXPECT_TRUE(video.video_profile.empty());
      EXPECT_EQ(4, video.capture_mode);
    }
  }
}

TEST(ProviderRecordsTest, NewSubscribeConfigAsksTheLowQualityAudioProfile) {
  SubscribeConfig config;
  EXPECT_EQ(0, config.stream_count);
  for (const SubscribeStreamEntry& stream : config.streams) {
    for (const SubscribeAudioTrack& audio : stream.audio_tracks)
      EXPECT_EQ("ENGINE_LOW_QUALITY_MODE", audio.audio_profile);
    for (const SubscribeVideoTrack& video : stream.video_tracks) {
      EXPECT_EQ(0, video.temporal_layer);
      EXPECT_EQ(0, video.sub_stream);
      EXPECT_TRUE(video.video_profile.empty());
    }
  }
}

TEST(ProviderRecordsTest, TupleText) {
  EXPECT_EQ(
      "{call_id:c1, stream_label:quorix_stream, track_label:quorix_audio}",
      StreamTrackTupleToString({"c1", "quorix_stream", "quorix_audio"}));
  EXPECT_EQ("{call_id:, stream_label:, track_label:}",
            StreamTrackTupleToString({}));
}

}  // namespace
