/*
 * Keeps one WebSocket connection to the signalling server on a thread of its own, driven through
 * libcurl's multi interface. create opens the context and starts the thread; RunLoop then waits in
 * curl_multi_poll, writes what sendMsg has queued, sends pings and lets curl_multi_perform move
 * the transfer, whose events come back through the callbacks and go on to the listener. Other
 * threads hand over texts through queue_ under its mutex and wake the loop, while the connection
 * state and its timestamps belong to the loop's thread. uninit has to end that thread before it
 * touches the context.
 */
#include "ua/signal/quorix_ws/quorix_signal_websocket_transport.h"

#include <sys/select.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix_ws/websocket/curl_websocket.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

constexpr int kCloseDrainMs = 200;
// Lower bound of a timed wait in WaitMs: a duty overdue by 5 ms would otherwise give -5, and
// curl_multi_poll takes no negative timeout.
constexpr int64_t kMinWaitMs = 10;

int64_t NowMs() { return webrtc::Clock::GetRealTimeClock()->TimeInMilliseconds(); }

QuorixSignalWebsocketTransport* Self(void* data) {
  return static_cast<QuorixSignalWebsocketTransport*>(data);
}

// Cuts off the fraction: 0.0129 s gives 12. A reading that could not be had comes in as -1 and
// leaves as -1000.
int32_t Milliseconds(double seconds) { return static_cast<int32_t>(seconds * 1000); }

}  // namespace

// Adapts RunLoop to the Runnable that rtc::Thread starts. It does not own the transport, which has
// to outlive the thread.
class QuorixSignalWebsocketTransport::SignalProcess : public rtc::Runnable {
 public:
  explicit SignalProcess(QuorixSignalWebsocketTransport* owner) : owner_(owner) {}
  ~SignalProcess() override { RTC_LOG(LS_INFO) << "[websocket][thread] ~Signal_Process."; }
  void Run(rtc::Thread*) override { owner_->RunLoop(); }

 private:
  QuorixSignalWebsocketTransport* const owner_;
};

QuorixSignalWebsocketTransport::QuorixSignalWebsocketTransport() = default;

QuorixSignalWebsocketTransport::~QuorixSignalWebsocketTransport() {
  // Ends the thread while the members it uses still exist. After an earlier uninit, thread_ and
  // context_ are null and their steps are skipped.
  uninit();
  RTC_LOG(LS_INFO) << "d[sendMsg][websocket]elete quorix websocket transport";
}

// Returns false also when a context already exists, which is left as it is; uninit has to come
// before another create. After a failed cws_create the context is given back, so create can be
// called again directly.
bool QuorixSignalWebsocketTransport::create(const std::string& url, const std::string& address) {
  running_ = true;
  if (context_ != nullptr) {
    RTC_LOG(LS_INFO) << "[sendMsg][websocket]sendMsg::create websocket." << 0;
    return false;
  }
  context_ = new CWSocketContext();
  CwsCallbacks& callbacks = context_->callbacks;
  callbacks.on_connect = &OnConnect;
  callbacks.on_text = &OnText;
  callbacks.on_binary = &OnBinary;
  callbacks.on_ping = &OnPing;
  callbacks.on_pong = &OnPong;
  callbacks.on_close = &OnClose;
  callbacks.data = this;

  const bool created = cws_create(url.c_str(), address.c_str(), context_);
  // The URL's query names the application, user and session; none is secret.
  RTC_LOG(LS_INFO) << "[sendMsg][websocket]sendMsg::create websocket---address=" << url
                   << ",addressip:" << address << ", ret=" << created;
  if (created) {
    RTC_LOG(LS_INFO) << "[websocket][thread] Signal_Process.";
    // All of this comes before Start: the waker has its handle when the loop first sleeps, and the
    // detached checker binds to the next thread that checks it, the loop's.
    waker_.SetMulti(context_->multi);
    connection_checker_.Detach();
    thread_.reset(new rtc::Thread());
    thread_->SetName("SignalWebsocketThread", nullptr);
    process_.reset(new SignalProcess(this));
    thread_->Start(process_.get());
  } else {
    cws_destroy(context_);
    context_ = nullptr;
  }
  RTC_LOG(LS_INFO) << "[sendMsg][websocket]sendMsg::create websocket." << created;
  return created;
}

