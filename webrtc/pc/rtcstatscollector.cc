/*
 * Runs a gathering as two halves that meet in a countdown. GetStatsReport queues the callback,
 * copies the inputs the network pass needs into members, posts that pass, then runs the signalling
 * half at once. Each half fills its own report and passes it to AddPartialResults, which brings it
 * to the signalling thread; the merge that takes the count to zero caches the result, drops the
 * copied inputs and answers the queued callbacks. Data channel signals feed two running counters
 * between gatherings.
 */
#include "webrtc/pc/rtcstatscollector.h"

#include <utility>

#include "webrtc/api/stats/rtcstats_objects.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

// The switch has no default case, so a compiler can warn when an enumerator is added; the return
// after it serves a value outside the enumeration.
const char* DataStateToRTCDataChannelState(DataChannelInterface::DataState state) {
  switch (state) {
    case DataChannelInterface::kConnecting:
      return RTCDataChannelState::kConnecting;
    case DataChannelInterface::kOpen:
      return RTCDataChannelState::kOpen;
    case DataChannelInterface::kClosing:
      return RTCDataChannelState::kClosing;
    case DataChannelInterface::kClosed:
      return RTCDataChannelState::kClosed;
  }
  return RTCDataChannelState::kClosed;
}

// The SSRC is part of the id, so one track sent on two SSRCs gives two objects. The function of
// the same name in rtcstatscollector_media.cc must spell the id identically, or the RTP stream
// objects would point at track objects that do not exist. A local audio track "mic" on SSRC 1234
// becomes "RTCMediaStreamTrack_local_audio_mic_1234".
std::string TrackStatsId(bool is_local, const MediaStreamTrackInterface& track,
                         uint32_t ssrc) {
  return std::string(is_local ? "RTCMediaStreamTrack_local_"
                              : "RTCMediaStreamTrack_remote_") +
         track.kind() + "_" + track.id() + "_" + std::to_string(ssrc);
}

std::unique_ptr<RTCMediaStreamTrackStats> MakeTrackStats(
    int64_t timestamp_us, bool is_local, const MediaStreamTrackInterface& track,
    uint32_t ssrc, const char* kind) {
  std::unique_ptr<RTCMediaStreamTrackStats> stats(new RTCMediaStreamTrackStats(
      TrackStatsId(is_local, track, ssrc), timestamp_us, kind));
  stats->track_identifier = track.id();
  stats->remote_source = !is_local;
  stats->ended = track.state() == MediaStreamTrackInterface::kEnded;
  stats->detached = false;
  return stats;
}

// A negative level means none was measured.
void SetAudioLevel(int level, RTCMediaStreamTrackStats* stats) {
  // Zero counts as measured and is reported as 0.0; 32767 maps to 1.0 and 8192 to about 0.25.
  if (level >= 0)
    stats->audio_level = static_cast<double>(level) / 32767.0;
}

// -100 means not measured.
constexpr int kEchoMeasureUnknown = -100;

}  // namespace

rtc::scoped_refptr<RTCStatsCollector> RTCStatsCollector::Create(
    std::shared_ptr<Source> source, int64_t cache_lifetime_us) {
  // The constructor and destructor are protected; RefCountedObject derives from the collector, so
  // it can reach them and adds the reference count.
  return rtc::scoped_refptr<RTCStatsCollector>(
      new rtc::RefCountedObject<RTCStatsCollector>(std::move(source),
                                                   cache_lifetime_us));
}

// The thread pointers are read through source_, not the parameter, which is empty once moved from.
// This relies on source_ being declared before them in the class, since members are initialised in
// declaration order.
RTCStatsCollector::RTCStatsCollector(std::shared_ptr<Source> source,
                                     int64_t cache_lifetime_us)
    : source_(std::move(source)),
      signaling_thread_(source_->signaling_thread()),
      worker_thread_(source_->worker_thread()),
      network_thread_(source_->network_thread()),
      cache_lifetime_us_(cache_lifetime_us) {
  RTC_DCHECK(signaling_thread_);
  RTC_DCHECK(worker_thread_);
  RTC_DCHECK(network_thread_);
  RTC_DCHECK_GE(cache_lifetime_us_, 0);
  // Channels announced before this connection is made do not reach the opened and closed counters
  // through it.
  source_->SignalDataChannelCreated().connect(
      this, &RTCStatsCollector::OnDataChannelCreated);
}

