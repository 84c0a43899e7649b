/*
 * Gathers call statistics samples into series of up to thirty and turns each full or flushed
 * series into one report whose lists join the sample texts with commas. AddLocal and AddRemote
 * append to a connection series first, then to one series per media track. On the thirtieth
 * sample, or on Flush, a fold looks up its fields through the tables below and hands the finished
 * map to send_. The track flags are read at that moment to decide whether a media round goes out.
 * The folds leave a series' count alone, so their callers here reset it.
 */
#include "ua/api/stats_impl/stats_series.h"

#include <algorithm>

#include "ua/api/stats_impl/stats_numbers.h"

namespace {

constexpr int kLocalMediaReport = 16;
constexpr int kRemoteMediaReport = 17;
constexpr int kLocalConnectionReport = 18;
constexpr int kRemoteConnectionReport = 19;
// A twccrtt of this or more is no measurement.
constexpr int32_t kMaxValidTwccRtt = 60000;

// A report key and the value name of the sample field it lists.
struct ListedField {
  StatsKey key;
  const char* name;
};

// FoldMedia adds one joined list for each row and looks the name up under SampleKind::kVideoSend,
// so a name has to be a field of that kind. A key used in two rows would keep just the later list,
// since the report is filled by assignment.
const std::vector<ListedField> kVideoSendLists = {
    {kIh, "googFrameHeightInput"},
    {kIw, "googFrameWidthInput"},
    {kIfps, "googFrameRateInput"},
    {kSh, "googFrameHeightSent"},
    {kSw, "googFrameWidthSent"},
    {kSfps, "googFrameRateSent"},
    {kSbr, "googBitrateSent"},
    {kSd, "googFrameSentDelayMs"},
    {kEm, "googAvgEncodeMs"},
    {kPs, "packetsSentPerSecond"},
    {kPl, "packetsLostPerSecond"},
    {kPlr, "packetsLostRate"},
    {kAqp, "qpAverage"},
    {kCav, "googMediaCongestionAvoidanceVideoBitrate"},
    {kCan, "googMediaCongestionAvoidanceNacksBitrate"},
    {kCaf, "googMediaCongestionAvoidanceFecBitrate"},
    {kIfimin, "googInputFrameIntervalMin"},
    {kIfimax, "googInputFrameIntervalMax"},
    {kEfimin, "googEncodeFrameIntervalMin"},
    {kEfimax, "googEncodeFrameIntervalMax"},
    {kSfimin, "googSentFrameIntervalMin"},
    {kSfimax, "googSentFrameIntervalMax"}};

const std::vector<ListedField> kAudioSendLists = {
    {kSbr, "googBitrateSent"},       {kMbrs, "googMediaBitrateSent"},
    {kPbrs, "googPaddingBitrateSent"}, {kAilevel, "audioInputLevel"},
    {kPs, "packetsSentPerSecond"},   {kPl, "packetsLostPerSecond"},
    {kPlr, "packetsLostRate"},       {kAvgadms, "AvgAudioDelay"},
    {kMaxadms, "MaxAudioDelay"},     {kMinadms, "MinAudioDelay"},
    {kAlludms, "AllAudioUplinkDelay"}};

// The repair and loss figures both receive folds list.
#define RECEIVE_REPAIR_LISTS                                                         \
  {kBaser, "googBaseRate"}, {kRetransr, "googRetransRate"}, {kFecr, "googFecRate"},  \
      {kRecoverr, "googRecoverRate"}, {kBasel, "googBaseLoss"},                      \
      {kAretransl, "googAfterRetransLoss"}, {kAlll, "googAllLoss"},                  \
      {kBaseimax, "googBaseMaxIntervalMs"}, {kBaseimin, "googBaseMinIntervalMs"},    \
      {kTotalc, "googStatisTotalCount"}

// The macro at the end expands to ten further rows, so a change there reaches the video and the
// audio receive reports alike.
const std::vector<ListedField> kVideoReceiveLists = {
    {kRh, "googFrameHeightReceived"},
    {kRw, "googFrameWidthReceived"},
    {kRfps, "googFrameRateReceived"},
    {kDfps, "googFrameRateDecoded"},
    {kRbr, "googBitrateReceived"},
    {kOfps, "googFrameRateOutput"},
    {kDm, "googDecodeMs"},
    {kPl, "packetsLostPerSecond"},
    {kPr, "packetsReceivedPerSecond"},
    {kPlr, "packetsLostRate"},
    {kJd, "googJitterBufferMs"},
    {kPdm, "googMinPlayoutDelayMs"},
    {kRdm, "googRenderDelayMs"},
    {kCdm, "googCurrentDelayMs"},
    {kTdm, "googTargetDelayMs"},
    {kPliss, "googPlisSent"},
    {kNs, "googNacksSent"},
    {kFpt, "googFrameProcAvgDuration"},
    {kAqp, "qpAverage"},
    {kRfimin, "googReceivedFrameIntervalMin"},
    {kRfimax, "googReceivedFrameIntervalMax"},
    {kDfimin, "googDecodeFrameIntervalMin"},
    {kDfimax, "googDecodeFrameIntervalMax"},
    {kOfimin, "googOutputFrameIntervalMin"},
    {kOfimax, "googOutputFrameIntervalMax"},
    RECEIVE_REPAIR_LISTS};

const std::vector<ListedField> kAudioReceiveLists = {
    {kRbr, "googBitrateReceived"},
    {kCdm, "googCurrentDelayMs"},
    {kPl, "packetsLostPerSecond"},
    {kPr, "packetsReceivedPerSecond"},
    {kPlr, "packetsLostRate"},
    {kAolevel, "audioOutputLevel"},
    {kJd, "googJitterBufferMs"},
    RECEIVE_REPAIR_LISTS,
    {kEr, "googExpandRate"},
    {kSdr, "googSecondaryDecodedRate"},
    {kSer, "googSpeechExpandRate"},
    {kAr, "googAccelerateRate"},
    {kPer, "googPreemptiveExpandRate"},
    {kCumexp, "googCumulativeExpand"},
    {kSdura, "googStutterDuration"},
    {kScnt, "googStutterCounts"},
    {kPjd, "googPreferredJitterBufferMs"},
    {kJpf, "NetEqJitterPeaksFound"},
    {kEqplr, "NetEqPacketLossRate"},
    {kEqpdr, "NetEqPacketDiscardRate"},
    {kEqcdppm, "NetEqClockDriftPPM"},
    {kEqazs, "NetEqAddedZeroSamples"},
    {kEqmeanw, "NetEqMeanWaitingMs"},
    {kEqmedianw, "NetEqMedianWaitingMs"},
    {kEqminw, "NetEqMinWaitingMs"},
    {kEqmaxw, "NetEqMaxWaitingMs"},
    {kAllddms, "AllAudioDownlinkDelay"}};

#undef RECEIVE_REPAIR_LISTS

const std::vector<ListedField> kBothConnectionLists = {
    {kRtt, "googRtt"}, {kTurnrtt, "googTurnPortRefreshRtt"},
    {kBrps, "bytesReceivedSecond"}, {kBsps, "bytesSentSecond"}};
// Only local connection reports carry the bandwidth estimate beyond "asb".
const std::vector<ListedField> kLocalBandwidthLists = {
    {kAeb, "googActualEncBitrate"}, {kTeb, "googTargetEncBitrate"},
    {kTransb, "googTransmitBitrate"}, {kBckdm, "googBucketDelay"},
    {kTwccrttmx, "TwccRttMax"},     {kTwcclr, "TwccLossRate"}};

// The kinds come from AddMedia and FlushMedia, which work on the four media lists, so the default
// branch is not reached through them.
const std::vector<ListedField>& ListsOf(SampleKind kind) {
  switch (kind) {
    case SampleKind::kVideoSend: return kVideoSendLists;
    case SampleKind::kAudioSend: return kAudioSendLists;
    case SampleKind::kVideoReceive: return kVideoReceiveLists;
    case SampleKind::kAudioReceive: return kAudioReceiveLists;
    default: return kBothConnectionLists;
  }
}

// The field texts of samples 0 to n-1 joined with ",".
template <typename Slots, typename Text>
std::string Joined(const Slots& slots, int n, const Text& text) {
  // An empty text still takes its place, so position i of the list belongs to slot i: "12", "" and
  // "14" give "12,,14". With n of 0 the result is empty. Slots are visited in rising order, which
  // TwccRttList relies on.
  std::string list;
  for (int i = 0; i < n; ++i) {
    if (i > 0) list += ',';
    list += text(slots[i]);
  }
  return list;
}

std::string FieldList(const std::array<StatsSample, kSeriesLength>& samples, int n,
                      SampleKind kind, const char* name) {
  // Looked up once, since the index depends on kind and name and not on the sample. It is used
  // below without a range check, so the name must belong to the kind.
  const int index = SampleFieldIndex(kind, name);
  return Joined(samples, n, [index](const StatsSample& s) -> const std::string& {
    return s.fields[index];
  });
}

// The tracks a publication or subscription names.
const char* const kSeriesTracks[] = {"quorix_video_camera_super", "quorix_video_camera_large",
                                    "quorix_video_camera_small", "quorix_video_screen_share",
                                    "quorix_audio"};

int SamplesToFold(int count) { return std::min(count, kSeriesLength); }

bool IsSendKind(SampleKind kind) {
  return kind == SampleKind::kVideoSend || kind == SampleKind::kAudioSend;
}

}  // namespace

