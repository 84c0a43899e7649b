/*
 * Plays the peer connection for the statistics collector, so that a test decides the figures it
 * reads and can see how it asked for them. Tests fill the public fields directly and use setters
 * for the values that several threads share; the collector reads both through the
 * StatsCollectorSource overrides. The shared values sit behind mutex_, while the fetch counters
 * are atomic. SetThreads has to come before a network fetch or a call read, since both dereference
 * a thread pointer to ask IsCurrent. The collector subclass at the end takes its wall clock from
 * rtc's time, which a fake clock can steer.
 */
#ifndef WEBRTC_PC_STATSCOLLECTOR_SCRIPTEDSOURCE_H_
#define WEBRTC_PC_STATSCOLLECTOR_SCRIPTEDSOURCE_H_

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/call/callrttmaxtracker.h"
#include "webrtc/pc/statscollector.h"
#include "webrtc/pc/statscollectorsource.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

// A peer connection and session as the statistics collector sees them,
// scripted by the test. The network cycle's and worker cycle's reads are
// safe from their threads; the rest is set before the collector reads.
class ScriptedStatsSource : public StatsCollectorSource {
 public:
  bool has_session() const override { return has_session_; }
  std::string session_id() const override { return "session1"; }
  bool initial_offerer() const override { return true; }
  bool session_closed() const override { return closed.load(); }
  cricket::VoiceChannel* voice_channel() override { return voice.load(); }
  cricket::VideoChannel* video_channel() override { return video.load(); }
  ChannelNamePairs GetChannelNamePairs() override { return names; }
  // Counted apart from network_fetches, so a test can tell which way a refresh got its statistics.
  std::unique_ptr<SessionStats> GetStats_s() override {
    ++blocking_fetches;
    return CopyStats();
  }
  std::unique_ptr<SessionStats> GetStats_n(
      const ChannelNamePairs& asked) override {
    // The flag latches: one fetch from another thread leaves it true from then on.
    if (!network_thread_->IsCurrent())
      fetched_off_network_thread = true;
    {
      // The lock ends with this block because CopyStats takes mutex_ itself. When no voice channel
      // is asked for, the recorded name becomes empty.
      rtc::MutexLock lock(&mutex_);
      asked_voice_content_ =
          asked.voice ? asked.voice->content_name : std::string();
    }
    ++network_fetches;
    return CopyStats();
  }
  bool GetLocalCertificate(
      const std::string& transport_name,
      rtc::scoped_refptr<rtc::RTCCertificate>* certificate) override {
    // An unknown transport name returns false and leaves |*certificate| as it was.
    auto it = local_certificates.find(transport_name);
    if (it == local_certificates.end())
      return false;
    *certificate = it->second;
    return true;
  }
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate(
      const std::string& transport_name) override {
    auto it = remote_certificates.find(transport_name);
    if (it == remote_certificates.end())
      return nullptr;
    // The map keeps its certificate, and the caller owns the object returned here.
    return it->second->ssl_certificate().GetReference();
  }
  Call::Stats GetCallStats(CallStatsCursor* cursor) override {
    rtc::MutexLock lock(&mutex_);
    // Reads from other threads are left out, so the count follows the worker thread alone.
    if (worker_thread_->IsCurrent())
      ++worker_call_reads_;
    Call::Stats stats = call_stats_;
    // The maximum depends on the reader's cursor, so it replaces whatever twcc_rtt_max_ms the
    // script had put into call_stats_.
    stats.twcc_rtt_max_ms = rtt_max_.TakeMax(cursor);
    return stats;
  }
  bool GetLocalTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override {
    return Lookup(local_tracks, ssrc, track_id);
  }
  bool GetRemoteTrackIdBySsrc(uint32_t ssrc, std::string* track_id) override {
    return Lookup(remote_tracks, ssrc, track_id);
  }
  rtc::Thread* network_thread() override { return network_thread_; }
  rtc::Thread* worker_thread() override { return worker_thread_; }
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> GetSenders() override {
    return senders;
  }
  std::vector<rtc::scoped_refptr<DataChannelInterface>> GetSctpDataChannels()
      override {
    return data_channels;
  }
  void ReportAllocation(
      const cricket::PortServerReportRecord& allocation) override {
    reported_allocations.push_back(allocation);
  }