RTCStatsCollector::~RTCStatsCollector() {
  // Holds because the posted network pass and the posted merge each keep a reference to the
  // collector until they have run.
  RTC_DCHECK_EQ(num_pending_partial_reports_, 0);
}

void RTCStatsCollector::GetStatsReport(
    rtc::scoped_refptr<RTCStatsCollectorCallback> callback) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  // Queued before the cache is looked at, so a cached answer, a joined gathering and a new one all
  // reply from the same list.
  callbacks_.push_back(std::move(callback));

  const int64_t now_us = rtc::TimeMicros();
  // Ages are taken from the monotonic clock, so a change of the system time cannot stretch or cut
  // the cache. With a lifetime of 50000 and a gathering begun at 1000000, a request at 1050000
  // still gets the cached report and one at 1050001 does not.
  if (cached_report_ && now_us - cache_timestamp_us_ <= cache_lifetime_us_) {
    DeliverCachedReport();
    return;
  }
  // A gathering runs already: it answers this callback too.
  if (num_pending_partial_reports_ != 0)
    return;

  // Wall-clock time, used only as the timestamp of the report and its objects; both halves receive
  // this same value.
  const int64_t timestamp_us = rtc::TimeUTCMicros();
  // One count for each half. It has to be set before either can merge, because every merge takes
  // one off.
  num_pending_partial_reports_ = 2;
  partial_report_timestamp_us_ = now_us;
  // These members are filled before the network pass is posted, which is what lets that pass read
  // them without a lock. Moving any of the assignments below the PostTask would be a data race.
  channel_name_pairs_.reset(new ChannelNamePairs(source_->GetChannelNamePairs()));
  track_media_info_map_ = PrepareTrackMediaInfo();
  track_to_id_ = PrepareTrackIds();
  call_stats_ = source_->GetCallStats(&call_stats_cursor_);

  // The posted pass holds a reference, so the collector outlives it. A
  // plain posted task rather than an invoker owned by the collector: were
  // the pass's reference the last one, the invoker would wait in its own
  // destructor for the very closure that is destroying it.
  rtc::scoped_refptr<RTCStatsCollector> self(this);
  network_thread_->PostTask(
      RTC_FROM_HERE_WITH_FUNCTION("GetStatsReport"),
      [self, timestamp_us]() mutable {
        self->GatherOnNetworkThread(timestamp_us);
        // This may be the last reference (the owner let go meanwhile); it is
        // dropped on the signalling thread, after the merge, where the
        // collector's signal connections and reports belong.
        rtc::Thread* signaling_thread = self->signaling_thread_;
        // The thread pointer is copied out first because self is empty once moved into the task.
        // This task is queued behind the merge that GatherOnNetworkThread posted, so the merge
        // runs first.
        signaling_thread->PostTask(
            RTC_FROM_HERE_WITH_FUNCTION("GetStatsReport"),
            [released = std::move(self)] {});
      });
  // Runs while the network pass may already be working. Its merge happens inside this call and
  // takes the count from 2 to 1; the network half's merge waits in the queue until this thread
  // dispatches messages again.
  GatherOnSignalingThread(timestamp_us);
}

void RTCStatsCollector::WaitForPendingGathering() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  if (num_pending_partial_reports_ == 0)
    return;
  // The network half's merge arrives as a message on this very thread, so sleeping alone would
  // never end the wait. This first round picks up a merge that is already queued without paying
  // for a sleep. The waiting callbacks are answered from inside this call.
  signaling_thread_->ProcessMessages(0);
  // The count is read again on each turn, so a gathering started by one of the callbacks answered
  // here is waited for too.
  while (num_pending_partial_reports_ != 0) {
    rtc::Thread::SleepMs(1);
    signaling_thread_->ProcessMessages(0);
  }
}

void RTCStatsCollector::AddPartialResults(
    const rtc::scoped_refptr<RTCStatsReport>& partial) {
  if (signaling_thread_->IsCurrent()) {
    MergePartialResults(partial);
    return;
  }
  // The task holds references to both the collector and the partial report, so neither can go away
  // before the merge runs.
  rtc::scoped_refptr<RTCStatsCollector> self(this);
  signaling_thread_->PostTask(
      RTC_FROM_HERE_WITH_FUNCTION("AddPartialResults"),
      [self, partial] { self->MergePartialResults(partial); });
}

