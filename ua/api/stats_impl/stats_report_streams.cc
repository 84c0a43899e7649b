// The stream operation reports: publish, republish, unpublish, subscribe,
// resubscribe and unsubscribe, with their first packets and frames, and the
// published and subscribed track flags the series folds read.
#include "ua/api/stats_impl/stats_report.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// A pending record holds the type of its request: publish, republish, unpublish, subscribe,
// resubscribe or unsubscribe. The first-packet and first-frame types are chosen from it when
// sending and are not stored in a record.
constexpr int kPublish = 2;
constexpr int kPublishFirstPacket = 3;
constexpr int kRepublish = 4;
constexpr int kRepublishFirstPacket = 5;
constexpr int kUnpublish = 6;
constexpr int kSubscribe = 7;
constexpr int kSubscribeFirstPacket = 8;
constexpr int kSubscribeFirstFrame = 9;
constexpr int kResubscribe = 10;
constexpr int kResubscribeFirstPacket = 11;
constexpr int kResubscribeFirstFrame = 12;
constexpr int kUnsubscribe = 13;
// The SDK core's code for an unsubscribe it could not start.
constexpr int kUnsubscribeNotStarted = 0x01030403;

// The track labels in first-media flag order.
constexpr const char* kTrackLabels[StatsData::kTrackCount] = {
    "quorix_audio", "quorix_video_camera_large", "quorix_video_camera_small",
    "quorix_video_screen_share", "quorix_video_camera_super"};

// The first-media flag of a label; kTrackCount for a label of no track.
// The flags are kept by track, not by the SDK core's track index, whose
// order (super before large) differs from the flags'.
StatsData::Track TrackOfLabel(const std::string& label) {
  // The whole label must match, so a camera label without its size gives kTrackCount. Callers have
  // to check for that value before using the result as a flag.
  for (int track = 0; track < StatsData::kTrackCount; ++track) {
    if (label == kTrackLabels[track]) return static_cast<StatsData::Track>(track);
  }
  return StatsData::kTrackCount;
}

bool Requested(const StatsTrackSwitches& tracks, int track) {
  // The order must be that of kTrackLabels and StatsData::Track, because one index is used for all
  // three. A swapped entry would mark the wrong track as published or awaited.
  const bool requested[StatsData::kTrackCount] = {tracks.audio, tracks.camera_large,
                                                  tracks.camera_small, tracks.screen_share,
                                                  tracks.camera_super};
  return requested[track];
}

StatsEventMap RequestKeys(const StatsTrackSwitches& tracks) {
  // A switch that is off is reported as "0" and not left out, so the five keys are present in each
  // request.
  return {{kIsaudio, tracks.audio ? "1" : "0"},
          {kIsvl, tracks.camera_large ? "1" : "0"},
          {kIsvs, tracks.camera_small ? "1" : "0"},
          {kIsvss, tracks.screen_share ? "1" : "0"},
          {kIsvp, tracks.camera_super ? "1" : "0"}};
}

// RecordRequest sets the flags of tracks that were not requested, so this waits for the requested
// ones alone.
bool AllTracksDone(const StatsData& record) {
  for (int track = 0; track < StatsData::kTrackCount; ++track) {
    if (!record.first_media_flag(static_cast<StatsData::Track>(track))) return false;
  }
  return true;
}

}  // namespace

void StatsReport::RecordRequest(const std::string& invoke_id, int report_type,
                                const StatsEventMap& keys, const StatsTrackSwitches& tracks) {
  // Expects the caller to hold operation_lock_, which guards the pending records and the iterator
  // used here.
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) {
    pending_records_.emplace_back(report_type, invoke_id);
    record = std::prev(pending_records_.end());
  }
  // A request made again under its invoke id keeps its start and type.
  record->AttachExtra(keys);
  for (int track = 0; track < StatsData::kTrackCount; ++track) {
    // A flag starts as true for a track that was not asked for. With audio and the large camera
    // requested, those two start false and the other three true, so two first-media events
    // complete the record. A repeated request sets the flags anew.
    record->set_first_media_flag(static_cast<StatsData::Track>(track), !Requested(tracks, track));
  }
}