// Seeds the five labels as unpublished, so published_tracks() lists them from the start and sent
// tracks go unreported until SetPublishedTrack turns them on.
StatsSeries::StatsSeries(Send send) : send_(std::move(send)) {
  for (const char* track : kSeriesTracks) published_[track] = false;
}

// Side 0 marks a connection series created here as local. The set's members are dereferenced
// unchecked, so each must be present. When connection and tracks complete a round together, the
// connection report leaves before the media reports.
void StatsSeries::AddLocal(const StatsSampleSet& set, const LoadFigures& load) {
  AddConnection(set, 0, load);
  AddMedia(SampleKind::kVideoSend, set, *set.video, &video_send_);
  AddMedia(SampleKind::kAudioSend, set, *set.audio, &audio_send_);
}

void StatsSeries::AddRemote(const StatsSampleSet& set, const LoadFigures& load) {
  AddConnection(set, 1, load);
  AddMedia(SampleKind::kVideoReceive, set, *set.video, &video_receive_);
  AddMedia(SampleKind::kAudioReceive, set, *set.audio, &audio_receive_);
}

void StatsSeries::AddConnection(const StatsSampleSet& set, int side, const LoadFigures& load) {
  ConnectionSeries* series = nullptr;
  // Both ids must match, while side is not compared: a series keeps the side it was created with.
  for (const auto& existing : connections_) {
    if (existing->call_id == set.call_id && existing->remote_call_id == set.remote_call_id) {
      series = existing.get();
      break;
    }
  }
  if (!series) {
    connections_.push_back(std::make_unique<ConnectionSeries>());
    series = connections_.back().get();
    series->side = side;
    series->call_id = set.call_id;
    series->remote_call_id = set.remote_call_id;
  }
  // count is both the number of stored samples and the next free slot. It stays within 0 to 29
  // between calls, because the thirtieth sample resets it below, and that keeps these writes
  // inside the arrays.
  const int k = series->count;
  series->bandwidth[k] = *set.bandwidth;
  series->connection[k] = *set.connection;
  if (k % 2 == 0) series->load[k / 2] = load;
  // Raised before the fold, since FoldConnection takes the number of samples from count.
  series->count = k + 1;
  // A new series holds one sample: only a later one can be its thirtieth.
  if (k == kSeriesLength - 1) {
    FoldConnection(*series);
    series->count = 0;
  }
}

