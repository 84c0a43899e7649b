/*
 * Runs the probe as a chain of tasks on one thread: a start posts StartTask, which makes the
 * socket and, before a join, looks up the server name, then a requester is created and two
 * self-reposting schedules send requests and calculate figures. A failed system lookup goes on to
 * HTTP DNS on a second thread, whose answer is posted back. The tasks share their state under
 * lock_ and check stopped_ when they run, because a stop does not cancel what is already posted. A
 * stop leaves the socket and a lookup under way in place for the next start.
 */
#include "ua/api/server_prober/turn_server_prober.h"

#include <sys/socket.h>

#include <algorithm>

#include "ua/base/http_dns.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/platform_thread_types.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int kBeforeJoinPort = 3478;
constexpr int kBeforeJoinIntervalMs = 20;
constexpr int kBeforeJoinRequests = 10;
constexpr int kDuringCallIntervalMs = 2000;
constexpr int kFirstCalculationMs = 1000;
constexpr int kCalculationIntervalMs = 2000;
// With a 2000 ms interval a schedule refuses to run again within 1700 ms. With 20 ms the limit is
// -280, which no elapsed time falls below.
constexpr int kScheduleToleranceMs = 300;
// Reported where no level could be measured; the levels worked out from figures run from 0 to 5.
constexpr int kNoMeasurement = 6;

std::unique_ptr<rtc::PacketSocketFactory> MakeBasicFactory(rtc::Thread* thread) {
  return std::make_unique<rtc::BasicPacketSocketFactory>(thread);
}

bool ResolveByHttpDns(const std::string& host, std::vector<std::string>* ips) {
  return HttpDns().Resolve(host, ips);
}

}  // namespace

TurnServerProber::TurnServerProber(Settings settings)
    : thread_(settings.thread),
      listener_(settings.listener),
      probe_host_(settings.probe_host),
      make_socket_factory_(settings.make_socket_factory ? settings.make_socket_factory
                                                        : MakeBasicFactory),
      http_dns_(settings.http_dns ? settings.http_dns : ResolveByHttpDns) {}

TurnServerProber::~TurnServerProber() {
  // Stopping first makes a start task still in the queue return without creating anything. The
  // HTTP DNS thread is stopped next, since its task uses members of this object.
  Stop();
  if (httpdns_thread_) httpdns_thread_->Stop();
  // Blocks until the prober thread has run the clean-up. The lock is taken inside the task and
  // must not be held by the caller here, or the two threads would wait for each other.
  thread_->Invoke<void>(RTC_FROM_HERE, [this] {
    rtc::CritScope hold(&lock_);
    // The requesters go before the socket, because they were given a plain pointer to it.
    requester_.reset();
    retired_.clear();
    // A lookup still under way would never be released otherwise.
    if (resolver_) {
      resolver_->SignalDone.disconnect(this);
      resolver_->Destroy(false);
      resolver_ = nullptr;
    }
    socket_.reset();
    socket_factory_.reset();
  });
}

// Writes the same server_ as the lookup before a join, and the last writer wins. An invalid text
// leaves the former address in place.
void TurnServerProber::SetServerAddress(const std::string& ip, int port) {
  RTC_LOG(LS_INFO) << "TurnProber: SetServerAddress : " << ip << ":" << port;
  rtc::IPAddress parsed;
  if (!rtc::IPFromString(ip, &parsed)) {
    RTC_LOG(LS_ERROR) << "TurnProber: parse ip error";
    return;
  }
  rtc::CritScope hold(&lock_);
  server_ = rtc::SocketAddress(parsed, port);
}

void TurnServerProber::SetSessionInfo(const std::string& user_id, const std::string& app_id,
                                      const std::string& channel_id,
                                      const std::string& session_id) {
  rtc::CritScope hold(&lock_);
  user_id_ = user_id;
  app_id_ = app_id;
  channel_id_ = channel_id;
  session_id_ = session_id;
}

// Both flags are read under one lock, so a caller does not see half of a start or a stop.
TurnProber::State TurnServerProber::ReadState() {
  rtc::CritScope hold(&lock_);
  State state;
  state.stopped = stopped_;
  state.is_before_join = is_before_join_;
  return state;
}

