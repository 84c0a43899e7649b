#include "ua/signal/quorix/quorix_signal_transport.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "ua/base/curl_transfer.h"
#include "ua/signal/quorix/quorix_log_mask.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr size_t kPendingWarning = 100;
constexpr int kIdleWaitMs = 60000;

int32_t Millis(double seconds) { return static_cast<int32_t>(seconds * 1000); }

// The User-Agent from the client texts, control characters dropped: a device
// id with a line break must not add header lines of its own.
std::string UserAgent(const QuorixClientTexts& texts) {
  std::string agent = "SDK/" + texts[0] + " " + texts[1] + "/" + texts[2] + " UDID/" + texts[3];
  agent.erase(std::remove_if(agent.begin(), agent.end(),
                             [](unsigned char c) { return c < 0x20 || c == 0x7f; }),
              agent.end());
  return agent;
}

double TimeInfo(CURL* easy, CURLINFO info) {
  double seconds = -1;
  if (curl_easy_getinfo(easy, info, &seconds) != CURLE_OK) seconds = -1;
  return seconds;
}

}  // namespace

struct QuorixSignalTransport::Task {
  std::string base_url;
  std::string pinned_address;
  std::string path_and_query;
  std::string full_url;
  std::string body;
  std::string transaction_id;  // Only for sendSyncMessage.
  std::string owner;
  std::string response;
  bool long_poll = false;
  uint64_t generation = 0;  // Long polls: the polling they belong to.
  int64_t dns_cache_ms = 0;
  std::vector<int64_t> connect_timeouts_ms;
  int32_t attempt = 0;
  int64_t timeout_ms = 0;
  uint32_t sequence = 0;
};

QuorixSignalTransport::QuorixSignalTransport(int64_t dns_cache_ms,
                                             std::vector<int64_t> connect_timeouts_ms,
                                             const QuorixClientTexts& client_texts)
    : dns_cache_ms_(dns_cache_ms),
      connect_timeouts_ms_(std::move(connect_timeouts_ms)),
      client_texts_(client_texts) {
  thread_ = std::thread(&QuorixSignalTransport::ThreadMain, this);
}

QuorixSignalTransport::~QuorixSignalTransport() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  waker_.Wake();
  if (thread_.joinable()) thread_.join();
  RTC_LOG(LS_INFO) << "delete quorix transport";
}

void QuorixSignalTransport::setListener(QuorixTransportListener* listener) {
  std::lock_guard<std::mutex> lock(listener_mutex_);
  listener_ = listener;
}

void QuorixSignalTransport::removeListener() {
  std::lock_guard<std::mutex> lock(listener_mutex_);
  listener_ = nullptr;
}

bool QuorixSignalTransport::sendMessage(const std::string& base_url,
                                        const std::string& pinned_address,
                                        const std::string& path_and_query,
                                        const std::string& body, int64_t timeout_ms,
                                        const std::string& owner) {
  std::unique_ptr<Task> task(new Task);
  task->base_url = base_url;
  task->pinned_address = pinned_address;
  task->path_and_query = path_and_query;
  task->body = body;
  task->owner = owner;
  task->timeout_ms = timeout_ms;
  task->connect_timeouts_ms = connect_timeouts_ms_;
  Queue(std::move(task));
  return true;
}

bool QuorixSignalTransport::sendSyncMessage(const std::string& base_url,
                                            const std::string& pinned_address,
                                            const std::string& path_and_query,
                                            const std::string& body,
                                            const std::string& transaction_id,
                                            int64_t timeout_ms) {
  std::unique_ptr<Task> task(new Task);
  task->base_url = base_url;
  task->pinned_address = pinned_address;
  task->path_and_query = path_and_query;
  task->body = body;
  task->transaction_id = transaction_id;
  task->owner = transaction_id;
  task->timeout_ms = timeout_ms;
  task->connect_timeouts_ms = connect_timeouts_ms_;
  Queue(std::move(task));
  return true;
}

