#ifndef UA_API_STATS_IMPL_STATS_SERIES_H_
#define UA_API_STATS_IMPL_STATS_SERIES_H_

#include <stdint.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ua/api/stats_impl/stats_key.h"
#include "ua/api/stats_impl/stats_samples.h"

constexpr int kSeriesLength = 30;

// The samples of one connection (call id and remote call id) since its last
// fold; every other sample also holds the process load, in slot k/2.
struct ConnectionSeries {
  int count = 0;
  int side = 0;  // 0 created from local samples, 1 from remote ones
  std::string call_id;
  std::string remote_call_id;
  std::array<StatsSample, kSeriesLength> bandwidth;
  std::array<StatsSample, kSeriesLength> connection;
  std::array<LoadFigures, kSeriesLength> load;
};

// The samples of one media track of a call since its last fold.
struct MediaSeries {
  int count = 0;
  std::string call_id;
  std::string remote_call_id;  // empty for sent tracks
  std::string track;
  std::array<StatsSample, kSeriesLength> samples;
};

// Track label to whether the track is published (subscribed).
using StatsTrackFlags = std::map<std::string, bool>;
// The subscribed-track flags of one remote call.
struct StatsRemoteTracks {
  std::string remote_call_id;
  StatsTrackFlags flags;
};

// The sample series of the statistics: the intake appends every sample to
// its connection's and its track's series; the thirtieth sample, or a flush,
// folds a series into one report whose figures are the per-sample texts
// joined with ",". Report types: 16 sent media, 17 received media, 18 local
// connection, 19 remote connection. Sent (received) tracks are reported only
// while published (subscribed). Not thread-safe: the report object calls it
// under its operation lock.
class StatsSeries {
 public:
  // Dispatches one folded report; the shared "calid" and "rmtid" are the
  // series' ids while it goes out.
  using Send = std::function<void(const StatsEventMap& report, int report_type,
                                  const std::string& call_id, const std::string& remote_call_id)>;
  explicit StatsSeries(Send send);
  StatsSeries(const StatsSeries&) = delete;
  StatsSeries& operator=(const StatsSeries&) = delete;

  // One sample round of a local (remote) set: its connection, then its
  // video and audio tracks; `load` is the latest process load.
  void AddLocal(const StatsSampleSet& set, const LoadFigures& load);
  void AddRemote(const StatsSampleSet& set, const LoadFigures& load);
  // Folds the partial series of one side at once: side 1 those received
  // (from `remote_call_id`, or from everyone when it is empty), any other
  // side those sent; every visited series starts again.
  void Flush(int side, const std::string& remote_call_id);
  // Whether a track's series is reported: side 0 its published flag, side 1
  // the subscribed flag under the remote call id ("quorix_video_camera"
  // stands for any camera size).
  bool IsTrackActive(const std::string& id, const std::string& track, int side);
  // What the stream operation reports record: the published and subscribed
  // tracks, and the call id of the publication.
  void SetPublishedTrack(const std::string& track, bool published);
  void SetRemoteTrack(const std::string& remote_call_id, const std::string& track, bool subscribed);
  void SetPublishCallId(const std::string& call_id);
  // Whether the remote call has its subscribed-track flags.
  bool HasRemoteTracks(const std::string& remote_call_id) const;
  const StatsTrackFlags& published_tracks() const { return published_; }
  const std::vector<StatsRemoteTracks>& remote_tracks() const { return remote_tracks_; }
  // Drops every series unfolded.
  void Clear();

  // The folds, each dispatching at most one report (none for an empty series).
  void FoldConnection(const ConnectionSeries& series);
  void FoldMedia(SampleKind kind, const MediaSeries& series);

 private:
  using MediaList = std::vector<std::unique_ptr<MediaSeries>>;

  void AddConnection(const StatsSampleSet& set, int side, const LoadFigures& load);
  void AddMedia(SampleKind kind, const StatsSampleSet& set, const std::vector<StatsSample>& samples,
                MediaList* list);
  MediaList* ListOf(SampleKind kind);
  // Folds (when its track is active) and restarts every series of the list
  // that `matches`.
  void FlushMedia(SampleKind kind, const std::function<bool(const MediaSeries&)>& matches);
  // The filtered "twccrtt" list: a value of 60001 or more repeats the last
  // valid one (-1 before any).
  std::string TwccRttList(const ConnectionSeries& series, int n);

  const Send send_;
  std::vector<std::unique_ptr<ConnectionSeries>> connections_;
  MediaList video_send_;
  MediaList audio_send_;
  MediaList video_receive_;
  MediaList audio_receive_;
  StatsTrackFlags published_;
  std::vector<StatsRemoteTracks> remote_tracks_;
  std::string publish_call_id_;
  int32_t last_valid_twccrtt_ = -1;
};

#endif  // UA_API_STATS_IMPL_STATS_SERIES_H_