void StatsReport::CollectPublishRequest(const StatsTrackSwitches& tracks, bool first,
                                        const std::string& invoke_id) {
  // The lock stays held while FlushSeries and SetPublishedTrack take it again, which works because
  // rtc::CriticalSection may be re-entered by its own thread. Holding it throughout keeps samples
  // from being added between the flush and the new flags.
  rtc::CritScope lock(&operation_lock_);
  // The send series so far belong to the tracks published before.
  if (!first) FlushSeries(0, "");
  for (int track = 0; track < StatsData::kTrackCount; ++track) {
    // Tracks that are not requested are set to false too, so a republish with fewer tracks ends
    // the reporting of those left out.
    SetPublishedTrack(kTrackLabels[track], Requested(tracks, track));
  }
  RecordRequest(invoke_id, first ? kPublish : kRepublish, RequestKeys(tracks), tracks);
}

void StatsReport::CollectPublishResult(const std::string& call_id, int result,
                                       const std::string& transaction_id,
                                       const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  // Comes before the record lookup, so the series learn the call id even when no record has this
  // invoke id. It is also set when the result is a failure.
  SetPublishCallId(call_id);
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) return;
  // Added to the keys stored with the request, so a single report carries both the track switches
  // and the outcome.
  record->AttachExtra({{kRslt, std::to_string(result)}, {kCalid, call_id}, {kTid, transaction_id}});
  // Side 0 is the sending side, looked up by the publication's own call id. Without an active
  // audio track the recording key is left out, not sent as "0".
  if (series_.IsTrackActive(call_id, "quorix_audio", 0)) {
    record->InsertExtra(kIsarecording, audio_recording_.load() ? "1" : "0");
  }
  const int type = record->report_type();
  // The time since the request goes under a key that depends on the type, so the two kinds of
  // publish can be told apart.
  if (type == kPublish) record->InsertExtra(kPubtm, record->ElapsedMsText(rtc::TimeNanos()));
  if (type == kRepublish) record->InsertExtra(kRepubtm, record->ElapsedMsText(rtc::TimeNanos()));
  SendWhenSwitchedOn(*record->attached(), type);
  // The extra keys have been sent, but the record itself stays to match the first packets that
  // follow.
  record->ClearExtra();
  // After a failure no first packet is awaited, so the record goes now. This has to be the last
  // step because erasing invalidates the iterator.
  if (result != 0) pending_records_.erase(record);
}

void StatsReport::CollectFirstPacketSent(int value, const std::string& track_label,
                                         const std::string& invoke_id,
                                         const std::string& call_id) {
  rtc::CritScope lock(&operation_lock_);
  RTC_LOG(LS_INFO) << "Collect First Packet Sent info, track_id is " << track_label;
  const StatsData::Track track = TrackOfLabel(track_label);
  // A label of no track ends here, before a record is touched, since it has no flag to set.
  if (track == StatsData::kTrackCount) return;
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) return;
  // The report is built for this one packet, sent under the type that fits the request, and
  // released again, so the next track starts with an empty one.
  record->AttachReport(
      {{kTckid, track_label}, {kCalid, call_id}, {kFpst, std::to_string(value)}});
  const int type = record->report_type();
  if (type == kPublish) SendWhenSwitchedOn(*record->report(), kPublishFirstPacket);
  if (type == kRepublish) SendWhenSwitchedOn(*record->report(), kRepublishFirstPacket);
  record->ReleaseReport();
  record->set_first_media_flag(track, true);
  // With audio and the large camera published, the audio packet leaves one flag open and the
  // camera packet closes the record. Packets that come later with this invoke id find no record
  // and are ignored.
  if (AllTracksDone(*record)) ReleaseRecord(record);
}