// Finds the series by call id and track label, so two samples of one set with the same label take
// two slots of the same series.
void StatsSeries::AddMedia(SampleKind kind, const StatsSampleSet& set,
                           const std::vector<StatsSample>& samples, MediaList* list) {
  const bool send = IsSendKind(kind);
  for (const StatsSample& sample : samples) {
    MediaSeries* series = nullptr;
    for (const auto& existing : *list) {
      if (existing->call_id == set.call_id && existing->track == sample.track()) {
        series = existing.get();
        break;
      }
    }
    if (!series) {
      list->push_back(std::make_unique<MediaSeries>());
      series = list->back().get();
      series->call_id = set.call_id;
      series->remote_call_id = send ? std::string() : set.remote_call_id;
      series->track = sample.track();
      series->samples[0] = sample;
      series->count = 1;
      continue;
    }
    const int k = series->count;
    series->samples[k] = sample;
    series->count = k + 1;
    if (k < kSeriesLength - 1) continue;
    // The round is reported only for a published (subscribed) track; its
    // samples go either way.
    if (send ? IsTrackActive(set.call_id, series->track, 0)
             : IsTrackActive(set.remote_call_id, series->track, 1)) {
      FoldMedia(kind, *series);
    }
    // Only count is reset; old samples stay in the array until the next round overwrites them.
    // Inactive tracks need this too, or their next sample would land past the end of the array.
    series->count = 0;
  }
}

StatsSeries::MediaList* StatsSeries::ListOf(SampleKind kind) {
  switch (kind) {
    case SampleKind::kVideoSend: return &video_send_;
    case SampleKind::kAudioSend: return &audio_send_;
    case SampleKind::kVideoReceive: return &video_receive_;
    default: return &audio_receive_;
  }
}