// Silent during a call, where the listener gets rtt samples instead of levels. The caller holds
// lock_.
void TurnServerProber::ReportNoMeasurementLocked() {
  if (is_before_join_ && listener_) listener_->OnLastmileQuality(kNoMeasurement);
}

// Returning 0 means that the start was accepted, not that probing works: socket, address and
// lookup errors come later, in the posted tasks.
int TurnServerProber::Start(bool is_before_join) {
  RTC_LOG(LS_INFO) << "TurnProber: Start, is_before_jion=" << (is_before_join ? 1 : 0);
  rtc::CritScope hold(&lock_);
  if (!stopped_) {
    RTC_LOG(LS_ERROR) << "TurnProber: can't reentry!";
    return -1;
  }
  if (!is_before_join && channel_id_.empty()) {
    RTC_LOG(LS_ERROR) << "TurnProber: need session info set!";
    return -1;
  }
  // Set before the task is posted, so a second start is refused at once and StartTask does not
  // take this start for a stopped one.
  stopped_ = false;
  is_before_join_ = is_before_join;
  // Calls the listener on the caller's thread, before Start returns. It reads is_before_join_, so
  // that has to be set first.
  ReportNoMeasurementLocked();
  invoker_.AsyncInvoke<void>(RTC_FROM_HERE, thread_, [this] { StartTask(); });
  return 0;
}

int TurnServerProber::Stop() {
  std::unique_ptr<TurnRequester> requester;
  {
    rtc::CritScope hold(&lock_);
    RTC_LOG(LS_INFO) << "TurnProber: Stop, is_before_jion=" << (is_before_join_ ? 1 : 0);
    stopped_ = true;
    is_before_join_ = false;
    // Zeroed times let the first round and calculation after a restart pass the spacing checks,
    // however soon they come.
    last_request_round_ms_ = 0;
    request_round_due_ms_ = 0;
    last_calculation_ms_ = 0;
    requester = std::move(requester_);
  }
  RetireRequester(std::move(requester));
  return 0;
}

void TurnServerProber::RetireRequester(std::unique_ptr<TurnRequester> requester) {
  if (!requester || thread_->IsCurrent()) return;  // destroyed here, on the prober thread
  // Answers are delivered to the requester on the prober thread: destroyed
  // anywhere else, it could be freed in the middle of one.
  rtc::CritScope hold(&lock_);
  retired_.push_back(std::move(requester));
  // One task may drop several retired requesters; a later one then finds the list empty.
  invoker_.AsyncInvoke<void>(RTC_FROM_HERE, thread_, [this] {
    rtc::CritScope hold(&lock_);
    retired_.clear();
  });
}

void TurnServerProber::StartTask() {
  rtc::CritScope hold(&lock_);
  // A stop (or the destructor's) came after the start posted this: a socket
  // made now would outlive the destructor's clean-up on this thread.
  if (stopped_) return;
  // Factory and socket are made once and kept across stops, so a restart sends from the same
  // socket.
  if (!socket_factory_) socket_factory_ = make_socket_factory_(thread_);
  if (!socket_) {
    socket_.reset(socket_factory_->CreateUdpSocket(rtc::SocketAddress("0.0.0.0", 0), 0, 0));
    if (!socket_) {
      // Back to stopped, so that a later start is not refused as a second one.
      stopped_ = true;
      RTC_LOG(LS_ERROR) << "TurnProber: CreateUdpSocket error";
      ReportNoMeasurementLocked();
      return;
    }
  }
  if (!is_before_join_) {
    RecreatRequesterAndRestart();
    return;
  }
  if (resolving_) {
    RTC_LOG(LS_ERROR) << "TurnProber: is waiting for dns resolve!";
    ReportNoMeasurementLocked();
    return;
  }
  StartResoleServerName(probe_host_, kBeforeJoinPort);
}