void StatsReport::CollectUnpublishRequest(const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  // A second request under the same id leaves the first record alone, so the elapsed time counts
  // from the first request.
  if (FindRecord(invoke_id) == pending_records_.end()) {
    pending_records_.emplace_back(kUnpublish, invoke_id);
  }
}

void StatsReport::CollectUnpublishResult(const std::string& call_id, int result,
                                         const std::string& transaction_id,
                                         const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) return;
  // The elapsed time is taken from the record, so this must happen before the erase below.
  record->AttachReport({{kCalid, call_id},
                        {kRslt, std::to_string(result)},
                        {kTid, transaction_id},
                        {kUnpubtm, record->ElapsedMsText(rtc::TimeNanos())}});
  SendWhenSwitchedOn(*record->report(), kUnpublish);
  // The record goes whatever the result, as no first media follows an unpublish.
  pending_records_.erase(record);
  // Folds the samples gathered so far, after the unpublish report has gone out. The published
  // flags are not changed here; a cleared flag would drop the track's samples unreported.
  FlushSeries(0, "");
}

void StatsReport::CollectSubscribeRequest(const std::string& remote_call_id,
                                          const StatsTrackSwitches& tracks, bool first,
                                          const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  // The receive series so far belong to the tracks subscribed before.
  if (!first && series_.HasRemoteTracks(remote_call_id)) FlushSeries(1, remote_call_id);
  for (int track = 0; track < StatsData::kTrackCount; ++track) {
    // Sets all five flags for this remote call, so a resubscribe with fewer tracks switches off
    // the ones left out.
    SetRemoteTrack(remote_call_id, kTrackLabels[track], Requested(tracks, track));
  }
  StatsEventMap keys = RequestKeys(tracks);
  keys[kRmtid] = remote_call_id;
  // The time since the join result goes into one subscribe request; clearing the flag keeps it out
  // of those that follow.
  if (first_subscribe_timing_) {
    keys[kOnjointofirstsub] = ElapsedMsSince(join_result_ns_, rtc::TimeNanos());
    first_subscribe_timing_ = false;
  }
  // Must come after the keys are complete, since the record takes them in here and the result
  // report sends them.
  RecordRequest(invoke_id, first ? kSubscribe : kResubscribe, keys, tracks);
}

void StatsReport::CollectSubscribeResult(const std::string& remote_call_id,
                                         const std::string& call_id, int result,
                                         const std::string& transaction_id,
                                         const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) return;
  record->AttachExtra({{kRmtid, remote_call_id},
                       {kRslt, std::to_string(result)},
                       {kCalid, call_id},
                       {kTid, transaction_id}});
  // Side 1 is the receiving side, looked up by the remote call id and not by the subscription's
  // own call id.
  if (series_.IsTrackActive(remote_call_id, "quorix_audio", 1)) {
    record->InsertExtra(kIsaplaying, audio_playing_.load() ? "1" : "0");
  }
  const int type = record->report_type();
  if (type == kSubscribe) record->InsertExtra(kSubtm, record->ElapsedMsText(rtc::TimeNanos()));
  if (type == kResubscribe) record->InsertExtra(kResubtm, record->ElapsedMsText(rtc::TimeNanos()));
  // Sends the request's keys together with the result's. The record then stays for the first
  // packets and frames unless the result is a failure.
  SendWhenSwitchedOn(*record->attached(), type);
  record->ClearExtra();
  if (result != 0) pending_records_.erase(record);
}