void RTCStatsCollector::MergePartialResults(
    const rtc::scoped_refptr<RTCStatsReport>& partial) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  // The first half to arrive becomes the result itself, and the second is merged into it.
  if (!partial_report_)
    partial_report_ = partial;
  else
    partial_report_->MergeFrom(partial);
  --num_pending_partial_reports_;
  RTC_DCHECK_GE(num_pending_partial_reports_, 0);
  if (num_pending_partial_reports_ != 0)
    return;
  // Counts the age from the start of the gathering, so the time spent gathering uses up part of
  // the cache lifetime.
  cache_timestamp_us_ = partial_report_timestamp_us_;
  cached_report_ = partial_report_;
  // Cleared so that the next gathering starts on a new object; otherwise its first half would be
  // merged into the report that is cached and already in the callbacks' hands.
  partial_report_ = nullptr;
  // Only now is the network pass known to be done with these inputs. Releasing them after the
  // first merge could pull them away while that pass still reads them.
  channel_name_pairs_.reset();
  track_media_info_map_.reset();
  track_to_id_.clear();
  DeliverCachedReport();
}

void RTCStatsCollector::DeliverCachedReport() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  // A callback may ask again from inside OnReportReady; it then joins the
  // next round instead of changing the list being walked.
  std::vector<rtc::scoped_refptr<RTCStatsCollectorCallback>> callbacks;
  callbacks.swap(callbacks_);
  for (const auto& callback : callbacks)
    callback->OnReportReady(cached_report_);
}

// The media stream producer dereferences track_media_info_map_, so GetStatsReport must have
// prepared it before this runs.
void RTCStatsCollector::GatherOnSignalingThread(int64_t timestamp_us) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  rtc::scoped_refptr<RTCStatsReport> report =
      RTCStatsReport::Create(timestamp_us);
  ProduceDataChannelStats(timestamp_us, report.get());
  ProduceMediaStreamAndTrackStats(timestamp_us, source_->local_streams(), true,
                                  report.get());
  ProduceMediaStreamAndTrackStats(timestamp_us, source_->remote_streams(),
                                  false, report.get());
  ProducePeerConnectionStats(timestamp_us, report.get());
  AddPartialResults(report);
}

void RTCStatsCollector::GatherOnNetworkThread(int64_t timestamp_us) {
  RTC_DCHECK(network_thread_->IsCurrent());
  rtc::scoped_refptr<RTCStatsReport> report =
      RTCStatsReport::Create(timestamp_us);
  // Needs channel_name_pairs_ to be set, which GetStatsReport does before posting this pass.
  std::unique_ptr<SessionStats> session_stats =
      source_->GetSessionStats(*channel_name_pairs_);
  // Without session statistics this half adds no objects at all, codecs and RTP streams included.
  if (session_stats) {
    // Fetched once up front, because the certificate objects and the transport objects are both
    // built from it.
    const TransportCertificates certificates =
        PrepareTransportCertificates(*session_stats);
    for (const auto& transport : certificates) {
      if (transport.second.local)
        ProduceCertificateStats(timestamp_us, *transport.second.local,
                                report.get());
      if (transport.second.remote)
        ProduceCertificateStats(timestamp_us, *transport.second.remote,
                                report.get());
    }
    ProduceCodecStats(timestamp_us, *track_media_info_map_, report.get());
    ProduceIceCandidatePairStats(timestamp_us, session_stats->transport_stats,
                                 call_stats_.send_bandwidth_bps,
                                 call_stats_.recv_bandwidth_bps, report.get());
    // A channel that does not exist has no name entry and is passed on as a null pointer. The
    // other pointers reach into channel_name_pairs_, which stays in place until this half has
    // merged.
    const ChannelNamePairs& names = *channel_name_pairs_;
    ProduceRtpStreamStats(
        timestamp_us, names.voice ? &names.voice->content_name : nullptr,
        names.video ? &names.video->content_name : nullptr,
        session_stats->proxy_to_transport, *track_media_info_map_,
        track_to_id_, report.get());
    ProduceTransportStats(timestamp_us, session_stats->transport_stats,
                          certificates, report.get());
  }
  // An empty report is handed over as well: the merge waits for two halves, and without this one
  // the count would stay above zero and the callbacks would never be answered.
  AddPartialResults(report);
}