bool QuorixSignalTransport::startLongPolling(const std::string& base_url,
                                             const std::string& pinned_address,
                                             const std::string& path_and_query,
                                             int64_t timeout_ms) {
  std::unique_ptr<Task> task(new Task);
  task->base_url = base_url;
  task->pinned_address = pinned_address;
  task->path_and_query = path_and_query;
  task->long_poll = true;
  task->timeout_ms = timeout_ms;
  task->dns_cache_ms = dns_cache_ms_;
  {
    std::lock_guard<std::mutex> listener_lock(listener_mutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    task->generation = ++poll_generation_;
    long_poll_template_ = std::move(task);
  }
  waker_.Wake();
  return true;
}

void QuorixSignalTransport::stopLongPolling() {
  {
    // Under the listener lock: once this returns no poll answer is reported.
    std::lock_guard<std::mutex> listener_lock(listener_mutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    ++poll_generation_;
    long_poll_template_.reset();
  }
  waker_.Wake();
}

void QuorixSignalTransport::cancel(const std::string& owner) {
  if (owner.empty()) return;
  {
    std::lock_guard<std::mutex> listener_lock(listener_mutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_owners_.push_back(owner);
    pending_.remove_if([&](const std::unique_ptr<Task>& task) { return task->owner == owner; });
  }
  waker_.Wake();
}

void QuorixSignalTransport::Queue(std::unique_ptr<Task> task) {
  task->dns_cache_ms = dns_cache_ms_;
  size_t queued;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued = pending_.size();
    pending_.push_back(std::move(task));
  }
  if (queued >= kPendingWarning) {
    RTC_LOG(LS_WARNING) << "pending task too much, curTaskNum=" << queued;
  }
  waker_.Wake();
}

void QuorixSignalTransport::ThreadMain() {
  signal(SIGPIPE, SIG_IGN);
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 5L);
  curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 5L);
  waker_.SetMulti(multi);
  for (;;) {
    CancelStarted(multi);
    const int wait_ms = StartDueTasks(multi);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!running_) break;
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    bool finished_any = false;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      Finish(multi, message);
      finished_any = true;
    }
    // A finished transfer may have made a retry or the next poll due.
    if (finished_any) continue;
    // Sleeps until a descriptor, a libcurl timer, a wake-up or the next long
    // poll's due time; libcurl shortens the wait for its own timers.
    curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr);
  }
  waker_.SetMulti(nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
  }
  for (Started& started : started_) EndTransfer(multi, &started);
  started_.clear();
  curl_multi_cleanup(multi);
}

int QuorixSignalTransport::StartDueTasks(CURLM* multi) {
  std::list<std::unique_ptr<Task>> due;
  std::unique_ptr<Task> poll;
  int wait_ms = kIdleWaitMs;
  // Read before the lock: a test clock wakes this thread under its own lock.
  const int64_t now = rtc::TimeMillis();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    due.swap(pending_);
    if (long_poll_template_) {
      Task& poll_template = *long_poll_template_;
      if (poll_template.sequence == 0 && long_polls_in_flight_ == 0) {
        last_long_poll_answer_ms_ = now;
        long_poll_back_off_ms_ = 0;
        long_poll_not_before_ms_ = 0;
      }
      int64_t due_at;
      if (long_polls_in_flight_ == 0) {
        due_at = long_poll_not_before_ms_;
      } else if (long_polls_in_flight_ < kMaxLongPollsInFlight) {
        due_at = std::max(last_long_poll_answer_ms_ + kSecondLongPollAfterMs,
                          last_long_poll_start_ms_ + kSecondLongPollAfterMs);
      } else {
        due_at = INT64_MAX;
      }
      if (now >= due_at) {
        poll.reset(new Task(poll_template));
        last_long_poll_start_ms_ = now;
        ++long_polls_in_flight_;
        ++poll_template.sequence;
      } else if (due_at != INT64_MAX) {
        wait_ms = static_cast<int>(std::min<int64_t>(due_at - now, kIdleWaitMs));
      }
    }
  }
  if (poll) Start(multi, std::move(poll));
  for (std::unique_ptr<Task>& task : due) Start(multi, std::move(task));
  return std::max(wait_ms, 1);
}

