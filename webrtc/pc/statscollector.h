#ifndef WEBRTC_PC_STATSCOLLECTOR_H_
#define WEBRTC_PC_STATSCOLLECTOR_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/api/statstypes.h"
#include "webrtc/call/callrttmaxtracker.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/pc/rtpsender.h"
#include "webrtc/pc/statscollectordoublebuffer.h"
#include "webrtc/pc/statscollectorsource.h"
#include "webrtc/rtc_base/messagehandler.h"

namespace cricket {
struct ConnectionInfo;
struct TransportChannelStats;
class Candidate;
}  // namespace cricket

namespace rtc {
class SSLCertificate;
}  // namespace rtc

namespace webrtc {

// The legacy statistics of one peer connection: a flat collection of
// reports (session, transports, candidate pairs, candidates, certificates,
// bandwidth, SSRCs, tracks, data channels) refreshed on request.
//
// Two refreshes build the same reports. UpdateStatsBlocking fetches
// everything on the spot, waiting on the network and worker threads.
// UpdateStats never waits: its first call starts two cycles that repeat
// every second, one on the network thread (session statistics) and one on
// the worker thread (bandwidth, voice and video statistics), and it builds
// the reports from their latest results. Refreshes less than 50 ms apart
// are turned away.
//
// Everything but OnMessage runs on the signalling thread; the cycles only
// touch the double buffers and the values handed over to them on their own
// thread.
class StatsCollector : public rtc::MessageHandler,
                       public LocalAudioTrackStats {
 public:
  // |source| may be shared with the RTC statistics collector.
  explicit StatsCollector(std::shared_ptr<StatsCollectorSource> source);
  // Waits for a cycle running on the network or worker thread and removes
  // the cycles' pending messages, so none runs on a destroyed collector.
  ~StatsCollector() override;
  StatsCollector(const StatsCollector&) = delete;
  StatsCollector& operator=(const StatsCollector&) = delete;

  // A fresh "googTrack" report for every audio and then video track.
  void AddStream(MediaStreamInterface* stream);
  // Registered by the audio senders; a missing track report is made.
  void AddLocalAudioTrack(AudioTrackInterface* audio_track,
                          uint32_t ssrc) override;
  // Removes every entry equal to the pair.
  void RemoveLocalAudioTrack(AudioTrackInterface* audio_track,
                             uint32_t ssrc) override;
  // Whether a "googTrack" report of the id exists.
  bool IsValidTrack(const std::string& track_id);

  // The output level is accepted and not used by either refresh.
  void UpdateStatsBlocking(PeerConnectionInterface::StatsOutputLevel level);
  void UpdateStats(PeerConnectionInterface::StatsOutputLevel level);

  // Appends this collector's reports (all, or those of one track) to the
  // empty |reports|. They stay owned here and are valid until the next
  // refresh or AddStream.
  void GetStats(MediaStreamTrackInterface* track, StatsReports* reports);

  // The two cycles: id 0 on the network thread, id 1 on the worker thread.
  void OnMessage(rtc::Message* message) override;

  // The session has closed: once this returns no worker cycle runs again
  // (a running one is waited for).
  void OnSessionClosed();

  // Wall clock, ms.
  virtual double GetTimeNow();

  // The SSRC report of a stream, made when a track uses the SSRC; null when
  // none does and no report exists yet.
  StatsReport* PrepareSsrcReport(bool local, uint32_t ssrc,
                                 const StatsReport::Id& transport_id,
                                 StatsReport::Direction direction);
  // The track the session knows for an SSRC; false (with a warning) when
  // it knows none.
  bool GetTrackIdBySsrc(uint32_t ssrc, std::string* track_id,
                        StatsReport::Direction direction);
  // Renews the send reports of the registered local audio tracks.
  void UpdateStatsFromExistingLocalAudioTracks();
  void UpdateReportFromAudioTrack(AudioTrackInterface* track,
                                  StatsReport* report);
  // The input frame sizes of the video senders' sources.
  void ExtractSenderInfo();

  // Wall-clock ms of the last refresh that ran; 0 before the first.
  double last_refresh_time() const { return last_refresh_time_; }
  StatsCollection* reports() { return &reports_; }

 private:
  enum CycleId : uint32_t { kNetworkCycle = 0, kWorkerCycle = 1 };
  static constexpr int kCyclePeriodMs = 1000;
  static constexpr double kMinRefreshIntervalMs = 50;

  // The gate both refreshes pass; false when the refresh is turned away or
  // there is no session.
  bool StartRefresh();
  // Fresh session report; session statistics with certificates when
  // fetched on the spot.
  void ExtractSessionInfo();
  void MakeSessionReport();
  void ExtractSessionStats(const SessionStats& stats, bool with_certificates);
  void ExtractBweInfo();
  void ExtractVoiceInfo();
  void ExtractVideoInfo();
  // Reads the media info of the source's channel that |current| names and
  // builds its reports with |extract|; |kind| names the channel in the
  // failure line.
  template <class Info, class Channel>
  void ExtractChannelInfo(
      Channel* (StatsCollectorSource::*current)(), const char* kind,
      void (StatsCollector::*extract)(const Info&, const StatsReport::Id&));
  // The reports of one channel's media info: receivers, then senders.
  void ExtractVoiceReports(const cricket::VoiceMediaInfo& info,
                           const StatsReport::Id& transport_id);
  void ExtractVideoReports(const cricket::VideoMediaInfo& info,
                           const StatsReport::Id& transport_id);
  void ExtractDataInfo();
  void UpdateTrackReports();
  // The report id of the RTP component of a content's transport, or null.
  StatsReport::Id GetTransportIdFromProxy(const std::string& content_name);

  void AddTransportChannelReports(const std::string& transport_name,
                                  const cricket::TransportChannelStats& stats,
                                  const StatsReport::Id& local_cert_id,
                                  const StatsReport::Id& remote_cert_id);
  StatsReport* AddConnectionInfoReport(const std::string& content_name,
                                       int component, int connection_id,
                                       const StatsReport::Id& channel_report_id,
                                       const cricket::ConnectionInfo& info);
  StatsReport* AddCandidateReport(const cricket::Candidate& candidate,
                                  bool local);
  // The first report of the certificate's chain, or null.
  StatsReport* AddCertificateReports(const rtc::SSLCertificate* cert);

  // The record both refreshes and the worker cycle build: the call's
  // figures (the RTT maximum since |cursor|'s last read) plus, with a video
  // channel, its send bitrates.
  cricket::BandwidthEstimationInfo BuildBandwidthInfo(CallStatsCursor* cursor);

  void StartCycles();
  void RunNetworkCycle(rtc::MessageData* data);
  void RunWorkerCycle();
  void PostNetworkCycle(int delay_ms);
  void PostWorkerCycle(int delay_ms);

  StatsCollection reports_;
  std::map<std::string, StatsReport*> track_reports_;
  const std::shared_ptr<StatsCollectorSource> source_;
  double last_refresh_time_ = 0;
  std::map<std::string, std::string> proxy_to_transport_;
  std::vector<std::pair<AudioTrackInterface*, uint32_t>> local_audio_tracks_;

  StatsDoubleBuffer<SessionStats> session_stats_buffer_;
  StatsDoubleBuffer<cricket::BandwidthEstimationInfo> bandwidth_buffer_;
  StatsDoubleBuffer<cricket::VoiceMediaInfo> voice_buffer_;
  StatsDoubleBuffer<cricket::VideoMediaInfo> video_buffer_;
  StatsDoubleBuffer<ChannelNamePairs> channel_names_buffer_;

  // The cycles start once: a refresh that comes before the first network
  // result must not start a second pair.
  bool cycles_started_ = false;
  // The session's state as the last refresh or OnSessionClosed saw it.
  bool session_closed_ = false;
  // The worker cycle's own copy, handed over when the cycles start and, on
  // the worker thread, at OnSessionClosed: it never reads the session's
  // state, which the signalling thread writes.
  bool worker_session_closed_ = false;
  // The session's threads, taken when the cycles start.
  rtc::Thread* network_thread_ = nullptr;
  rtc::Thread* worker_thread_ = nullptr;
  // Each reader of the call's statistics gets the RTT maximum since its
  // own last read: one for the blocking refresh (signalling thread), one
  // for the worker cycle.
  CallStatsCursor refresh_call_cursor_;
  CallStatsCursor worker_call_cursor_;

  // The cycles are posted to this member rather than to the collector, so
  // the threads that run them never read the collector's virtual table,
  // which its destruction rewrites before the destructor can shut them out.
  class CycleHandler : public rtc::MessageHandler {
   public:
    explicit CycleHandler(StatsCollector* collector) : collector_(collector) {}
    void OnMessage(rtc::Message* message) override;

   private:
    StatsCollector* const collector_;
  };
  CycleHandler cycle_handler_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_STATSCOLLECTOR_H_