// Must not run on the loop's own thread, since Stop waits for that thread to end. running_ is
// cleared before the wake-up, so the woken loop finds it false and leaves.
void QuorixSignalWebsocketTransport::uninit() {
  RTC_LOG(LS_INFO) << "[sendMsg][websocket]QuorixSignalWebsocketTransport::uninit";
  running_ = false;
  // The loop may be waiting for its next ping: without the wake-up the
  // caller (the session's looper) would be held here until then.
  waker_.Wake();
  if (thread_) {
    thread_->Stop();
    thread_.reset();
    process_.reset();
  }
  // The checker was bound to the loop's thread; detached again, it accepts the calling thread for
  // the clean-up.
  connection_checker_.Detach();
  RTC_DCHECK_RUN_ON(&connection_checker_);
  if (context_ != nullptr) {
    // The close frame is attempted in either case; connected_ only decides whether to wait for it
    // to leave.
    if (cws_send_close(context_->easy, 1000, "Bye", 3) && connected_) {
      // Give the close frame a short moment to leave before the connection
      // goes; the thread has stopped, so this drive is ours alone.
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseDrainMs);
      // Starts at 1 so that the first round runs before curl_multi_perform has reported a count.
      // With idle polls of 10 ms, the 200 ms allow about 20 rounds.
      int running = 1;
      while (!context_->send_buffer.empty() && running > 0 &&
             std::chrono::steady_clock::now() < deadline) {
        curl_multi_perform(context_->multi, &running);
        curl_multi_poll(context_->multi, nullptr, 0, 10, nullptr);
      }
    }
    // sendMsg on another thread may still call Wake, so the waker drops the handle before the
    // context goes.
    waker_.SetMulti(nullptr);
    cws_destroy(context_);
    context_ = nullptr;
  }
  {
    rtc::MutexLock lock(&queue_mutex_);
    RTC_LOG(LS_INFO) << "[sendMsg][websocket][uninit] clear msg que size:" << queue_.size();
    queue_.clear();
  }
  connected_ = false;
}

void QuorixSignalWebsocketTransport::setListener(QuorixWsTransportListener* listener) {
  listener_.Set(listener);
}

void QuorixSignalWebsocketTransport::removeListener() { listener_.Clear(); }

// true means queued, not sent: the loop writes the text once the connection stands. Without a
// connection nothing is taken from the queue, so its limit also bounds the memory held.
bool QuorixSignalWebsocketTransport::sendMsg(const std::string& text) {
  if (text.size() > kMaxTextBytes) {
    RTC_LOG(LS_ERROR) << "[sendMsg][websocket][sendMsg] msg is too big msglen:" << text.size()
                      << " max len:" << kMaxTextBytes;
    return false;
  }
  size_t count = 0;
  {
    rtc::MutexLock lock(&queue_mutex_);
    if (queue_.size() > kMaxQueuedTexts) {
      RTC_LOG(LS_ERROR) << "[sendMsg][websocket][sendMsg] msg que is too big que size:"
                        << queue_.size() << " max size:" << kMaxQueuedTexts;
      return false;
    }
    queue_.push_back(text);
    count = queue_.size();
  }
  // Comes after the push, so that the woken loop finds the text, and outside the lock, so that the
  // loop need not wait for it.
  waker_.Wake();
  // The texts are cipher texts; their length is enough for the log.
  RTC_LOG(LS_VERBOSE) << "[sendMsg][websocket] send ok after push list size:" << count
                      << "msg:" << text.size() << " bytes";
  return true;
}

bool QuorixSignalWebsocketTransport::Notify(int32_t event) {
  return listener_.Call(
      [event](QuorixWsTransportListener* listener) { listener->onTransportEvent(event); });
}

void QuorixSignalWebsocketTransport::SendQueued() {
  // The texts are taken out under the lock and written after it: writing a
  // frame resumes the transfer, which may run libcurl's callbacks, and
  // sendMsg callers must not wait for that. This thread is the only one
  // that sends, so the order stays.
  std::list<std::string> texts;
  {
    rtc::MutexLock lock(&queue_mutex_);
    if (queue_.empty()) return;
    // The swap takes constant time and leaves queue_ empty; a text pushed from now on waits for
    // the next pass.
    texts.swap(queue_);
  }
  RTC_LOG(LS_INFO) << "[websocket][thread]: select return, send msg msgsize:" << texts.size();
  for (const std::string& text : texts) {
    cws_send(context_->easy, true, text.data(), text.size());
  }
}

