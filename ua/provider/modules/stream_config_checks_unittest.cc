/*
 * Starts from a valid configuration, changes one thing at a time and checks the result of the
 * stream config checks. The publish cases also capture the log, because the wording and number of
 * warnings are part of what is tested. The subscribe cases look at return values only, and the
 * last test covers the audio query and where it stops.
 */
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/stream_config_checks.h"

namespace {

// Only its address is used, to give the video source a pointer that is not null.
int g_source;

// Leaves temporal_layers and sub_streams at their defaults. The unchanged first case expects
// success, so those defaults must lie within 1 to 3.
PublishConfig ValidPublish() {
  PublishConfig config;
  config.stream_count = 1;
  PublishStreamEntry& stream = config.streams[0];
  stream.stream_label = "quorix_stream";
  stream.audio_track_count = 1;
  stream.audio_tracks[0] = {"quorix_audio", 1};
  stream.video_track_count = 1;
  PublishVideoTrack& video = stream.video_tracks[0];
  video.track_label = "quorix_video_camera_large";
  video.max_bitrate_bps = 1000;
  // The check only compares this pointer with null, so the cast object is never used as a real
  // source.
  video.video_source =
      reinterpret_cast<ProviderVideoSource*>(&g_source);
  return config;
}

// Has no audio track, which also shows that video alone is enough for a valid stream.
SubscribeConfig ValidSubscribe() {
  SubscribeConfig config;
  config.stream_count = 1;
  config.streams[0].stream_label = "quorix_stream";
  config.streams[0].video_track_count = 1;
  config.streams[0].video_tracks[0].track_label = "v";
  return config;
}

TEST(StreamConfigChecksTest, PublishRefusalsNameTheFirstFault) {
  struct Case {
    const char* message;  // empty: valid
    std::function<void(PublishConfig*)> change;
  };
  const Case cases[] = {
      {"", [](PublishConfig*) {}},
      {"media stream count is invalid, stream count:0",
       [](PublishConfig* c) { c->stream_count = 0; }},
      {"media stream count is invalid, stream count:17",
       [](PublishConfig* c) { c->stream_count = 17; }},
      {"audio track count is invalid, track count:-1",
       [](PublishConfig* c) { c->streams[0].audio_track_count = -1; }},
      {"video track count is invalid, track count:17",
       [](PublishConfig* c) { c->streams[0].video_track_count = 17; }},
      {"all media track count is 0",
       [](PublishConfig* c) {
         // Both counts have to be cleared: with either one left at 1 the stream would still have a
         // track.
         c->streams[0].audio_track_count = 0;
         c->streams[0].video_track_count = 0;
       }},
      {"", [](PublishConfig* c) { c->streams[0].audio_track_count = 0; }},
      // Both faults: only the first is told.
      {"stream label is empty",
       [](PublishConfig* c) {
         // The stream label is tested before the audio labels, so its message is the one expected.
         c->streams[0].stream_label.clear();
         c->streams[0].audio_tracks[0].track_label.clear();
       }},
      {"audio track label is empty",
       [](PublishConfig* c) { c->streams[0].audio_tracks[0].track_label.clear(); }},
      {"video track label is empty",
       [](PublishConfig* c) { c->streams[0].video_tracks[0].track_label.clear(); }},
      {"video source is null",
       [](PublishConfig* c) { c->streams[0].video_tracks[0].video_source = nullptr; }},
      {"video's max_bitrate_bps is invalid, max_bitrate_bps:0",
       [](PublishConfig* c) { c->streams[0].video_tracks[0].max_bitrate_bps = 0; }},
      {"temporal_layers is invalid, temporal_layer:0",
       [](PublishConfig* c) { c->streams[0].video_tracks[0].temporal_layers = 0; }},
      {"temporal_layers is invalid, temporal_layer:4",
       [](PublishConfig* c) { c->streams[0].video_tracks[0].temporal_layers = 4; }},
      {"", [](PublishConfig* c) { c->streams[0].video_tracks[0].temporal_layers = 3; }},
      {"sub_streams is invalid, sub_streams:4",
       [](PublishConfig* c) { c->streams[0].video_tracks[0].sub_streams = 4; }},
      {"video track label is empty",
       [](PublishConfig* c) {
         // Fills all 16 entries, the highest count accepted, and puts the fault in the last one.
         // The expected message shows that the count passes and that the video loop reaches index
         // 15.
         c->stream_count = 16;
         for (int i = 1; i < 16; ++i)
           c->streams[i] = c->streams[0];
         c->streams[15].video_tracks[0].track_label.clear();
       }},
  };
  for (const Case& c : cases) {
    // Created anew for each case, so the line count below covers one check only.
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    PublishConfig config = ValidPublish();
    c.change(&config);
    // An empty message doubles as the mark of a valid case: the result must be 0 and no warning
    // logged.
    const std::string message = c.message;
    SCOPED_TRACE(message);
    EXPECT_EQ(message.empty() ? 0 : -1, CheckPublishConfig(config));
    // Exactly one line per refusal: a check that went on after the first fault would log more.
    EXPECT_EQ(message.empty() ? 0 : 1, static_cast<int>(log.lines().size()));
    if (!message.empty()) {
      EXPECT_EQ(1, log.CountExact(message));
    }
  }
}

TEST(StreamConfigChecksTest, SubscribeLayersAndNoSourceRule) {
  struct Case {
    int temporal_layer;
    int sub_stream;
    int expected;
  };
  // Pairs at both ends of the range: 0 and 2 pass, 3 fails for either field, and -1 fails through
  // the unsigned comparison.
  for (const Case& c : {Case{0, 0, 0}, Case{2, 2, 0}, Case{3, 0, -1},
                        Case{0, 3, -1}, Case{-1, 0, -1}}) {
    SubscribeConfig config = ValidSubscribe();
    config.streams[0].video_tracks[0].temporal_layer = c.temporal_layer;
    config.streams[0].video_tracks[0].sub_stream = c.sub_stream;
    EXPECT_EQ(c.expected, CheckSubscribeConfig(config))
        << c.temporal_layer << "/" << c.sub_stream;
  }
  SubscribeConfig empty = ValidSubscribe();
  // The baseline has no audio, so removing the video leaves the stream without tracks.
  empty.streams[0].video_track_count = 0;
  EXPECT_EQ(-1, CheckSubscribeConfig(empty));
}

TEST(StreamConfigChecksTest, AudioEnabledLooksNoFurtherThanAnEntryWithoutAudio) {
  PublishConfig config = ValidPublish();
  EXPECT_TRUE(IsPublishAudioEnabled(config));
  config.streams[0].audio_tracks[0].enabled = 0;
  EXPECT_FALSE(IsPublishAudioEnabled(config));
  // A disabled first track does not end the search within an entry; the second one is found.
  config.streams[0].audio_track_count = 2;
  config.streams[0].audio_tracks[1] = {"second", 1};
  EXPECT_TRUE(IsPublishAudioEnabled(config));
  PublishConfig later = ValidPublish();
  later.stream_count = 2;
  later.streams[0].audio_track_count = 0;
  later.streams[1] = ValidPublish().streams[0];
  // The second entry has enabled audio, but the first has no audio tracks and ends the search.
  EXPECT_FALSE(IsPublishAudioEnabled(later));
}

}  // namespace