void QuorixSignalTransport::Start(CURLM* multi, std::unique_ptr<Task> task) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return;
  task->response.clear();
  task->full_url = task->base_url + task->path_and_query;
  if (task->long_poll) task->full_url += "&seq=" + std::to_string(task->sequence);
  RTC_LOG(LS_INFO) << "start transport, url:" << MaskQuorixSecrets(task->full_url)
                   << ", msg:" << MaskQuorixSecrets(task->body);

  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
  curl_slist* resolve = nullptr;
  if (!task->pinned_address.empty()) {
    // The entry carries the URL's own port, so that a server on another port
    // than 80 or 443 is pinned too.
    resolve = curl_slist_append(
        nullptr, curl_transfer::PinnedResolveEntry(task->base_url, task->pinned_address).c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
  }
  const std::string user_agent = UserAgent(client_texts_);
  curl_transfer::SetCommonOptions(easy, task->full_url, &task->response);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(easy, CURLOPT_DNS_CACHE_TIMEOUT, static_cast<long>(task->dns_cache_ms / 1000));
  if (!task->body.empty()) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(task->body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, task->body.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  int64_t connect_timeout_ms = task->timeout_ms / 2;
  if (!task->long_poll && task->attempt < static_cast<int32_t>(task->connect_timeouts_ms.size())) {
    connect_timeout_ms = task->connect_timeouts_ms[task->attempt];
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout_ms));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(task->timeout_ms));
  // Keep-alive idle time and probe interval are seconds: a 10 s request
  // time-out probes after 10 s idle, every 5 s.
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, std::max(1L, static_cast<long>(task->timeout_ms / 1000)));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, std::max(1L, static_cast<long>(task->timeout_ms / 2000)));
  curl_easy_setopt(easy, CURLOPT_PRIVATE, task.get());
  started_.push_back(Started{easy, std::move(task), headers, resolve});
  curl_multi_add_handle(multi, easy);
}

void QuorixSignalTransport::Finish(CURLM* multi, CURLMsg* message) {
  if (message->msg != CURLMSG_DONE) {
    RTC_LOG(LS_ERROR) << "Quorix transport error msg type:" << message->msg;
    return;
  }
  auto it = std::find_if(started_.begin(), started_.end(),
                         [&](const Started& s) { return s.easy == message->easy_handle; });
  if (it == started_.end()) return;
  const CURLcode result = message->data.result;
  CURL* easy = it->easy;
  Task& task = *it->task;

  char* ip = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip);
  const std::string resolved_ip = ip ? ip : "null";
  const double dns = TimeInfo(easy, CURLINFO_NAMELOOKUP_TIME);
  const double tcp = TimeInfo(easy, CURLINFO_CONNECT_TIME);
  const double tls = TimeInfo(easy, CURLINFO_APPCONNECT_TIME);
  const double total = TimeInfo(easy, CURLINFO_TOTAL_TIME);
  const std::string times = ", time_stats:{dns:" + std::to_string(Millis(dns)) +
                            "ms, tcp_connect:" + std::to_string(Millis(tcp)) +
                            "ms, ssl_connect:" + std::to_string(Millis(tls)) +
                            "ms, total:" + std::to_string(Millis(total)) + "ms}";
  const std::string request = ", request url:" + MaskQuorixSecrets(task.full_url) +
                              ", msg:" + MaskQuorixSecrets(task.body) +
                              ", resolved ip:" + resolved_ip;
  long status = 0;
  if (result == CURLE_OK) {
    long connects = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    RTC_LOG(LS_INFO) << "receive response:" << MaskQuorixSecrets(task.response)
                     << ", response code:" << status << request << ", new connects:" << connects
                     << times;
  } else {
    long os_errno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
    RTC_LOG(LS_ERROR) << "Quorix Transport Error:" << result << "(" << curl_easy_strerror(result)
                      << ")" << request << ", connect os errno:" << os_errno << times;
  }
  QuorixConnectInfo info;
  info.connectCount = task.attempt + 1;
  info.dnsMs = Millis(dns);
  info.connectMs = Millis(tcp - dns);
  info.sslMs = Millis(tls - tcp);
  info.totalMs = Millis(total);

  std::unique_ptr<Task> finished = std::move(it->task);
  EndTransfer(multi, &*it);
  started_.erase(it);
  Report(*finished, result, status, info);

  if (finished->long_poll) {
    --long_polls_in_flight_;
    const int64_t now = rtc::TimeMillis();
    if (result == CURLE_OK && status < 400) {
      last_long_poll_answer_ms_ = now;
      long_poll_back_off_ms_ = 0;
    } else {
      // A poll that fails (often at once: refused, an error page) is not
      // issued again before a growing pause, instead of ~100 times a second.
      long_poll_back_off_ms_ = long_poll_back_off_ms_ == 0
                                   ? kLongPollBackOffFirstMs
                                   : std::min(long_poll_back_off_ms_ * 2, kLongPollBackOffMaxMs);
    }
    long_poll_not_before_ms_ = now + long_poll_back_off_ms_;
    return;
  }
  if (result != CURLE_OPERATION_TIMEDOUT) return;
  ++finished->attempt;
  if (finished->attempt >= static_cast<int32_t>(finished->connect_timeouts_ms.size())) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // A newer copy of the same request (a retransmission) makes this retry
  // pointless; only the latest copy is retried.
  const bool superseded =
      !finished->owner.empty() &&
      (std::any_of(pending_.begin(), pending_.end(),
                   [&](const std::unique_ptr<Task>& t) { return t->owner == finished->owner; }) ||
       std::any_of(started_.begin(), started_.end(),
                   [&](const Started& s) { return s.task->owner == finished->owner; }));
  if (superseded || !running_) return;
  RTC_LOG(LS_INFO) << "re-connect for transport, url:" << MaskQuorixSecrets(finished->full_url)
                   << ", msg:" << MaskQuorixSecrets(finished->body);
  pending_.push_back(std::move(finished));
}

