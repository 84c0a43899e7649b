/*
 * Checks how publish and subscribe requests become provider records, with streams that have no
 * provider. The first tests run on fake local media, whose sinks, sources and inputs are set by
 * hand and inspected afterwards. The last two use a real DeviceManager, and one of them passes the
 * converted record to CheckPublishConfig. Tables of requests and expected values drive the larger
 * tests, often reusing one stream, so a conversion must also overwrite what the previous one left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ua/api/sdk_impl/modules/video_profile_info.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdkmediastream/fake_local_media.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_publish_stream.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_subscribe_stream.h"
#include "ua/provider/modules/provider_video_source.h"
#include "ua/provider/modules/stream_config_checks.h"
#include "test/support/capturing_log_sink.h"

namespace {

using fake_local_media::Input;
using fake_local_media::Source;

// Publishing against fake media. The members' order matters: media_ is built before stream_, which
// keeps a pointer to it, and is destroyed after it.
class PublishConversionTest : public ::testing::Test {
 protected:
  PublishConversionTest() : stream_(nullptr, &media_), record_(new PublishConfig) {}

  const PublishVideoTrack& Track(int index) const { return record_->streams[0].video_tracks[index]; }

  fake_local_media::Manager media_;
  SdkPublishStream stream_;
  std::unique_ptr<PublishConfig> record_;
};

TEST_F(PublishConversionTest, AudioOnlyListsEveryTrackDisabled) {
  SdkPublishConfig request;
  // Only audio is switched on, yet all four video tracks must still be listed with their full
  // description and `enabled` at 0.
  request.audio = true;
  ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
  EXPECT_EQ(1, record_->stream_count);
  const PublishStreamEntry& entry = record_->streams[0];
  EXPECT_EQ("quorix_stream", entry.stream_label);
  EXPECT_EQ(1, entry.audio_track_count);
  EXPECT_EQ("quorix_audio", entry.audio_tracks[0].track_label);
  EXPECT_EQ(1, entry.audio_tracks[0].enabled);
  ASSERT_EQ(4, entry.video_track_count);

  // Values expected for a request with video profiles left at their defaults. The small track's
  // size comes from the large one: 640x480 has a ratio of 1.33, which gives 160x120. Its profile
  // text does not repeat that size.
  struct Expected {
    const char* label;
    int32_t width, height, fps, bitrate, temporal_layers, capture_mode;
    const char* profile;
    const char* sink;
  } expected[] = {
      {"quorix_video_camera_large", 640, 480, 15, 512000, 3, 4, "UD_640_480P_15",
       "CAMERA_LARGE_SINK"},
      {"quorix_video_camera_small", 160, 120, 0, 102400, 1, 4, "UD_90_160P_15",
       "CAMERA_SMALL_SINK"},
      // Screen profile 0 without any screen source: an all-zero profile text.
      {"quorix_video_screen_share", 0, 0, 5, 512000, 2, 5, "UD_0_0P_0", "SCREEN_SINK"},
      {"quorix_video_camera_super", 640, 480, 15, 512000, 1, 4, "UD_640_480P_15",
       "CAMERA_SUPER_SINK"},
  };
  // The track's position equals its type: large, small, screen, super.
  for (int i = 0; i < 4; ++i) {
    const PublishVideoTrack& track = Track(i);
    EXPECT_EQ(expected[i].label, track.track_label);
    EXPECT_EQ(expected[i].width, track.width) << i;
    EXPECT_EQ(expected[i].height, track.height) << i;
    EXPECT_EQ(expected[i].fps, track.fps) << i;
    EXPECT_EQ(expected[i].bitrate, track.max_bitrate_bps) << i;
    EXPECT_EQ(expected[i].temporal_layers, track.temporal_layers) << i;
    EXPECT_EQ(1, track.sub_streams) << i;
    EXPECT_EQ(expected[i].capture_mode, track.capture_mode) << i;
    EXPECT_EQ(expected[i].profile, track.video_profile) << i;
    EXPECT_EQ(0, track.enabled) << i;
    // The track is fed by the video source of its publish sink.
    ASSERT_TRUE(media_.publish_sinks[expected[i].sink]) << i;
    EXPECT_EQ(media_.publish_sinks[expected[i].sink]->GetPublishVideoSource(),
              track.video_source)
        << i;
  }
  // The four sinks are asked for on every conversion, the screen one as the screen kind.
  ASSERT_EQ(4u, media_.requested_sinks.size());
  // The screen sink is requested last, at index 3, although the screen track sits at index 2 of
  // the record.
  EXPECT_EQ(RenderEntryKind::kScreenPublishRequest, media_.requested_sinks[3].kind);
  EXPECT_EQ(RenderEntryKind::kRender, media_.requested_sinks[0].kind);
}

TEST_F(PublishConversionTest, CameraProfileAndSwitches) {
  // In the first row super profile 16 puts the large track on profile 7, so it becomes 640x360
  // instead of the 1280x720 of its own profile 13. The small track follows that result: 640/360 is
  // above 1.5, which gives 160x90. In the fourth row super is off, so 13 counts again, while the
  // disabled super track is still described as 1920x1080.
  struct Case {
    bool large, small, screen, super_track;
    int32_t large_profile, super_profile;
    int32_t large_w, large_h, large_fps;
    int32_t small_w, small_h;
    int32_t super_w, super_h, super_fps;
  } cases[] = {
      // The super track picks the large track's profile: 7 ...
      {true, true, false, true, 13, 16, 640, 360, 15, 160, 90, 1920, 1080, 30},
      // ... or 0 for super profiles 0, 9 and 10.
      {true, false, false, true, 13, 9, 640, 480, 15, 160, 120, 640, 480, 15},
      {true, false, false, true, 13, 10, 640, 480, 15, 160, 120, 640, 480, 30},
      // Without it the large profile counts.
      {true, true, false, false, 13, 16, 1280, 720, 15, 160, 90, 1920, 1080, 30},
      {false, true, true, false, 4, 0, 320, 240, 15, 160, 120, 640, 480, 15},
  };
  // Stream and record are shared by the rows, so switches left from the row before would show up
  // here.
  for (const Case& c : cases) {
    SdkPublishConfig request;
    request.camera_large = c.large;
    request.camera_small = c.small;
    request.screen_share = c.screen;
    request.camera_super = c.super_track;
    request.video_profiles[0] = c.large_profile;
    request.video_profiles[1] = 22;  // never used
    request.video_profiles[3] = c.super_profile;
    ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
    EXPECT_EQ(c.large_w, Track(0).width) << c.large_profile << "/" << c.super_profile;
    EXPECT_EQ(c.large_h, Track(0).height);
    EXPECT_EQ(c.large_fps, Track(0).fps);
    EXPECT_EQ(c.small_w, Track(1).width);
    EXPECT_EQ(c.small_h, Track(1).height);
    EXPECT_EQ(c.super_w, Track(3).width);
    EXPECT_EQ(c.super_h, Track(3).height);
    EXPECT_EQ(c.super_fps, Track(3).fps);
    EXPECT_EQ(c.large ? 1 : 0, Track(0).enabled);
    EXPECT_EQ(c.small ? 1 : 0, Track(1).enabled);
    EXPECT_EQ(c.screen ? 1 : 0, Track(2).enabled);
    EXPECT_EQ(c.super_track ? 1 : 0, Track(3).enabled);
    // No row asks for audio, so its track is listed but disabled.
    EXPECT_EQ(0, record_->streams[0].audio_tracks[0].enabled);
  }
}

TEST(SmallTrackSizeTest, ThumbnailFollowsTheCameraShape) {
  // Up to and including a ratio of 1.5 the result is 160x120, above it 160x90: 480/320 is exactly
  // 1.5 and stays, 481/320 is just over. The tall 360x640 turns the result to 90x160. A zero width
  // or height gives 160x120.
  struct Case {
    int32_t width, height, small_w, small_h;
  } cases[] = {
      {640, 480, 160, 120}, {1280, 720, 160, 90}, {480, 320, 160, 120},  // exactly 1.5
      {481, 320, 160, 90},  {360, 640, 90, 160},  {480, 480, 160, 120},
      {0, 480, 160, 120},   {640, 0, 160, 120},
  };
  for (const Case& c : cases) {
    // Starting at -1 makes an output that was not written fail the comparison.
    int32_t width = -1, height = -1;
    SmallTrackSize(c.width, c.height, &width, &height);
    EXPECT_EQ(c.small_w, width) << c.width << "x" << c.height;
    EXPECT_EQ(c.small_h, height) << c.width << "x" << c.height;
  }
}

TEST_F(PublishConversionTest, ExternalInputsChangeCaptureModeAndScreenText) {
  auto camera_input = std::make_shared<Input>();
  auto screen_input = std::make_shared<Input>();
  // This size is expected in the profile text alone; the track's own width and height stay 0.
  screen_input->width = 1920;
  screen_input->height = 1080;
  media_.camera_input = camera_input;
  media_.screen_input = screen_input;
  SdkPublishConfig request;
  request.camera_large = true;
  request.screen_share = true;
  ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
  // With an external camera input the large track reports mode 5, where it is 4 without one.
  EXPECT_EQ(5, Track(0).capture_mode);
  EXPECT_EQ(0, Track(2).width);
  EXPECT_EQ(0, Track(2).height);
  // The external screen input raises the rate to 30; without it the screen track has 5.
  EXPECT_EQ(30, Track(2).fps);
  EXPECT_EQ("UD_1920_1080P_30", Track(2).video_profile);

  // The height is still 1080, so a zero width alone is enough to fall back to 640x360.
  screen_input->width = 0;  // no frame yet
  ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
  EXPECT_EQ("UD_640_360P_30", Track(2).video_profile);

  // A screen profile other than 0 follows the table.
  request.video_profiles[2] = 14;
  // The screen input is still installed with width 0, but with profile 14 neither it nor the
  // fallback size has a say in the text.
  ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
  EXPECT_EQ("UD_1280_720P_30", Track(2).video_profile);
  EXPECT_EQ(1751040, Track(2).max_bitrate_bps);
}

TEST_F(PublishConversionTest, ScreenProfileZeroUsesTheOwnScreenAndItsRegion) {
  auto screen = std::make_shared<Source>("screen_share");
  // Size and rate of the shared screen: they give "UD_1280_720P_10" when no usable region is set.
  screen->screen_size = {1280, 720};
  screen->frame_rate = 10;
  // Type 2 is the screen track, and the source is registered under the label "screen_share".
  stream_.AddVideoSource(2, "screen_share", screen);
  SdkPublishConfig request;
  request.screen_share = true;
  request.screen_settings.source_id = 77;
  request.screen_settings.source_title = "Desktop";
  // A region counts only when switched on, not empty and inside the screen. Fractions are cut off,
  // so 100.7 by 50.2 becomes 100 by 50. In the fourth row 1200 + 100 is 1300, beyond the width of
  // 1280, so the text names the whole screen.
  struct Case {
    bool use_region;
    float x, y, width, height;
    const char* profile;
  } cases[] = {
      {false, 10, 10, 100, 50, "UD_1280_720P_10"},
      {true, 10, 10, 100, 50, "UD_100_50P_10"},
      {true, 10.5f, 10, 100.7f, 50.2f, "UD_100_50P_10"},
      {true, 1200, 10, 100, 50, "UD_1280_720P_10"},  // past the right edge
      {true, -1, -1, 0, 0, "UD_1280_720P_10"},
      {true, 0, 0, 1280, 720, "UD_1280_720P_10"},
  };
  for (const Case& c : cases) {
    request.screen_settings.use_region = c.use_region;
    request.screen_settings.region_x = c.x;
    request.screen_settings.region_y = c.y;
    request.screen_settings.region_width = c.width;
    request.screen_settings.region_height = c.height;
    ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
    EXPECT_EQ(c.profile, Track(2).video_profile) << c.x << "," << c.y << " " << c.width;
    // The region changes the text only: the track's size stays 0 and its rate 5, even though the
    // text says 10.
    EXPECT_EQ(0, Track(2).width);
    EXPECT_EQ(5, Track(2).fps);
  }
  // The fake source records what it was asked for, which shows that id and title from the request
  // reach it.
  EXPECT_EQ(77u, screen->asked_entry_id);
  EXPECT_EQ("Desktop", screen->asked_entry_title);
}

TEST_F(PublishConversionTest, NoTrackIsRefusedAndChangesNothing) {
  SdkPublishConfig first;
  first.camera_large = true;
  ASSERT_EQ(0, stream_.ConvertPublishConfig(first, record_.get()));
  // Cleared after the good conversion, so that an entry found later can only come from the refused
  // one.
  media_.requested_sinks.clear();
  auto untouched = std::make_unique<PublishConfig>();
  // A default request switches on neither audio nor video.
  EXPECT_EQ(SDK_RESULT_NO_TRACK, stream_.ConvertPublishConfig(SdkPublishConfig(), untouched.get()));
  EXPECT_EQ(0, untouched->stream_count);
  EXPECT_TRUE(media_.requested_sinks.empty());
  // The first request and its record are still the ones kept after the refusal.
  EXPECT_TRUE(stream_.GetPublishRequest().camera_large);
  EXPECT_EQ(1, stream_.GetPublishRecord().stream_count);
}

TEST_F(PublishConversionTest, MissingSinkLeavesTheTrackWithoutSource) {
  // The fake now hands out no publish sinks. The conversion still succeeds, and the tracks merely
  // have a null source.
  media_.make_publish_sinks = false;
  SdkPublishConfig request;
  request.camera_large = true;
  ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(nullptr, Track(i).video_source) << i;
  std::shared_ptr<SdkVideoSink> proxy;
  EXPECT_EQ(-1, stream_.GetPublishSinkProxy("NO_SUCH_SINK", &proxy));
}

TEST(SubscribeConversionTest, RequestsToRecords) {
  // The expected video list is in packed order, with missing types left out. The fifth row is
  // refused for naming large, small and super together, the last one for naming no track.
  struct Case {
    const char* large;
    const char* small;
    const char* screen;
    const char* super_label;
    const char* audio;
    int result;
    int audio_tracks;
    std::vector<std::pair<std::string, int32_t>> video;  // label, temporal layer
  } cases[] = {
      {"", "", "", "", "a", 0, 1, {}},
      {"L", "", "", "X", "", 0, 0, {{"L", 2}, {"X", 0}}},
      {"L", "M", "S", "", "a", 0, 1, {{"L", 2}, {"M", 0}, {"S", 1}}},
      {"", "M", "S", "X", "", 0, 0, {{"M", 0}, {"S", 1}, {"X", 0}}},
      {"L", "M", "", "X", "a", -1, 0, {}},
      {"", "", "", "", "", -1, 0, {}},
  };
  for (const Case& c : cases) {
    // A new stream for each row, so that a refused request must leave the stream label empty. The
    // manager is declared first because the stream's destructor still uses it.
    fake_local_media::Manager media;
    SdkSubscribeStream stream(nullptr, "remote-a", &media);
    SdkSubscribeConfig request;
    request.stream_label = "remote_stream";
    request.camera_large_label = c.large;
    request.camera_small_label = c.small;
    request.screen_share_label = c.screen;
    request.camera_super_label = c.super_label;
    request.audio_label = c.audio;
    auto record = std::make_unique<SubscribeConfig>();
    ASSERT_EQ(c.result, stream.ConvertSubscribeConfig(request, record.get()))
        << c.large << c.small << c.screen << c.super_label << c.audio;
    if (c.result != 0) {
      // The caller's record is untouched and keeps its initial count of 0.
      EXPECT_EQ(0, record->stream_count);
      EXPECT_EQ("", stream.GetStreamLabel());
      continue;
    }
    EXPECT_EQ(1, record->stream_count);
    const SubscribeStreamEntry& entry = record->streams[0];
    EXPECT_EQ("remote_stream", entry.stream_label);
    EXPECT_EQ(c.audio_tracks, entry.audio_track_count);
    if (c.audio_tracks == 1) {
      EXPECT_EQ("a", entry.audio_tracks[0].track_label);
      // ConvertSubscribeConfig does not set the audio profile, so this is the default of the
      // record type. The empty video profile below is one too.
      EXPECT_EQ("ENGINE_LOW_QUALITY_MODE", entry.audio_tracks[0].audio_profile);
    }
    ASSERT_EQ(static_cast<int>(c.video.size()), entry.video_track_count);
    for (size_t i = 0; i < c.video.size(); ++i) {
      EXPECT_EQ(c.video[i].first, entry.video_tracks[i].track_label);
      EXPECT_EQ(c.video[i].second, entry.video_tracks[i].temporal_layer);
      EXPECT_EQ(0, entry.video_tracks[i].sub_stream);
      EXPECT_EQ("", entry.video_tracks[i].video_profile);
    }
    EXPECT_EQ("remote_stream", stream.GetStreamLabel());
    // The getters go by type, not by position in the record: for the row with M, S and X, type 0
    // gives an empty label although M is the first track.
    EXPECT_EQ(c.large, stream.GetVideoTrackLabel(0));
    EXPECT_EQ(c.super_label, stream.GetVideoTrackLabel(3));
    // Types run from 0 to 3, and 4 must give an empty label instead of reading past the array.
    EXPECT_EQ("", stream.GetVideoTrackLabel(4));
    EXPECT_EQ(c.audio, stream.GetAudioTrackLabel());
    EXPECT_EQ(entry.video_track_count, stream.GetSubscribeRecord().streams[0].video_track_count);
  }
}

}  // namespace

namespace {

// The real local media: every conversion's four video tracks get their
// publish sinks' sources, so the provider's check decides on the rest.
class RealPublishRecordTest : public ::testing::Test {
 protected:
  RealPublishRecordTest() : stream_(nullptr, &devices_), record_(new PublishConfig) {}

  // Declared before stream_, which holds a pointer to it and uses it while converting.
  DeviceManager devices_;
  SdkPublishStream stream_;
  std::unique_ptr<PublishConfig> record_;
};

TEST_F(RealPublishRecordTest, AudioOnlyPassesTheProviderCheckAndBadTracksAreStillRefused) {
  SdkPublishConfig request;
  request.audio = true;
  ASSERT_EQ(0, stream_.ConvertPublishConfig(request, record_.get()));
  // Capturing starts after the conversion, so what is searched below comes from the check alone.
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, CheckPublishConfig(*record_));
  EXPECT_FALSE(log.Contains("video source is null"));
  const PublishStreamEntry& entry = record_->streams[0];
  for (int i = 0; i < entry.video_track_count; ++i) {
    const auto* source = dynamic_cast<const ProviderVideoSource*>(entry.video_tracks[i].video_source);
    ASSERT_NE(nullptr, source) << i;
    // Only index 2, the screen track, may have a source that calls itself a screencast.
    EXPECT_EQ(i == 2, source->IsScreencast()) << i;  // the screen track's
  }

  struct Case {
    const char* line;
    std::function<void(PublishConfig*)> spoil;
  };
  // Each entry damages one field of a record that passed the check, so the refusal can be put down
  // to that field. Tracks 1 and 3 are disabled in this audio-only record, which shows that
  // disabled tracks are checked as well.
  const Case cases[] = {
      {"video track label is empty",
       [](PublishConfig* c) { c->streams[0].video_tracks[1].track_label.clear(); }},
      {"video's max_bitrate_bps is invalid, max_bitrate_bps:0",
       [](PublishConfig* c) { c->streams[0].video_tracks[3].max_bitrate_bps = 0; }},
      {"stream label is empty", [](PublishConfig* c) { c->streams[0].stream_label.clear(); }},
  };
  for (const Case& c : cases) {
    // Damage goes to a copy, so record_ stays valid for the next case.
    std::unique_ptr<PublishConfig> spoiled(new PublishConfig(*record_));
    c.spoil(spoiled.get());
    // Without clearing, lines from the case before would be counted too.
    log.Clear();
    EXPECT_EQ(-1, CheckPublishConfig(*spoiled)) << c.line;
    EXPECT_EQ(1, log.Count(c.line)) << c.line;
  }
}

TEST_F(RealPublishRecordTest, OtherSinkNamesAskNothing) {
  std::shared_ptr<SdkVideoSink> proxy;
  EXPECT_EQ(-1, stream_.GetPublishSinkProxy("X", &proxy));
  EXPECT_EQ(nullptr, proxy);
  // An unknown name is turned away before the sink manager creates anything.
  EXPECT_EQ(0u, devices_.GetSinkManager()->entry_count());
  // A known name creates its entry on first request, which raises the count from 0 to 1.
  EXPECT_EQ(0, stream_.GetPublishSinkProxy("SCREEN_SINK", &proxy));
  EXPECT_EQ(1u, devices_.GetSinkManager()->entry_count());
}

}  // namespace