// The answer can be out of date once the lock is dropped; a text pushed after that brings its own
// wake-up.
bool QuorixSignalWebsocketTransport::TextsWaiting() {
  rtc::MutexLock lock(&queue_mutex_);
  return !queue_.empty();
}

// Milliseconds until the nearest duty of RunLoop. With a connection, nothing queued, the last ping
// 300 ms ago and no other duty nearer, the wait is kPingIntervalMs - 299.
int64_t QuorixSignalWebsocketTransport::WaitMs(int64_t now, bool transfer_alive,
                                               bool texts_waiting) const {
  RTC_DCHECK_RUN_ON(&connection_checker_);
  // Texts queued before the connection stood had their wake-up while there
  // was nothing to send them on; the connection's own pass does not wake
  // the loop again.
  if (connected_ && texts_waiting) return 0;
  // The added 1 matches the strict comparisons in RunLoop: exactly kPingIntervalMs after the last
  // ping none is due yet, and waking then would cost an extra pass.
  int64_t next = now + kPingIntervalMs + 1;
  if (connected_) {
    next = std::min(next, last_ping_ms_ + kPingIntervalMs + 1);
    if (last_pong_ms_ > 0) next = std::min(next, last_pong_ms_ + kPongTimeoutMs + 1);
  }
  if (!transfer_alive && last_alive_ms_ > 0) {
    next = std::min(next, last_alive_ms_ + kDeadTransferMs + 1);
  }
  // A duty that found nobody to tell stays due: the floor keeps the loop
  // from spinning on it.
  return std::max<int64_t>(next - now, kMinWaitMs);
}