bool TurnServerProber::StartResoleServerName(const std::string& host, int port) {
  RTC_LOG(LS_INFO) << "TurnProber: StartResoleServerName : " << host << ":" << port;
  rtc::CritScope hold(&lock_);
  // Stays true through the HTTP DNS fallback too. Until it is cleared, another start before a join
  // begins no second lookup.
  resolving_ = true;
  if (!socket_factory_) socket_factory_ = make_socket_factory_(thread_);
  rtc::AsyncResolverInterface* resolver = socket_factory_->CreateAsyncResolver();
  if (!resolver) {
    RTC_LOG(LS_ERROR) << "TurnProber: CreateAsyncResolver error";
    ReportNoMeasurementLocked();
    resolving_ = false;
    return false;
  }
  // Connected before Start, so that the end of a quick lookup is not missed.
  resolver->SignalDone.connect(this, &TurnServerProber::OnServerResolved);
  resolver_ = resolver;
  // Holds the unresolved name for now; a failed lookup reads host and port back from it for HTTP
  // DNS.
  server_ = rtc::SocketAddress(host, port);
  resolver->Start(server_);
  return true;
}

void TurnServerProber::OnServerResolved(rtc::AsyncResolverInterface* resolver) {
  rtc::CritScope hold(&lock_);
  rtc::SocketAddress resolved;
  // Asks for an IPv4 address: a name that yields none counts as failed even without a resolver
  // error.
  const bool ok = resolver->GetError() == 0 && resolver->GetResolvedAddress(AF_INET, &resolved);
  // Released now, also after a failure: the resolver deletes itself once
  // this signal has returned. A task posted for it would be cancelled with
  // a prober destroyed first, and the resolver lost.
  if (resolver == resolver_) resolver_ = nullptr;
  resolver->Destroy(false);
  // A call started meanwhile has cleared the flag, so a late answer does not replace the server of
  // the call.
  if (!resolving_) return;
  if (!ok) {
    RTC_LOG(LS_ERROR) << "TurnProber: Error to resolve: [" << rtc::CurrentThreadId()
                      << "], srv=" << server_.ToString();
    ReportNoMeasurementLocked();
    // The HTTP DNS call blocks, so it gets a thread of its own, made at the first failure and used
    // again afterwards.
    if (!httpdns_thread_) {
      httpdns_thread_ = rtc::Thread::Create();
      httpdns_thread_->SetName("TurnProberHttpDns", nullptr);
      httpdns_thread_->Start();
    }
    // Copied under the lock, because server_ may have changed by the time the other thread runs
    // the task.
    const std::string host = server_.hostname();
    const int port = server_.port();
    invoker_.AsyncInvoke<void>(RTC_FROM_HERE, httpdns_thread_.get(),
                               [this, host, port] { StartHttpdns(host, port); });
    return;
  }
  resolving_ = false;
  RTC_LOG(LS_INFO) << "TurnProber: resolve srv=" << server_.ToString()
                   << " to ip=" << resolved.ToString();
  server_ = resolved;
  RecreatRequesterAndRestart();
}

// Runs on the HTTP DNS thread without taking lock_: holding it through a blocking lookup would
// stall starts, stops and the prober thread. The resolver's return value is not used; an empty
// list is what counts as failure.
void TurnServerProber::StartHttpdns(const std::string& host, int port) {
  RTC_LOG(LS_INFO) << "TurnProber: StartHttpdns resolve srv=" << host;
  std::vector<std::string> ips;
  http_dns_("http://" + host, &ips);
  RTC_LOG(LS_INFO) << "TurnProber: EndHttpdns IPs=" << ips.size();
  // The requester lives on the prober thread: the answer goes there.
  invoker_.AsyncInvoke<void>(RTC_FROM_HERE, thread_,
                             [this, host, port, ips] { OnHttpdnsResolved(host, port, ips); });
}

void TurnServerProber::OnHttpdnsResolved(const std::string& host, int port,
                                         const std::vector<std::string>& ips) {
  rtc::CritScope hold(&lock_);
  if (!resolving_) return;
  if (ips.empty()) {
    RTC_LOG(LS_ERROR) << "TurnProber: httpdns resolve error";
    ReportNoMeasurementLocked();
    resolving_ = false;
    return;
  }
  resolving_ = false;
  server_ = rtc::SocketAddress(ips.front(), port);
  RTC_LOG(LS_INFO) << "TurnProber: httpdns resolve srv=" << host << ":" << port
                   << " to ip=" << server_.ToString();
  RecreatRequesterAndRestart();
}

