#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_TRANSPORT_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_TRANSPORT_H_

#include <curl/curl.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ua/base/curl_multi_waker.h"
#include "ua/base/listener_slot.h"
#include "ua/signal/quorix/quorix_session_creators.h"
#include "ua/signal/quorix/quorix_transport_listener.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread_checker.h"

// The HTTP transport of the signalling stack: one thread running libcurl's
// multi interface carries requests, push answers and long polls; callers only
// queue and never wait. A body makes a POST, no body a GET, both with the
// JSON content type. Completed transfers go to the listener:
// - an answer with an HTTP status below 400 is a reply (onMsgRevice, or
//   onSyncMsgRevice for requests queued with a transaction id);
// - a failure other than could-not-connect, partial file and time-out is
//   onTransportError(kQuorixTransportError); a time-out is retried with the next connect
//   time-out, a long poll is issued again instead;
// - an HTTP status of 400 or more is no reply at all (an error page of a
//   proxy is no heartbeat) and is only logged.
// Long polling: the template of startLongPolling is issued with "&seq=" 0,
// 1, ...; a new poll follows each answer at once, a second one only after
// 10 s without an answer, never more than three at once; a poll that fails
// is issued again only after a back-off. The thread sleeps until there is
// work (libcurl's own poll, woken by queueing and by a test clock moving).
class QuorixSignalTransport {
 public:
  static constexpr int kMaxLongPollsInFlight = 3;
  static constexpr int64_t kSecondLongPollAfterMs = 10000;
  static constexpr int64_t kLongPollBackOffFirstMs = 500;
  static constexpr int64_t kLongPollBackOffMaxMs = 8000;

  // Starts the thread at once. `connect_timeouts_ms` is the connect time-out
  // of each attempt of a request that times out.
  QuorixSignalTransport(int64_t dns_cache_ms, std::vector<int64_t> connect_timeouts_ms,
                        const QuorixClientTexts& client_texts);
  QuorixSignalTransport(const QuorixSignalTransport&) = delete;
  QuorixSignalTransport& operator=(const QuorixSignalTransport&) = delete;
  // Ends every transfer unreported and returns once the thread has ended.
  virtual ~QuorixSignalTransport();

  // Set or clear the listener; once removeListener returns, no call reaches
  // the old one. The listener is called on the transport's thread with no
  // lock held and may call back into the transport.
  virtual void setListener(QuorixTransportListener* listener);
  virtual void removeListener();

  // Queue one request; always true (a warning is logged from 100 queued on).
  // `owner` names the client transaction the request belongs to, so that
  // cancel can end its copies.
  virtual bool sendMessage(const std::string& base_url, const std::string& pinned_address,
                           const std::string& path_and_query, const std::string& body,
                           int64_t timeout_ms, const std::string& owner = "");
  virtual bool sendSyncMessage(const std::string& base_url, const std::string& pinned_address,
                               const std::string& path_and_query, const std::string& body,
                               const std::string& transaction_id, int64_t timeout_ms);
  // Starts (or restarts, from "&seq=0") long polling.
  virtual bool startLongPolling(const std::string& base_url, const std::string& pinned_address,
                                const std::string& path_and_query, int64_t timeout_ms);
  // Ends long polling: the template goes and polls in flight are cancelled;
  // nothing of them is reported afterwards.
  virtual void stopLongPolling();
  // Ends every queued or running request of `owner`, unreported.
  virtual void cancel(const std::string& owner);

 private:
  struct Task;
  struct Started {
    CURL* easy;
    std::unique_ptr<Task> task;
    curl_slist* headers;
    curl_slist* resolve;
  };

  void Queue(std::unique_ptr<Task> task);
  void ThreadMain();
  // Starts what is due; returns how long the loop may sleep.
  int StartDueTasks(CURLM* multi) RTC_LOCKS_EXCLUDED(mutex_);
  void Start(CURLM* multi, std::unique_ptr<Task> task);
  void Finish(CURLM* multi, CURLMsg* message) RTC_LOCKS_EXCLUDED(mutex_);
  void Report(const Task& task, CURLcode result, long status, const QuorixConnectInfo& info)
      RTC_LOCKS_EXCLUDED(mutex_);
  // False for a poll of an ended polling and for a cancelled request.
  bool StillWanted(const Task& task) RTC_LOCKS_EXCLUDED(mutex_);
  void EndTransfer(CURLM* multi, Started* started);
  void CancelStarted(CURLM* multi) RTC_LOCKS_EXCLUDED(mutex_);

  const int64_t dns_cache_ms_;
  const std::vector<int64_t> connect_timeouts_ms_;
  const QuorixClientTexts client_texts_;

  ListenerSlot<QuorixTransportListener> listener_;

  rtc::Mutex mutex_;
  bool running_ RTC_GUARDED_BY(mutex_) = true;
  std::list<std::unique_ptr<Task>> pending_ RTC_GUARDED_BY(mutex_);
  std::unique_ptr<Task> long_poll_template_ RTC_GUARDED_BY(mutex_);
  uint64_t poll_generation_ RTC_GUARDED_BY(mutex_) = 0;
  std::vector<std::string> cancelled_owners_ RTC_GUARDED_BY(mutex_);

  rtc::ThreadChecker thread_checker_;  // The transport's thread.
  std::list<Started> started_ RTC_GUARDED_BY(thread_checker_);
  int long_polls_in_flight_ RTC_GUARDED_BY(thread_checker_) = 0;
  int64_t last_long_poll_answer_ms_ RTC_GUARDED_BY(thread_checker_) = 0;
  int64_t last_long_poll_start_ms_ RTC_GUARDED_BY(thread_checker_) = 0;
  int64_t long_poll_back_off_ms_ RTC_GUARDED_BY(thread_checker_) = 0;
  int64_t long_poll_not_before_ms_ RTC_GUARDED_BY(thread_checker_) = 0;

  // Wakes the loop for queued work, the end, and moves of a test clock (so
  // that time-based decisions, the second long poll after 10 s, follow it).
  CurlMultiWaker waker_;
  std::thread thread_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_TRANSPORT_H_
