/*
 * Drives the notifier with a series of configurations and compares the exact notices and their
 * order. The observer writes each notice as a short text, so a whole step is checked with one
 * vector comparison.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ua/provider/modules/stream_changed_notifier.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

class RecordingObserver : public StreamChangedObserver {
 public:
  void OnTrackAdded(const StreamTrackTuple& tuple, uint32_t media_type,
                    const StreamChangeInfo*) override {
    // Sign, call id, track label and media type, such as "+c/a/0". The stream label is left out,
    // so these tests do not check it.
    notices.push_back("+" + tuple.call_id + "/" + tuple.track_label + "/" +
                      std::to_string(media_type));
  }
  void OnTrackRemoved(const StreamTrackTuple& tuple, uint32_t media_type,
                      const StreamChangeInfo*) override {
    notices.push_back("-" + tuple.call_id + "/" + tuple.track_label + "/" +
                      std::to_string(media_type));
  }
  std::vector<std::string> notices;
};

// Both tracks stay in the counts whatever the flags say, so a change between steps comes from the
// enabled value alone.
PublishConfig Publish(int audio_enabled, int video_enabled) {
  PublishConfig config;
  config.stream_count = 1;
  config.streams[0].stream_label = "s";
  config.streams[0].audio_track_count = 1;
  config.streams[0].audio_tracks[0] = {"a", audio_enabled};
  config.streams[0].video_track_count = 1;
  config.streams[0].video_tracks[0].track_label = "v";
  config.streams[0].video_tracks[0].enabled = video_enabled;
  return config;
}

TEST(StreamChangedNotifierTest, TellsAddedAndRemovedTracksOnce) {
  rtc::scoped_refptr<RecordingObserver> observer =
      new rtc::RefCountedObject<RecordingObserver>();
  StreamChangedNotifier notifier;
  notifier.AddObserver(observer);
  // Were it stored twice, every notice below would appear doubled.
  notifier.AddObserver(observer);  // registered once
  StreamChangeInfo info;
  struct Step {
    PublishConfig config;
    std::vector<std::string> expected;
  };
  // The steps depend on their order: each is compared with the list the step before left under
  // "c". The second repeats the first and expects silence.
  const Step steps[] = {
      {Publish(1, 1), {"+c/a/0", "+c/v/1"}},
      {Publish(1, 1), {}},
      {Publish(1, 0), {"-c/v/1"}},  // a disabled track is no track
      {PublishConfig(), {"-c/a/0"}},
      {Publish(1, 1), {"+c/a/0", "+c/v/1"}},
  };
  for (const Step& step : steps) {
    observer->notices.clear();
    notifier.UpdatePublishTracks("c", step.config, &info);
    EXPECT_EQ(step.expected, observer->notices);
  }
  // A subscribe list has every track, enabled or not, per call id.
  SubscribeConfig subscribe;
  subscribe.stream_count = 1;
  subscribe.streams[0].stream_label = "s";
  subscribe.streams[0].video_track_count = 1;
  subscribe.streams[0].video_tracks[0].track_label = "v";
  observer->notices.clear();
  // A new call id: its video track is added, and the tracks stored under "c" cause no removal.
  notifier.UpdateSubscribeTracks("d", subscribe, &info);
  EXPECT_EQ((std::vector<std::string>{"+d/v/1"}), observer->notices);
}

}  // namespace