  // What the session's transports report; none makes fetches fail.
  void SetSessionStats(std::optional<SessionStats> stats) {
    rtc::MutexLock lock(&mutex_);
    session_stats_ = std::move(stats);
  }
  // The call's figures; |rtt_ms| is also a measurement for the maximum.
  void SetCallStats(const Call::Stats& stats) {
    rtc::MutexLock lock(&mutex_);
    call_stats_ = stats;
    // Zero counts as a measurement. A negative value stays out of the tracker but is still handed
    // out as the current figure.
    if (stats.twcc_rtt_ms >= 0)
      rtt_max_.OnRtt(stats.twcc_rtt_ms);
  }
  int worker_call_reads() {
    rtc::MutexLock lock(&mutex_);
    return worker_call_reads_;
  }
  std::string asked_voice_content() {
    rtc::MutexLock lock(&mutex_);
    return asked_voice_content_;
  }
  // The threads are not owned and have to outlive the reads that use them.
  void SetThreads(rtc::Thread* network, rtc::Thread* worker) {
    network_thread_ = network;
    worker_thread_ = worker;
  }

  bool has_session_ = true;
  // Atomic, as are the channel pointers below, because a test may change it once cycles run on
  // other threads.
  std::atomic<bool> closed{false};
  std::atomic<cricket::VoiceChannel*> voice{nullptr};
  std::atomic<cricket::VideoChannel*> video{nullptr};
  ChannelNamePairs names;
  std::map<std::string, rtc::scoped_refptr<rtc::RTCCertificate>>
      local_certificates;
  std::map<std::string, rtc::scoped_refptr<rtc::RTCCertificate>>
      remote_certificates;
  std::map<uint32_t, std::string> local_tracks;
  std::map<uint32_t, std::string> remote_tracks;
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> senders;
  std::vector<rtc::scoped_refptr<DataChannelInterface>> data_channels;
  std::vector<cricket::PortServerReportRecord> reported_allocations;
  std::atomic<int> blocking_fetches{0};
  std::atomic<int> network_fetches{0};
  std::atomic<bool> fetched_off_network_thread{false};

 private:
  static bool Lookup(const std::map<uint32_t, std::string>& tracks,
                     uint32_t ssrc, std::string* track_id) {
    auto it = tracks.find(ssrc);
    if (it == tracks.end())
      return false;
    *track_id = it->second;
    return true;
  }
  std::unique_ptr<SessionStats> CopyStats() {
    rtc::MutexLock lock(&mutex_);
    // Without a script there is nothing to copy, and null tells the caller that the fetch failed.
    if (!session_stats_)
      return nullptr;
    // The caller gets a copy, so a later SetSessionStats does not change statistics already
    // fetched.
    return std::make_unique<SessionStats>(*session_stats_);
  }

  rtc::Thread* network_thread_ = nullptr;
  rtc::Thread* worker_thread_ = nullptr;
  rtc::Mutex mutex_;
  std::optional<SessionStats> session_stats_ RTC_GUARDED_BY(mutex_);
  Call::Stats call_stats_ RTC_GUARDED_BY(mutex_);
  // Fed by SetCallStats and read by GetCallStats, both while holding mutex_.
  CallRttMaxTracker rtt_max_;
  int worker_call_reads_ RTC_GUARDED_BY(mutex_) = 0;
  std::string asked_voice_content_ RTC_GUARDED_BY(mutex_);
};

// A collector whose wall clock is the fake clock, started at |kStartMs|.
class FakeClockStatsCollector : public StatsCollector {
 public:
  static constexpr double kStartMs = 1.6e12;
  using StatsCollector::StatsCollector;
  // Microseconds over 1000.0 give milliseconds: with the fake clock at 1000 ms the result is
  // 1.6e12 + 1000.
  double GetTimeNow() override { return kStartMs + rtc::TimeMicros() / 1000.0; }
};

}  // namespace webrtc

#endif  // WEBRTC_PC_STATSCOLLECTOR_SCRIPTEDSOURCE_H_