// One pass waits, then writes the queued texts and a due ping, then drives the transfer, so that
// new frames can leave in the same pass. The loop ends when running_ turns false or
// curl_multi_fdset fails.
void QuorixSignalWebsocketTransport::RunLoop() {
  RTC_DCHECK_RUN_ON(&connection_checker_);
  if (context_ == nullptr) {
    RTC_LOG(LS_ERROR) << "[websocket][thread] context is null";
    return;
  }
  if (context_->multi == nullptr) {
    RTC_LOG(LS_ERROR) << "[websocket][thread] CWSocketContext is null";
    return;
  }
  RTC_LOG(LS_INFO) << "[websocket][thread] Start Run";
  CURLM* multi = context_->multi;
  // The dead-transfer watch counts from here, so an attempt that fails before a connection stands
  // is reported too.
  last_alive_ms_ = NowMs();
  int passes = 0;
  int running_transfers = 0;
  bool transfer_alive = true;
  while (running_) {
    // The descriptor count tells a stalled connection (below); the wait
    // itself is curl_multi_poll, which has no descriptor-number limit.
    fd_set read_set, write_set, error_set;
    FD_ZERO(&read_set);
    FD_ZERO(&write_set);
    FD_ZERO(&error_set);
    int max_fd = -1;
    const CURLMcode fdset = curl_multi_fdset(multi, &read_set, &write_set, &error_set, &max_fd);
    if (fdset != CURLM_OK) {
      RTC_LOG(LS_INFO) << "[websocket][thread][Error]: curl_multi_fdset error mc = " << fdset;
      return;
    }
    ++passes;
    // While connecting, libcurl may be busy with something it shows no socket for, so -1 alone
    // proves nothing; only together with connected_ does it count as a stall.
    if (max_fd == -1) {
      if (passes % 10 == 0) {
        RTC_LOG(LS_INFO) << "[websocket][thread][Error]: curl_multi_maxfd error maxfd = " << max_fd
                         << "running:" << running_transfers;
      }
      if (connected_) RTC_LOG(LS_INFO) << "[websocket][thread][Error] connect is error";
    }
    // Sleeps until the socket, a libcurl timer, a wake-up (a queued text,
    // uninit, a move of a test clock) or the next duty of this loop: the
    // texts waiting on a connection, the ping, the pong watch, the
    // dead-transfer watch.
    const bool stalled = connected_ && max_fd == -1;
    const int64_t wait_ms = WaitMs(NowMs(), transfer_alive && !stalled, TextsWaiting());
    if (wait_observer_) wait_observer_(wait_ms);
    const CURLMcode polled = curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait_ms), nullptr);
    const int64_t now = NowMs();
    if (polled != CURLM_OK) {
      RTC_LOG(LS_ERROR) << "[websocket][thread][Error]: select return -1 , error = " << polled
                        << " running:" << running_transfers << " rc:" << -1;
    } else {
      if (connected_) {
        SendQueued();
        if (now > last_ping_ms_ + kPingIntervalMs) {
          // The peer has to return this payload in its pong (RFC 6455), which lets OnPong look up
          // the time of sending.
          const std::string payload = std::to_string(ping_sequence_);
          cws_send_ping(context_->easy, payload.c_str(), -1);
          ping_times_[ping_sequence_] = now;
          // Pings never answered are not kept for ever.
          while (ping_times_.size() > kMaxPendingPings) ping_times_.erase(ping_times_.begin());
          ++ping_sequence_;
          RTC_LOG(LS_INFO) << "[websocket][thread] send a ping lastsendpingtime:" << last_ping_ms_
                           << " now:" << now;
          last_ping_ms_ = now;
          last_alive_ms_ = now;
        }
        if (last_pong_ms_ > 0 && now > last_pong_ms_ + kPongTimeoutMs) {
          RTC_LOG(LS_ERROR) << "[websocket][thread] PING TIME OUT last recv pong:" << last_pong_ms_
                            << " now:" << now << "last send ping:" << last_ping_ms_;
          // Zero puts the last ping far in the past, so the next one is due at once, and switches
          // the pong watch off until a pong or a new connection sets it again. One silence is thus
          // reported once and not on each pass.
          last_ping_ms_ = 0;
          last_pong_ms_ = 0;
          Notify(kQuorixWsConnectionLost);
        }
      }
      const CURLMcode performed = curl_multi_perform(multi, &running_transfers);
      // A connection the server closed while our upload is paused keeps its
      // transfer "running" with no descriptor left to wait on: it can never
      // move again, so it counts as a dead transfer.
      transfer_alive = performed == CURLM_OK && running_transfers > 0 && !stalled;
      if (transfer_alive) {
        last_alive_ms_ = now;
      } else {
        if (passes % 10 == 0) {
          RTC_LOG(LS_ERROR) << "[websocket][thread][Error]: curl_multi_perform is not running nodere:"
                            << performed << " running:" << running_transfers;
        }
        if (last_alive_ms_ > 0 && now > last_alive_ms_ + kDeadTransferMs) {
          RTC_LOG(LS_ERROR) << "[websocket][thread] Reconnect timeout :" << last_alive_ms_
                            << " now:" << now << " interval:" << (now - last_alive_ms_);
          // Once a listener was told, the next report is a full kDeadTransferMs away. Otherwise
          // the time stays as it is and the report is tried again on the next pass.
          if (Notify(kQuorixWsConnectionLost)) last_alive_ms_ = now;
        }
      }
    }
    int left = 0;
    // Empties libcurl's message queue. A finished transfer is only logged here; the listener hears
    // of the loss through the watches above.
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      RTC_LOG(LS_ERROR) << "[websocket][thread][Error]";
      if (message->msg == CURLMSG_DONE) {
        running_transfers = 0;
        RTC_LOG(LS_INFO) << "[websocket][thread][curl_multi_info_read] [Error]: HTTP completed "
                            "with status "
                         << message->data.result
                         << ", error=" << curl_easy_strerror(message->data.result);
      } else {
        RTC_LOG(LS_INFO) << "[websocket][thread][curl_multi_info_read] not error";
      }
    }
  }
  RTC_LOG(LS_INFO) << "[websocket][thread] Exit";
}

