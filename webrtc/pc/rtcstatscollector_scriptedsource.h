/*
 * Stands in for a peer connection and its session so that a collector can be driven without
 * either. Tests write the public members, and the overrides return them; media and session
 * statistics are handed out as fresh copies, so one script can serve several requests. Two events
 * let a test stop the collector inside GetSessionStats: it sets |hold_network_pass_|, starts a
 * request, waits for |entered_network_pass_|, and later sets |release_network_pass_|. Other
 * members record which thread made a call and how often call statistics were read.
 */
#ifndef WEBRTC_PC_RTCSTATSCOLLECTOR_SCRIPTEDSOURCE_H_
#define WEBRTC_PC_RTCSTATSCOLLECTOR_SCRIPTEDSOURCE_H_

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/pc/rtcstatscollector.h"
#include "webrtc/pc/streamcollection.h"
#include "webrtc/rtc_base/event.h"

namespace webrtc {

// A scripted peer connection with its session. Its answers are set by the
// test before a request; the network-thread answers may be held back.
class RTCStatsScriptedSource : public RTCStatsCollector::Source {
 public:
  RTCStatsScriptedSource(rtc::Thread* signaling, rtc::Thread* worker,
                         rtc::Thread* network)
      : signaling_(signaling), worker_(worker), network_(network) {}
  // The source is destroyed with its collector.
  ~RTCStatsScriptedSource() override {
    // The thread is written through a pointer to storage outside this object, since a member of
    // the source could not be read after its destruction.
    if (destroyed_on_)
      *destroyed_on_ = rtc::Thread::Current();
  }

  rtc::Thread* signaling_thread() override { return signaling_; }
  rtc::Thread* worker_thread() override { return worker_; }
  rtc::Thread* network_thread() override { return network_; }
  rtc::scoped_refptr<StreamCollectionInterface> local_streams() override {
    return local_streams_;
  }
  rtc::scoped_refptr<StreamCollectionInterface> remote_streams() override {
    return remote_streams_;
  }
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() override {
    return senders_;
  }
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> GetReceivers()
      override {
    return receivers_;
  }
  std::vector<rtc::scoped_refptr<DataChannel>> sctp_data_channels() override {
    return data_channels_;
  }
  sigslot::signal1<DataChannel*>& SignalDataChannelCreated() override {
    return data_channel_created_;
  }
  ChannelNamePairs GetChannelNamePairs() override { return pairs_; }
  // Copies the script instead of moving it out, so the next request gets the same answer. Null
  // plays the part of a missing voice channel.
  std::unique_ptr<cricket::VoiceMediaInfo> GetVoiceMediaInfo() override {
    return voice_ ? std::make_unique<cricket::VoiceMediaInfo>(*voice_)
                  : nullptr;
  }
  std::unique_ptr<cricket::VideoMediaInfo> GetVideoMediaInfo() override {
    return video_ ? std::make_unique<cricket::VideoMediaInfo>(*video_)
                  : nullptr;
  }
  // Ignores the cursor and counts the reads, so that a test can tell whether a request led to a
  // new read.
  Call::Stats GetCallStats(CallStatsCursor*) override {
    ++call_stats_reads_;
    return call_stats_;
  }
  std::unique_ptr<SessionStats> GetSessionStats(
      const ChannelNamePairs&) override {
    // The thread is recorded before the event is set, so a test that has waited for the event
    // reads the value of this pass.
    session_stats_on_network_ = network_->IsCurrent();
    entered_network_pass_.Set();
    // Blocks the calling thread without a time limit. A test that holds the pass must set the
    // release event, or the thread never continues.
    if (hold_network_pass_)
      release_network_pass_.Wait(rtc::Event::kForever);
    return session_stats_ ? std::make_unique<SessionStats>(*session_stats_)
                          : nullptr;
  }
  // Gives the same certificate for any transport name. Without one it returns false and leaves
  // |certificate| untouched.
  bool GetLocalCertificate(
      const std::string& /* transport_name */,
      rtc::scoped_refptr<rtc::RTCCertificate>* certificate) override {
    if (!local_certificate_)
      return false;
    *certificate = local_certificate_;
    return true;
  }
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
      const std::string&) override {
    return nullptr;
  }

  rtc::Thread* const signaling_;
  rtc::Thread* const worker_;
  rtc::Thread* const network_;
  // Starts as an empty collection, not null, so a test without streams needs no set-up.
  rtc::scoped_refptr<StreamCollection> local_streams_ = StreamCollection::Create();
  rtc::scoped_refptr<StreamCollection> remote_streams_ = StreamCollection::Create();
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> senders_;
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> receivers_;
  std::vector<rtc::scoped_refptr<DataChannel>> data_channels_;
  sigslot::signal1<DataChannel*> data_channel_created_;
  ChannelNamePairs pairs_;
  std::unique_ptr<cricket::VoiceMediaInfo> voice_;
  std::unique_ptr<cricket::VideoMediaInfo> video_;
  Call::Stats call_stats_;
  int call_stats_reads_ = 0;
  std::unique_ptr<SessionStats> session_stats_;
  rtc::scoped_refptr<rtc::RTCCertificate> local_certificate_;
  std::atomic<bool> session_stats_on_network_{false};
  // A plain bool, unlike the atomics here, so it has to be set before the request that reads it on
  // another thread.
  bool hold_network_pass_ = false;
  // Where the destructor ran, when given.
  std::atomic<rtc::Thread*>* destroyed_on_ = nullptr;
  // Both events reset automatically and start unsignalled: one Set lets one Wait through, so a
  // second held pass needs a release of its own.
  rtc::Event entered_network_pass_{false, false};
  rtc::Event release_network_pass_{false, false};
};

}  // namespace webrtc

#endif  // WEBRTC_PC_RTCSTATSCOLLECTOR_SCRIPTEDSOURCE_H_