void TurnServerProber::RecreatRequesterAndRestart() {
  rtc::CritScope hold(&lock_);
  // Also reached by a start during a call, and so makes the answer of an older lookup be ignored.
  resolving_ = false;
  if (server_.IsNil() || server_.IsUnresolvedIP()) {
    RTC_LOG(LS_ERROR) << "TurnProber: no valid address set!";
    ReportNoMeasurementLocked();
    return;
  }
  if (stopped_) {
    RTC_LOG(LS_INFO) << "TurnProber: stop create request!";
    return;
  }
  requester_ = std::make_unique<TurnRequester>(socket_.get(), server_, is_before_join_);
  if (is_before_join_)
    requester_->SetSessionInfo("", "", "", "");
  else
    requester_->SetSessionInfo(user_id_, app_id_, channel_id_, session_id_);
  const int interval = is_before_join_ ? kBeforeJoinIntervalMs : kDuringCallIntervalMs;
  const int count = is_before_join_ ? kBeforeJoinRequests : 1;
  // Posted rather than called, so the resolver's signal returns before the first requests are
  // sent.
  invoker_.AsyncInvoke<void>(RTC_FROM_HERE, thread_,
                             [this, interval, count] { ScheduleStunRequests(interval, count); });
  invoker_.AsyncInvokeDelayed<void>(
      RTC_FROM_HERE, thread_, [this] { ScheduleCaculate(kCalculationIntervalMs); },
      kFirstCalculationMs);
}

// Sends one round and posts the next. After a restart two chains may be alive, and whichever runs
// first goes on: with rounds at 0 and, after the restart, at 100 ms, the old chain runs at 2000 ms
// (1900 after the last round) and the new one, due at 2100, finds 100 < 1700 and ends.
void TurnServerProber::ScheduleStunRequests(int interval_ms, int count) {
  rtc::CritScope hold(&lock_);
  const int64_t now = rtc::TimeMillis();
  // A second chain left by a restart ends here (never for 20 ms).
  if (now - last_request_round_ms_ < interval_ms - kScheduleToleranceMs) return;
  if (stopped_) {
    RTC_LOG(LS_INFO) << "TurnProber: stop prober schedule!";
    return;
  }
  if (!requester_) return;
  for (int i = 0; i < count; ++i) requester_->SendProbeRound();
  last_request_round_ms_ = now;
  // The next round is due one interval after this one was due: a thread that
  // wakes late would otherwise slow the probe, and the bandwidth figure (the
  // answers' rate) would show the machine's load instead of the path. A round
  // later than an interval (or than the tolerance) drops the missed ones and
  // keeps the interval: no burst, and no wait short enough to end the chain.
  const int64_t late = request_round_due_ms_ > 0 ? now - request_round_due_ms_ : 0;
  // A 20 ms round that runs 6 ms late waits 14 ms, so the next is due 20 ms after this one was. In
  // a call, a round 120 ms late waits 1880 ms, still above the 1700 ms limit.
  const int wait = late > 0 && late < std::min(interval_ms, kScheduleToleranceMs)
                       ? interval_ms - static_cast<int>(late)
                       : interval_ms;
  request_round_due_ms_ = now + wait;
  invoker_.AsyncInvokeDelayed<void>(
      RTC_FROM_HERE, thread_,
      [this, interval_ms, count] { ScheduleStunRequests(interval_ms, count); }, wait);
}

// Unlike the request rounds, the next calculation is timed from this one, so lateness adds up
// here. The listener is called with lock_ held.
void TurnServerProber::ScheduleCaculate(int interval_ms) {
  rtc::CritScope hold(&lock_);
  const int64_t now = rtc::TimeMillis();
  if (now - last_calculation_ms_ < interval_ms - kScheduleToleranceMs) return;
  if (stopped_) {
    RTC_LOG(LS_INFO) << "TurnProber: stop caculate schedule!";
    return;
  }
  if (!requester_) return;
  TurnProbeFigures figures;
  requester_->Calculate(&figures);
  if (listener_) {
    if (is_before_join_)
      listener_->OnLastmileQuality(figures.quality);
    else
      listener_->OnProbeRtt(TurnRttSample{server_.ToString(), figures.rtt_ms});
  }
  last_calculation_ms_ = now;
  invoker_.AsyncInvokeDelayed<void>(
      RTC_FROM_HERE, thread_, [this, interval_ms] { ScheduleCaculate(interval_ms); },
      interval_ms);
}
