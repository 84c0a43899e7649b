#ifndef WEBRTC_PC_RTCSTATSCOLLECTOR_H_
#define WEBRTC_PC_RTCSTATSCOLLECTOR_H_

#include <stdint.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/rtpreceiverinterface.h"
#include "webrtc/api/rtpsenderinterface.h"
#include "webrtc/api/stats/rtcstatscollectorcallback.h"
#include "webrtc/api/stats/rtcstatsreport.h"
#include "webrtc/api/streamcollectioninterface.h"
#include "webrtc/call/call.h"
#include "webrtc/call/callrttmaxtracker.h"
#include "webrtc/pc/datachannel.h"
#include "webrtc/pc/rtcstatscollector_producers.h"
#include "webrtc/pc/trackmediainfomap.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// Answers a peer connection's statistics requests with one report of typed
// objects about its data channels, streams and tracks, certificates,
// codecs, ICE candidates and pairs, RTP streams and transports, handed to
// every waiting callback. The data channel, stream, track and peer
// connection objects are made on the signalling thread; the rest on the
// network thread from transport statistics read there and media statistics
// prepared on the signalling thread; the two halves are merged on the
// signalling thread. At most one gathering runs at a time; a report stays
// cached for the lifetime given at creation, counted from the start of the
// gathering that made it. Signalling thread only, except the network pass.
class RTCStatsCollector : public rtc::RefCountInterface,
                          public sigslot::has_slots<> {
 public:
  // What the collector reads of its peer connection and the connection's
  // session. The peer connection gives the real one
  // (PeerConnectionStatsSource); tests script it.
  class Source {
   public:
    virtual ~Source() = default;
    virtual rtc::Thread* signaling_thread() = 0;
    virtual rtc::Thread* worker_thread() = 0;
    virtual rtc::Thread* network_thread() = 0;

    virtual rtc::scoped_refptr<StreamCollectionInterface> local_streams() = 0;
    virtual rtc::scoped_refptr<StreamCollectionInterface> remote_streams() = 0;
    virtual std::vector<rtc::scoped_refptr<RtpSenderInterface>>
    GetSenders() = 0;
    virtual std::vector<rtc::scoped_refptr<RtpReceiverInterface>>
    GetReceivers() = 0;
    virtual std::vector<rtc::scoped_refptr<DataChannel>>
    sctp_data_channels() = 0;
    // Emitted for every data channel the peer connection creates.
    virtual sigslot::signal1<DataChannel*>& SignalDataChannelCreated() = 0;

    // The content and transport names of the voice, video and data
    // channels (the SCTP names in place of an RTP data channel's).
    virtual ChannelNamePairs GetChannelNamePairs() = 0;
    // The channel's media statistics (a blocking call to the worker
    // thread); null without a channel or when the channel fails.
    virtual std::unique_ptr<cricket::VoiceMediaInfo> GetVoiceMediaInfo() = 0;
    virtual std::unique_ptr<cricket::VideoMediaInfo> GetVideoMediaInfo() = 0;
    virtual Call::Stats GetCallStats(CallStatsCursor* cursor) = 0;
    // The transport statistics; null when there are none. Network thread.
    virtual std::unique_ptr<SessionStats> GetSessionStats(
        const ChannelNamePairs& channel_name_pairs) = 0;
    // Network thread.
    virtual bool GetLocalCertificate(
        const std::string& transport_name,
        rtc::scoped_refptr<rtc::RTCCertificate>* certificate) = 0;
    virtual std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
        const std::string& transport_name) = 0;
  };

  // |source| may be shared with the legacy statistics collector.
  static rtc::scoped_refptr<RTCStatsCollector> Create(
      std::shared_ptr<Source> source, int64_t cache_lifetime_us);

  // Answers |callback| from the cache inside this call when the cached
  // report is at most the cache lifetime old; otherwise starts a gathering
  // (or joins the one running) and answers it once both halves merged.
  void GetStatsReport(rtc::scoped_refptr<RTCStatsCollectorCallback> callback);
  // Hands one half of a gathering to the merge; signalling or network
  // thread.
  void AddPartialResults(const rtc::scoped_refptr<RTCStatsReport>& partial);
  // Returns once no gathering runs, dispatching the calling (signalling)
  // thread's messages meanwhile.
  void WaitForPendingGathering();

  void OnDataChannelCreated(DataChannel* channel);
  void OnDataChannelOpened(DataChannel* channel);
  void OnDataChannelClosed(DataChannel* channel);

 protected:
  RTCStatsCollector(std::shared_ptr<Source> source, int64_t cache_lifetime_us);
  ~RTCStatsCollector() override;

  // The two halves of a gathering; replaceable by tests.
  virtual void GatherOnSignalingThread(int64_t timestamp_us);
  virtual void GatherOnNetworkThread(int64_t timestamp_us);

 private:
  void MergePartialResults(const rtc::scoped_refptr<RTCStatsReport>& partial);
  void DeliverCachedReport();
  std::unique_ptr<TrackMediaInfoMap> PrepareTrackMediaInfo();
  TrackIdMap PrepareTrackIds();
  TransportCertificates PrepareTransportCertificates(
      const SessionStats& session_stats);

  void ProduceDataChannelStats(int64_t timestamp_us, RTCStatsReport* report);
  void ProducePeerConnectionStats(int64_t timestamp_us, RTCStatsReport* report);
  void ProduceMediaStreamAndTrackStats(
      int64_t timestamp_us,
      const rtc::scoped_refptr<StreamCollectionInterface>& streams,
      bool is_local,
      RTCStatsReport* report);

  const std::shared_ptr<Source> source_;
  rtc::Thread* const signaling_thread_;
  rtc::Thread* const worker_thread_;
  rtc::Thread* const network_thread_;

  int num_pending_partial_reports_ = 0;
  int64_t partial_report_timestamp_us_ = 0;
  rtc::scoped_refptr<RTCStatsReport> partial_report_;
  std::vector<rtc::scoped_refptr<RTCStatsCollectorCallback>> callbacks_;

  // Written on the signalling thread before the network pass is posted and
  // left alone there until that pass has merged; read by the pass.
  std::unique_ptr<ChannelNamePairs> channel_name_pairs_;
  std::unique_ptr<TrackMediaInfoMap> track_media_info_map_;
  TrackIdMap track_to_id_;
  Call::Stats call_stats_;
  // This collector's own read position of the call's round-trip maximum.
  CallStatsCursor call_stats_cursor_;

  int64_t cache_timestamp_us_ = 0;
  const int64_t cache_lifetime_us_;
  rtc::scoped_refptr<const RTCStatsReport> cached_report_;

  uint32_t data_channels_opened_ = 0;
  uint32_t data_channels_closed_ = 0;
  std::set<const DataChannel*> opened_data_channels_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_RTCSTATSCOLLECTOR_H_
