#ifndef UA_API_STATS_IMPL_STATS_SAMPLES_H_
#define UA_API_STATS_IMPL_STATS_SAMPLES_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

struct CollectedStatsReport;

// The samples the legacy statistics become: each kind is a fixed list of
// media-engine value names whose texts are copied unchanged, plus the
// entry's time. Media kinds begin with the track label ("googTrackId"), the
// ssrc and the time.
enum class SampleKind {
  kBandwidth,     // a "VideoBwe" entry
  kConnection,    // the active "googCandidatePair" entry
  kAudioSend,
  kVideoSend,
  kAudioReceive,
  kVideoReceive,
};

// One sample: a text per field of its kind (the time's slot stays empty)
// and the entry's time in whole milliseconds.
struct StatsSample {
  std::vector<std::string> fields;
  uint64_t time = 0;
  // The track label of a media sample.
  const std::string& track() const { return fields[0]; }
};

// The value names of a kind in field order; null marks the time's slot.
const std::vector<const char*>& SampleFieldNames(SampleKind kind);
// The index of a value name in its kind; -1 when the kind has none.
int SampleFieldIndex(SampleKind kind, const char* name);
// A sample of the kind with every text empty and time 0.
StatsSample EmptySample(SampleKind kind);
// The entry's values under the kind's names (empty where it has none), its
// time truncated toward zero (negative and non-finite times count 0).
StatsSample SampleFromEntry(SampleKind kind, const CollectedStatsReport& entry);

// The process load figures that every other connection sample carries.
struct LoadFigures {
  std::string cpu;
  std::string mem;
  std::string syscpu;
};

// The latest samples of one stream, as the converter keeps them per call
// (and remote call) and hands them to the report object; copies share the
// four parts. The lists hold one sample per track, in order of appearance.
struct StatsSampleSet {
  std::string call_id;
  std::string remote_call_id;  // empty on the sending side
  std::shared_ptr<StatsSample> bandwidth;
  std::shared_ptr<StatsSample> connection;
  std::shared_ptr<std::vector<StatsSample>> video;
  std::shared_ptr<std::vector<StatsSample>> audio;
};

// Where the converter hands each delivery's sample set.
class StatsSampleObserver {
 public:
  virtual ~StatsSampleObserver() = default;
  virtual void OnLocalStats(const StatsSampleSet& samples) = 0;
  virtual void OnRemoteStats(const StatsSampleSet& samples) = 0;
};

#endif  // UA_API_STATS_IMPL_STATS_SAMPLES_H_