// Either media info may be null; the codec and RTP stream producers test for that before use.
std::unique_ptr<TrackMediaInfoMap> RTCStatsCollector::PrepareTrackMediaInfo() {
  return std::unique_ptr<TrackMediaInfoMap>(new TrackMediaInfoMap(
      source_->GetVoiceMediaInfo(), source_->GetVideoMediaInfo(),
      source_->GetSenders(), source_->GetReceivers()));
}

// Copies the track ids on the signalling thread, so that the network pass can look an id up by the
// track's address instead of asking the track. A track found in several streams simply writes the
// same entry again.
TrackIdMap RTCStatsCollector::PrepareTrackIds() {
  TrackIdMap track_ids;
  for (const auto& streams : {source_->local_streams(), source_->remote_streams()}) {
    if (!streams)
      continue;
    for (size_t i = 0; i < streams->count(); ++i) {
      MediaStreamInterface* stream = streams->at(i);
      for (const auto& track : stream->GetAudioTracks())
        track_ids[track.get()] = track->id();
      for (const auto& track : stream->GetVideoTracks())
        track_ids[track.get()] = track->id();
    }
  }
  return track_ids;
}

TransportCertificates RTCStatsCollector::PrepareTransportCertificates(
    const SessionStats& session_stats) {
  RTC_DCHECK(network_thread_->IsCurrent());
  TransportCertificates certificates;
  for (const auto& transport : session_stats.transport_stats) {
    // Indexing creates the entry even when no certificate turns up, so every transport is present
    // in the map and users have to test local and remote for null.
    TransportCertificateStats& entry = certificates[transport.first];
    rtc::scoped_refptr<rtc::RTCCertificate> local;
    // Both the result and the pointer are checked, since the pointer is dereferenced next.
    if (source_->GetLocalCertificate(transport.first, &local) && local)
      entry.local = local->ssl_certificate().GetStats();
    std::unique_ptr<rtc::SSLCertificate> remote =
        source_->GetRemoteSSLCertificate(transport.first);
    if (remote)
      entry.remote = remote->GetStats();
  }
  return certificates;
}

// Reads the channels as the source lists them at this moment; a channel no longer listed gets no
// object, yet it remains in the peer connection's counters.
void RTCStatsCollector::ProduceDataChannelStats(int64_t timestamp_us,
                                                RTCStatsReport* report) {
  for (const rtc::scoped_refptr<DataChannel>& channel :
       source_->sctp_data_channels()) {
    std::unique_ptr<RTCDataChannelStats> stats(new RTCDataChannelStats(
        "RTCDataChannel_" + std::to_string(channel->id()), timestamp_us));
    stats->label = channel->label();
    stats->protocol = channel->protocol();
    stats->datachannelid = channel->id();
    stats->state = DataStateToRTCDataChannelState(channel->state());
    stats->messages_sent = channel->messages_sent();
    stats->bytes_sent = channel->bytes_sent();
    stats->messages_received = channel->messages_received();
    stats->bytes_received = channel->bytes_received();
    report->Add(std::move(stats));
  }
}

// The id is fixed because there is one such object per report. The counters are running totals:
// after three channels opened and one of them closed they read 3 and 1.
void RTCStatsCollector::ProducePeerConnectionStats(int64_t timestamp_us,
                                                   RTCStatsReport* report) {
  std::unique_ptr<RTCPeerConnectionStats> stats(
      new RTCPeerConnectionStats("RTCPeerConnection", timestamp_us));
  stats->data_channels_opened = data_channels_opened_;
  stats->data_channels_closed = data_channels_closed_;
  report->Add(std::move(stats));
}

