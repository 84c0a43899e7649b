// Statistics: the legacy collector's reports, handed over blocking or
// posted, and the RTC collector's reports.

#include <memory>

#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/peerconnectionstatssource.h"
#include "webrtc/pc/rtcstatscollector.h"
#include "webrtc/pc/statscollector.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// How long the RTC statistics collector serves a report from its cache.
const int64_t kStatsCacheLifetimeUs = 50000;

class GetStatsMessage : public rtc::MessageData {
 public:
  GetStatsMessage(StatsObserver* observer, MediaStreamTrackInterface* track)
      : observer(observer), track(track) {}
  rtc::scoped_refptr<StatsObserver> observer;
  rtc::scoped_refptr<MediaStreamTrackInterface> track;
};

}  // namespace

void PeerConnection::CreateStatsCollectors() {
  // Both collectors read this peer connection through one source.
  auto source = std::make_shared<PeerConnectionStatsSource>(this);
  stats_.reset(new StatsCollector(source));
  stats_collector_ = RTCStatsCollector::Create(source, kStatsCacheLifetimeUs);
}

void PeerConnection::DestroyStatsCollectors() {
  // Waiting for the RTC gathering dispatches this thread's messages: a legacy
  // answer still queued would reach the legacy collector, so it is dropped
  // first and that collector goes last.
  factory_->signaling_thread()->Clear(this, kMsgGetStats);
  if (stats_collector_) {
    stats_collector_->WaitForPendingGathering();
    stats_collector_ = nullptr;
  }
  stats_.reset();
}

void PeerConnection::AddStreamToStats(MediaStreamInterface* stream) {
  stats_->AddStream(stream);
}

LocalAudioTrackStats* PeerConnection::audio_track_stats() {
  return stats_.get();
}

bool PeerConnection::GetStats(StatsObserver* observer, MediaStreamTrackInterface* track,
                              StatsOutputLevel level) {
  PC_TRACE_SCOPE("PeerConnection::GetStats");
  if (!observer) {
    RTC_LOG(LS_ERROR) << "GetStats - observer is NULL.";
    return false;
  }
  // The update waits for other threads, and this thread serves calls
  // meanwhile: one that drops the last reference (a leave during a
  // statistics poll) leaves the peer connection to go once this is done.
  rtc::scoped_refptr<PeerConnection> keep_alive(this);
  stats_->UpdateStatsBlocking(level);
  if (track && !stats_->IsValidTrack(track->id())) {
    RTC_LOG(LS_WARNING) << "GetStats is called with an invalid track: " << track->id();
    return false;
  }
  factory_->signaling_thread()->Post(RTC_FROM_HERE_WITH_FUNCTION("GetStats"), this, kMsgGetStats,
                                     new GetStatsMessage(observer, track));
  return true;
}

bool PeerConnection::GetStats(MediaStreamTrackInterface* track, StatsOutputLevel level,
                              StatsReports* reports) {
  PC_TRACE_SCOPE("PeerConnection::GetStats");
  if (!reports) {
    RTC_LOG(LS_ERROR) << "GetStats - reports is NULL.";
    return false;
  }
  stats_->UpdateStats(level);
  if (track && !stats_->IsValidTrack(track->id())) {
    RTC_LOG(LS_WARNING) << "GetStats is called with an invalid track: " << track->id();
    return false;
  }
  stats_->GetStats(track, reports);
  return true;
}

void PeerConnection::GetStats(RTCStatsCollectorCallback* callback) {
  stats_collector_->GetStatsReport(callback);
}

void PeerConnection::OnGetStatsMessage(rtc::Message* message) {
  std::unique_ptr<GetStatsMessage> record(static_cast<GetStatsMessage*>(message->data));
  StatsReports reports;
  stats_->GetStats(record->track.get(), &reports);
  record->observer->OnComplete(reports);
}

}  // namespace webrtc