void StatsReport::CollectFirstPacketReceived(const std::string& remote_call_id,
                                             const std::string& call_id, int value,
                                             const std::string& track_label,
                                             const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  auto record = FindRecord(invoke_id);
  // Reports are tied to a pending request: without a record the packet is ignored. Unlike on the
  // sending side, a label of no track is still reported, though it sets no flag.
  if (record == pending_records_.end()) return;
  record->AttachReport({{kCalid, call_id},
                        {kRmtid, remote_call_id},
                        {kTckid, track_label},
                        {kFprt, std::to_string(value)}});
  const int type = record->report_type();
  if (type == kSubscribe) SendWhenSwitchedOn(*record->report(), kSubscribeFirstPacket);
  if (type == kResubscribe) SendWhenSwitchedOn(*record->report(), kResubscribeFirstPacket);
  record->ReleaseReport();
  // Video tracks are done with their first frame, not their first packet.
  if (TrackOfLabel(track_label) == StatsData::kAudio) {
    record->set_first_media_flag(StatsData::kAudio, true);
  }
  // Reached for video packets too, but they set no flag, so a subscription with video stays
  // pending until its first frames have come.
  if (AllTracksDone(*record)) ReleaseRecord(record);
}

void StatsReport::CollectFirstFrameReceived(const std::string& remote_call_id,
                                            const std::string& call_id,
                                            const std::string& track_label,
                                            const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) return;
  const StatsData::Track track = TrackOfLabel(track_label);
  // Audio is completed by its first packet, so a frame event with its label neither reports nor
  // sets a flag.
  if (track == StatsData::kAudio) return;
  record->AttachReport({{kRmtid, remote_call_id},
                        {kCalid, call_id},
                        {kTckid, track_label},
                        {kFvfrt, record->ElapsedMsText(rtc::TimeNanos())}});
  // Added between building and sending the report, so it travels with the first frame reported
  // while the flag is set. The time runs from gslb_start_ns_.
  if (first_frame_timing_) {
    record->InsertReport(kOnjointofirstsub, ElapsedMsSince(gslb_start_ns_, rtc::TimeNanos()));
    first_frame_timing_ = false;
  }
  // kTrackCount is one past the last flag, so a label of no track must not reach the setter; its
  // frame is still reported.
  if (track != StatsData::kTrackCount) record->set_first_media_flag(track, true);
  const int type = record->report_type();
  if (type == kSubscribe) SendWhenSwitchedOn(*record->report(), kSubscribeFirstFrame);
  if (type == kResubscribe) SendWhenSwitchedOn(*record->report(), kResubscribeFirstFrame);
  record->ReleaseReport();
  if (AllTracksDone(*record)) ReleaseRecord(record);
}

void StatsReport::CollectUnsubscribeRequest(const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  // A repeated request keeps the existing record and thereby its start time.
  if (FindRecord(invoke_id) == pending_records_.end()) {
    pending_records_.emplace_back(kUnsubscribe, invoke_id);
  }
}

void StatsReport::CollectUnsubscribeResult(const std::string& call_id,
                                           const std::string& remote_call_id, int result,
                                           const std::string& transaction_id,
                                           const std::string& invoke_id) {
  rtc::CritScope lock(&operation_lock_);
  auto record = FindRecord(invoke_id);
  if (record == pending_records_.end()) return;
  // An unsubscribe that did not start leaves the streams as they were, so its record is dropped
  // without a report and the receive series are not flushed.
  if (result == kUnsubscribeNotStarted) {
    pending_records_.erase(record);
    return;
  }
  record->AttachReport({{kCalid, call_id},
                        {kRmtid, remote_call_id},
                        {kRslt, std::to_string(result)},
                        {kTid, transaction_id},
                        {kUnsubtm, record->ElapsedMsText(rtc::TimeNanos())}});
  // The report goes out before the erase because it belongs to the record.
  SendWhenSwitchedOn(*record->report(), kUnsubscribe);
  pending_records_.erase(record);
  // Folds what this remote call has gathered so far; the series of other remote calls are left to
  // go on.
  FlushSeries(1, remote_call_id);
}

std::vector<StatsRemoteTracks> StatsReport::RemoteTrackFlagsForTesting() const {
  rtc::CritScope lock(&operation_lock_);
  // Returned by value while the lock is held, so a test can read the copy without it.
  return series_.remote_tracks();
}

StatsTrackFlags StatsReport::PublishedTrackFlagsForTesting() const {
  rtc::CritScope lock(&operation_lock_);
  return series_.published_tracks();
}