// Makes one track object per sender info for a local track, and at most one for a remote track. A
// track without media info gets no object and is not listed in its stream.
void RTCStatsCollector::ProduceMediaStreamAndTrackStats(
    int64_t timestamp_us,
    const rtc::scoped_refptr<StreamCollectionInterface>& streams,
    bool is_local,
    RTCStatsReport* report) {
  if (!streams)
    return;
  const TrackMediaInfoMap& info = *track_media_info_map_;
  for (size_t i = 0; i < streams->count(); ++i) {
    MediaStreamInterface* stream = streams->at(i);
    std::unique_ptr<RTCMediaStreamStats> stream_stats(new RTCMediaStreamStats(
        (is_local ? "RTCMediaStream_local_" : "RTCMediaStream_remote_") +
            stream->label(),
        timestamp_us));
    stream_stats->stream_identifier = stream->label();
    // This reference points into stream_stats, so it must not be used once that object has been
    // handed to the report at the end of the loop body.
    std::vector<std::string>& track_ids = stream_stats->track_ids.Mutable();
    // Takes the id before the object is moved into the report, as the pointer is null afterwards.
    auto add_track = [&](std::unique_ptr<RTCMediaStreamTrackStats> track) {
      // Listed also when the report keeps an earlier object of that id.
      track_ids.push_back(track->id());
      report->Add(std::move(track));
    };

    for (const auto& track : stream->GetAudioTracks()) {
      if (is_local) {
        const auto* senders = info.GetVoiceSenderInfos(*track);
        if (!senders)
          continue;
        for (const cricket::VoiceSenderInfo* sender : *senders) {
          auto stats = MakeTrackStats(timestamp_us, true, *track,
                                      sender->ssrc(),
                                      RTCMediaStreamTrackKind::kAudio);
          SetAudioLevel(sender->audio_level, stats.get());
          if (sender->echo_return_loss != kEchoMeasureUnknown)
            stats->echo_return_loss = sender->echo_return_loss;
          if (sender->echo_return_loss_enhancement != kEchoMeasureUnknown) {
            stats->echo_return_loss_enhancement =
                sender->echo_return_loss_enhancement;
          }
          add_track(std::move(stats));
        }
      } else if (const auto* receiver = info.GetVoiceReceiverInfo(*track)) {
        auto stats = MakeTrackStats(timestamp_us, false, *track,
                                    receiver->ssrc(),
                                    RTCMediaStreamTrackKind::kAudio);
        SetAudioLevel(receiver->audio_level, stats.get());
        add_track(std::move(stats));
      }
    }
    for (const auto& track : stream->GetVideoTracks()) {
      if (is_local) {
        const auto* senders = info.GetVideoSenderInfos(*track);
        if (!senders)
          continue;
        for (const cricket::VideoSenderInfo* sender : *senders) {
          auto stats = MakeTrackStats(timestamp_us, true, *track,
                                      sender->ssrc(),
                                      RTCMediaStreamTrackKind::kVideo);
          stats->frame_width = static_cast<uint32_t>(sender->send_frame_width);
          stats->frame_height =
              static_cast<uint32_t>(sender->send_frame_height);
          stats->frames_sent = static_cast<uint32_t>(sender->frames_encoded);
          add_track(std::move(stats));
        }
      } else if (const auto* receiver = info.GetVideoReceiverInfo(*track)) {
        auto stats = MakeTrackStats(timestamp_us, false, *track,
                                    receiver->ssrc(),
                                    RTCMediaStreamTrackKind::kVideo);
        // Until both dimensions are positive the two members stay undefined instead of reporting a
        // size of zero.
        if (receiver->frame_width > 0 && receiver->frame_height > 0) {
          stats->frame_width = static_cast<uint32_t>(receiver->frame_width);
          stats->frame_height = static_cast<uint32_t>(receiver->frame_height);
        }
        stats->frames_received =
            static_cast<uint32_t>(receiver->frames_received);
        stats->frames_decoded = static_cast<uint32_t>(receiver->frames_decoded);
        stats->frames_dropped =
            static_cast<uint32_t>(receiver->frames_received) -
            static_cast<uint32_t>(receiver->frames_rendered);
        add_track(std::move(stats));
      }
    }
    report->Add(std::move(stream_stats));
  }
}

void RTCStatsCollector::OnDataChannelCreated(DataChannel* channel) {
  channel->SignalOpened.connect(this, &RTCStatsCollector::OnDataChannelOpened);
  channel->SignalClosed.connect(this, &RTCStatsCollector::OnDataChannelClosed);
}

// The set uses the pointer only as a key and never dereferences it.
void RTCStatsCollector::OnDataChannelOpened(DataChannel* channel) {
  opened_data_channels_.insert(channel);
  ++data_channels_opened_;
}

// Counts a close only for a channel that was seen to open. One that closes without ever opening
// changes neither counter, a repeated close is ignored, and the closed count cannot exceed the
// opened count.
void RTCStatsCollector::OnDataChannelClosed(DataChannel* channel) {
  if (opened_data_channels_.erase(channel))
    ++data_channels_closed_;
}

}  // namespace webrtc
