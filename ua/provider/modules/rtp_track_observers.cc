/*
 * Turns callbacks from media threads into listener calls on the target's signaling thread. Each
 * report is logged at once on the calling thread, then posted as a task tied to the target's alive
 * flag, so a missing listener, thread or flag costs the post but not the log line. First packets
 * pass an atomic latch that opens once per observer, while SRTP failures pass a mutex-guarded time
 * gate that counts what it holds back.
 */
#include "ua/provider/modules/rtp_track_observers.h"

#include "ua/provider/modules/provider_event_listener.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

enum class FirstPacket { kReceived, kSent };

// Logs the first packet of a track and posts its report.
void ReportFirstPacket(FirstPacket kind, const RtpTrackReportTarget& target,
                       cricket::MediaType media_type) {
  // Measured on the calling thread before the post, so time spent waiting in the signaling queue
  // is not counted.
  const int time_cost = static_cast<int>(target.start.ElapsedMs());
  const char* name = kind == FirstPacket::kReceived ? "OnFirstPacketReceived" : "OnFirstPacketSent";
  RTC_LOG(LS_INFO) << name << ", media_type:" << media_type
                   << ", tuple=" << StreamTrackTupleToString(target.tuple)
                   << ", time_cost:" << time_cost << ", start_time:" << target.start.text()
                   << ", cur_time:" << FormatLogTime();
  if (!target.listener || !target.signaling_thread || !target.alive) return;
  // The task captures these copies, not the observer, so it does not need the observer to live
  // until it runs.
  ProviderEventListener* listener = target.listener;
  const StreamTrackTuple tuple = target.tuple;
  const std::string invoke_id = target.invoke_id;
  target.signaling_thread->PostTask(RTC_FROM_HERE_WITH_FUNCTION(name), rtc::SafeTask(target.alive, [=] {
    if (kind == FirstPacket::kReceived)
      listener->OnFirstPacketReceived(tuple.call_id, tuple.stream_label, tuple.track_label,
                                      time_cost, invoke_id);
    else
      listener->OnFirstPacketSent(tuple.call_id, tuple.stream_label, tuple.track_label, time_cost,
                                  invoke_id);
  }));
}

}  // namespace

RtpReceiverObserver::RtpReceiverObserver(RtpTrackReportTarget target) : target_(std::move(target)) {
  RTC_LOG(LS_INFO) << "RtpReceiverObserver::ctor";
}

RtpReceiverObserver::~RtpReceiverObserver() { RTC_LOG(LS_INFO) << "RtpReceiverObserver::~dtor"; }

void RtpReceiverObserver::OnFirstPacketReceived(cricket::MediaType media_type) {
  // exchange returns the old value, so of several racing calls just one sees false; a separate
  // test and store could let two through.
  if (first_reported_.exchange(true)) return;
  ReportFirstPacket(FirstPacket::kReceived, target_, media_type);
}

// A peer that sends packets failing authentication must not flood the SDK
// with one error per packet: the first is reported, then one per interval.
void RtpReceiverObserver::OnSrtpAuthenticationCheckFailed(cricket::MediaType media_type,
                                                          uint32_t ssrc) {
  int unreported;
  {
    rtc::MutexLock lock(&srtp_mutex_);
    const int64_t now = rtc::TimeMillis();
    // The flag lets the first failure through even while the clock still reads under 2000, when
    // the initial 0 would look like a recent report. Failures at 10000, 10500, 11999 and 12000 ms
    // give a report, two counted ones, and a report that carries 2.
    if (srtp_reported_ && now - last_srtp_report_ms_ < kSrtpReportIntervalMs) {
      ++srtp_failures_unreported_;
      return;
    }
    srtp_reported_ = true;
    last_srtp_report_ms_ = now;
    unreported = srtp_failures_unreported_;
    srtp_failures_unreported_ = 0;
  }
  // The lock is released by now, so logging and posting do not hold up other failing packets.
  RTC_LOG(LS_INFO) << "OnSrtpAuthenticationCheckFailed, media_type: " << media_type
                   << " tuple=" << StreamTrackTupleToString(target_.tuple) << ", ssrc:" << ssrc
                   << ", unreported since the last report:" << unreported;
  if (!target_.listener || !target_.signaling_thread || !target_.alive) return;
  ProviderEventListener* listener = target_.listener;
  target_.signaling_thread->PostTask(
      RTC_FROM_HERE_WITH_FUNCTION("OnSrtpAuthenticationCheckFailed"),
      rtc::SafeTask(target_.alive, [listener] { listener->OnMediaEvent(kSrtpFailureCode); }));
}

RtpSenderObserver::RtpSenderObserver(RtpTrackReportTarget target) : target_(std::move(target)) {
  RTC_LOG(LS_INFO) << "RtpSenderObserver::ctor";
}

RtpSenderObserver::~RtpSenderObserver() { RTC_LOG(LS_INFO) << "RtpSenderObserver::~dtor"; }

void RtpSenderObserver::OnFirstPacketSent(cricket::MediaType media_type) {
  if (first_reported_.exchange(true)) return;
  ReportFirstPacket(FirstPacket::kSent, target_, media_type);
}