void StatsSeries::FlushMedia(SampleKind kind,
                             const std::function<bool(const MediaSeries&)>& matches) {
  const bool send = IsSendKind(kind);
  // A fold calls send_ while this loop runs, so the callback must not call back into AddLocal,
  // AddRemote or Clear: growing or emptying the list would invalidate the iteration.
  for (const auto& series : *ListOf(kind)) {
    if (!matches(*series)) continue;
    if (send ? IsTrackActive(series->call_id, series->track, 0)
             : IsTrackActive(series->remote_call_id, series->track, 1)) {
      FoldMedia(kind, *series);
    }
    series->count = 0;
  }
}

// Received media goes out before its connection, sent media after it. With a remote id, just the
// first connection series with that id is folded; without one, every series of the publish call
// is.
void StatsSeries::Flush(int side, const std::string& remote_call_id) {
  auto fold_connections = [this](const std::function<bool(const ConnectionSeries&)>& matches,
                                 bool first_only) {
    for (const auto& series : connections_) {
      if (!matches(*series)) continue;
      FoldConnection(*series);
      // A series already at 0 gets no second report, because FoldConnection returns early. So a
      // side 0 flush followed directly by a side 1 flush with an empty id can visit the same
      // series twice and still report it once.
      series->count = 0;
      if (first_only) return;
    }
  };
  auto every = [](const MediaSeries&) { return true; };
  auto of_publish_call = [this](const ConnectionSeries& s) {
    return s.call_id == publish_call_id_;
  };
  if (side == 1 && !remote_call_id.empty()) {
    auto of_remote = [&remote_call_id](const MediaSeries& s) {
      return s.remote_call_id == remote_call_id;
    };
    FlushMedia(SampleKind::kAudioReceive, of_remote);
    FlushMedia(SampleKind::kVideoReceive, of_remote);
    fold_connections(
        [&remote_call_id](const ConnectionSeries& s) { return s.remote_call_id == remote_call_id; },
        true);
  } else if (side == 1) {
    FlushMedia(SampleKind::kAudioReceive, every);
    FlushMedia(SampleKind::kVideoReceive, every);
    // Matched by the publish call id, not by side: on the leave path the
    // local flush has just restarted that series.
    fold_connections(of_publish_call, false);
  } else {
    fold_connections(of_publish_call, true);
    FlushMedia(SampleKind::kAudioSend, every);
    FlushMedia(SampleKind::kVideoSend, every);
  }
}

// Reads the flag at fold time, so its state at the thirtieth sample decides for the whole round: a
// track published just before then is reported with all thirty samples. A lookup can also write: a
// label missing from published_ is inserted as false and then appears in published_tracks().
bool StatsSeries::IsTrackActive(const std::string& id, const std::string& track, int side) {
  if (track.empty()) return false;
  if (side == 0) return published_[track];
  if (side != 1) return false;
  for (StatsRemoteTracks& entry : remote_tracks_) {
    if (entry.remote_call_id != id) continue;
    StatsTrackFlags& flags = entry.flags;
    auto found = flags.find(track);
    if (found != flags.end()) return found->second;
    // Reached when the plain label has no flag of its own; an explicit one was returned above.
    // With just "quorix_video_camera_small" on, the answer is true. The result is not stored, so
    // later changes to a size still count.
    if (track == "quorix_video_camera") {
      for (const char* size : {"quorix_video_camera_super", "quorix_video_camera_large",
                               "quorix_video_camera_small"}) {
        if (flags[size]) return true;
      }
      return false;
    }
    // The unknown label is recorded as off, so remote_tracks() lists it from now on.
    flags[track] = false;
    return false;
  }
  return false;
}

void StatsSeries::SetPublishedTrack(const std::string& track, bool published) {
  published_[track] = published;
}

void StatsSeries::SetRemoteTrack(const std::string& remote_call_id, const std::string& track,
                                 bool subscribed) {
  // Updating in place keeps one entry per remote call, which IsTrackActive depends on because it
  // stops at the first match.
  for (StatsRemoteTracks& entry : remote_tracks_) {
    if (entry.remote_call_id == remote_call_id) {
      entry.flags[track] = subscribed;
      return;
    }
  }
  // A new remote call starts with every track, and the live labels, off.
  StatsRemoteTracks entry{remote_call_id, {}};
  for (const char* label : kSeriesTracks) entry.flags[label] = false;
  entry.flags["video_label"] = false;
  entry.flags["audio_label"] = false;
  // Written after the defaults, as track may be one of the labels just set to false.
  entry.flags[track] = subscribed;
  remote_tracks_.push_back(std::move(entry));
}