void QuorixSignalWebsocketTransport::OnConnect(void* data, CURL* easy, const char*) {
  QuorixSignalWebsocketTransport* self = Self(data);
  RTC_DCHECK_RUN_ON(&self->connection_checker_);
  const int64_t now = NowMs();
  self->connected_ = true;
  self->last_pong_ms_ = now;  // the pong watch starts at connection
  char* ip = nullptr;
  // libcurl counts each of these from the start of the transfer, so a later one includes the
  // earlier ones: tcp 50 ms and ssl 120 ms mean a TLS handshake of 70 ms.
  double dns = -1, tcp = -1, ssl = -1, total = -1;
  if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || ip == nullptr) ip = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_NAMELOOKUP_TIME, &dns) != CURLE_OK) dns = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME, &tcp) != CURLE_OK) tcp = -1;
  if (curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME, &ssl) != CURLE_OK) ssl = -1;
  if (curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &total) != CURLE_OK) total = -1;
  RTC_LOG(LS_INFO) << "[websocket] OnConnect receive response:" << ", resolved ip:"
                   << (ip ? ip : "null") << ", time_stats:{dns:" << dns * 1000
                   << "ms, tcp_connect:" << tcp * 1000 << "ms, ssl_connect:" << ssl * 1000
                   << "ms, total:" << total * 1000 << "ms}";
  QuorixConnectInfo info;
  info.dnsMs = Milliseconds(dns);
  info.connectMs = Milliseconds(tcp);
  info.sslMs = Milliseconds(ssl);
  info.totalMs = Milliseconds(total);
  // The timings go first, so a listener already has them when it learns of the connection.
  self->listener_.Call([&info](QuorixWsTransportListener* listener) {
    listener->onConnectInfo(info);
    listener->onTransportEvent(kQuorixWsConnected);
  });
}

// The text must end in a zero byte: the message is taken up to the first one, and the length
// serves the log only.
void QuorixSignalWebsocketTransport::OnText(void* data, CURL*, const char* text, size_t length) {
  QuorixSignalWebsocketTransport* self = Self(data);
  RTC_LOG(LS_VERBOSE) << "[websocket] OnText:: " << length << " bytes";
  self->listener_.Call([text](QuorixWsTransportListener* listener) {
    listener->onMessageRevice(std::string(text));
  });
}

void QuorixSignalWebsocketTransport::OnBinary(void*, CURL*, const void*, size_t) {
  RTC_LOG(LS_INFO) << "[websocket] OnBinary ";
}

void QuorixSignalWebsocketTransport::OnPing(void*, CURL* easy, const char* payload,
                                            size_t length) {
  RTC_LOG(LS_INFO) << "[websocket] OnPing send pong reason:" << std::string(payload, length);
  // A pong has to repeat the ping's payload byte for byte (RFC 6455), hence the explicit length.
  cws_send_pong(easy, payload, static_cast<int64_t>(length));
}

// A pong restarts the pong watch whether its number is known or not. Ping 7 sent at 1000 and
// answered at 1045 logs 45 ms; for an unknown number the time of sending stays 0 and the logged
// time equals now.
void QuorixSignalWebsocketTransport::OnPong(void* data, CURL*, const char* payload, size_t) {
  QuorixSignalWebsocketTransport* self = Self(data);
  RTC_DCHECK_RUN_ON(&self->connection_checker_);
  const int64_t now = NowMs();
  self->last_pong_ms_ = now;
  const int32_t sequence = static_cast<int32_t>(std::strtol(payload, nullptr, 10));
  int64_t sent = 0;
  auto found = self->ping_times_.find(sequence);
  if (found != self->ping_times_.end()) {
    sent = found->second;
    self->ping_times_.erase(found);
  }
  RTC_LOG(LS_INFO) << "[websocket] OnPong reason: seq:" << payload << " ping rtt:" << (now - sent)
                   << "ms sendtime:" << sent << " now:" << now;
}

void QuorixSignalWebsocketTransport::OnClose(void* data, CURL*, int32_t status,
                                             const char* reason, size_t length) {
  QuorixSignalWebsocketTransport* self = Self(data);
  const std::string text = reason ? std::string(reason, length) : std::string();
  RTC_LOG(LS_INFO) << "[websocket] OnClose reason:" << status << "reason text:" << text;
  // 1011 is the WebSocket status for an internal server error. Other statuses are only logged, and
  // noticing the lost connection is left to the watches in RunLoop.
  if (status != 1011) return;
  RTC_LOG(LS_INFO) << "[websocket] OnClose reason:" << 1011 << "reason text:" << text
                   << " server error switch to https";
  self->Notify(kQuorixWsServerError);
}