void QuorixSignalTransport::Report(const Task& task, CURLcode result, long status,
                                   const QuorixConnectInfo& info) {
  std::lock_guard<std::mutex> listener_lock(listener_mutex_);
  if (listener_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    if (task.long_poll && task.generation != poll_generation_) return;
    if (std::find(cancelled_owners_.begin(), cancelled_owners_.end(), task.owner) !=
        cancelled_owners_.end()) {
      return;
    }
  }
  if (result != CURLE_OK) {
    if (result != CURLE_COULDNT_CONNECT && result != CURLE_PARTIAL_FILE &&
        result != CURLE_OPERATION_TIMEDOUT) {
      listener_->onTransportError(kTransportError);
    }
    return;
  }
  if (status >= 400) {
    // An error page (a proxy's 502, a server's 500) is not an answer of the
    // signalling server: it must neither count as a heartbeat nor be parsed.
    RTC_LOG(LS_ERROR) << "Quorix Transport Error: HTTP status " << status
                      << ", request url:" << MaskQuorixSecrets(task.full_url);
    return;
  }
  if (!task.transaction_id.empty()) {
    listener_->onSyncMsgRevice(task.response, task.transaction_id, info);
  } else {
    listener_->onMsgRevice(task.response, task.long_poll);
  }
}

void QuorixSignalTransport::EndTransfer(CURLM* multi, Started* started) {
  curl_multi_remove_handle(multi, started->easy);
  curl_easy_cleanup(started->easy);
  curl_slist_free_all(started->headers);
  curl_slist_free_all(started->resolve);
}

void QuorixSignalTransport::CancelStarted(CURLM* multi) {
  std::vector<std::string> owners;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    owners.swap(cancelled_owners_);
    generation = poll_generation_;
  }
  std::set<std::string> cancelled(owners.begin(), owners.end());
  for (auto it = started_.begin(); it != started_.end();) {
    const Task& task = *it->task;
    const bool stale_poll = task.long_poll && task.generation != generation;
    if (stale_poll || (!task.owner.empty() && cancelled.count(task.owner))) {
      if (task.long_poll) --long_polls_in_flight_;
      EndTransfer(multi, &*it);
      it = started_.erase(it);
    } else {
      ++it;
    }
  }
}