bool StatsSeries::HasRemoteTracks(const std::string& remote_call_id) const {
  for (const StatsRemoteTracks& entry : remote_tracks_) {
    if (entry.remote_call_id == remote_call_id) return true;
  }
  return false;
}

void StatsSeries::SetPublishCallId(const std::string& call_id) { publish_call_id_ = call_id; }

// The track flags, the publish call id and last_valid_twccrtt_ survive, so series created
// afterwards are still judged by the same flags.
void StatsSeries::Clear() {
  connections_.clear();
  video_send_.clear();
  audio_send_.clear();
  video_receive_.clear();
  audio_receive_.clear();
}

// The remembered value is a member shared by the local connection series, and it carries over from
// one round to the next. Starting from -1, the texts "70000", "40", "60000" and "60001" give
// "-1,40,60000,60000".
std::string StatsSeries::TwccRttList(const ConnectionSeries& series, int n) {
  const int index = SampleFieldIndex(SampleKind::kBandwidth, "TwccRtt");
  return Joined(series.bandwidth, n, [this, index](const StatsSample& sample) {
    const int32_t value =
        stats_numbers::Low32(stats_numbers::ParseLeadingInteger(sample.fields[index]));
    if (value <= kMaxValidTwccRtt) last_valid_twccrtt_ = value;
    return std::to_string(last_valid_twccrtt_);
  });
}

void StatsSeries::FoldConnection(const ConnectionSeries& series) {
  const int n = SamplesToFold(series.count);
  if (n < 1) return;
  // Loads are stored for samples 0, 2, 4 and so on, and half of n are listed: 30 samples give 15
  // loads, 5 samples give 2, and a single sample gives empty load lists.
  const int m = n / 2;
  const bool local = series.side != 1;
  // The early return makes n - 1 a valid slot. Relay address and type come from this newest
  // connection sample, whereas kCtm is the time of the oldest bandwidth sample.
  const StatsSample& last = series.connection[n - 1];
  StatsEventMap report = {
      {kCalid, series.call_id},
      {kRmtid, series.remote_call_id},
      {kAsb, FieldList(series.bandwidth, n, SampleKind::kBandwidth, "googAvailableSendBandwidth")},
      {kRelayaddr, last.fields[SampleFieldIndex(SampleKind::kConnection, "googRelayUDPAddress")]},
      {kRelaytype, last.fields[SampleFieldIndex(SampleKind::kConnection, "googTransportType")]},
      {kCtm, std::to_string(series.bandwidth[0].time)},
      {kCpu, Joined(series.load, m, [](const LoadFigures& l) { return l.cpu; })},
      {kSyscpu, Joined(series.load, m, [](const LoadFigures& l) { return l.syscpu; })},
      {kMem, Joined(series.load, m, [](const LoadFigures& l) { return l.mem; })}};
  for (const ListedField& field : kBothConnectionLists) {
    report[field.key] = FieldList(series.connection, n, SampleKind::kConnection, field.name);
  }
  // A remote series leaves these keys out of the map altogether, and its samples do not touch the
  // remembered round-trip value.
  if (local) {
    for (const ListedField& field : kLocalBandwidthLists) {
      report[field.key] = FieldList(series.bandwidth, n, SampleKind::kBandwidth, field.name);
    }
    report[kTwccrtt] = TwccRttList(series, n);
  }
  send_(report, local ? kLocalConnectionReport : kRemoteConnectionReport, series.call_id,
        series.remote_call_id);
}

// Does not look at the track flags; AddMedia and FlushMedia check them before calling.
void StatsSeries::FoldMedia(SampleKind kind, const MediaSeries& series) {
  const int n = SamplesToFold(series.count);
  if (n < 1) return;
  // Source, codec name and time are single values from the first sample, so a codec change in
  // mid-round first shows in the next report.
  const StatsSample& first = series.samples[0];
  StatsEventMap report = {{kCalid, series.call_id},
                          {kRmtid, series.remote_call_id},
                          {kTckid, series.track},
                          {kSrc, first.fields[SampleFieldIndex(kind, "ssrc")]},
                          {kCodec, first.fields[SampleFieldIndex(kind, "googCodecName")]},
                          {kCtm, std::to_string(first.time)}};
  for (const ListedField& field : ListsOf(kind)) {
    report[field.key] = FieldList(series.samples, n, kind, field.name);
  }
  send_(report, IsSendKind(kind) ? kLocalMediaReport : kRemoteMediaReport, series.call_id,
        series.remote_call_id);
}
