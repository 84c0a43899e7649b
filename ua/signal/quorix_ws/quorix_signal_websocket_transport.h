#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_SIGNAL_WEBSOCKET_TRANSPORT_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_SIGNAL_WEBSOCKET_TRANSPORT_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "ua/base/curl_multi_waker.h"
#include "ua/base/listener_slot.h"
#include "ua/signal/quorix_ws/quorix_ws_transport_listener.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread_checker.h"

struct CWSocketContext;
typedef void CURL;

// The one WebSocket connection of a WebSocket signalling session. Its thread
// "SignalWebsocketThread" drives the WebSocket client, sends the queued texts
// once connected, pings every 3 s and reports to its listener: 1000 on
// connection, 1001 after 20 s without a pong or 1 s without a running
// transfer (repeated every second), 1002 when the server closes with 1011.
// Between these duties the thread sleeps until the socket, a queued text or
// uninit wakes it. The listener is called with no lock held and may call back
// into the transport. The transport does not reconnect by itself; its owner
// rebuilds it with uninit and create.
class QuorixSignalWebsocketTransport {
 public:
  static constexpr size_t kMaxTextBytes = 1048576;
  static constexpr size_t kMaxQueuedTexts = 1000;
  static constexpr int64_t kPingIntervalMs = 3000;
  static constexpr int64_t kPongTimeoutMs = 20000;
  static constexpr int64_t kDeadTransferMs = 1000;
  // Pings without a pong that are remembered for the round-trip time.
  static constexpr size_t kMaxPendingPings = 32;

  QuorixSignalWebsocketTransport();
  virtual ~QuorixSignalWebsocketTransport();
  QuorixSignalWebsocketTransport(const QuorixSignalWebsocketTransport&) = delete;
  QuorixSignalWebsocketTransport& operator=(const QuorixSignalWebsocketTransport&) = delete;

  // Starts connecting to `url` ("ws://host/path"), pinned to `address` when
  // not empty. False while a connection exists or when the client cannot be
  // made (no thread is started then).
  virtual bool create(const std::string& url, const std::string& address);
  // Stops the thread, sends close 1000 "Bye" when connected, frees the
  // connection and drops every queued text. Safe to repeat.
  virtual void uninit();
  virtual void setListener(QuorixWsTransportListener* listener);
  // Once this returns, no call reaches the old listener.
  virtual void removeListener();
  // Queues a text: false when it is over kMaxTextBytes or more than
  // kMaxQueuedTexts wait already. Texts wait for the connection.
  virtual bool sendMsg(const std::string& text);
  // Tests only, set before create: called on the transport's thread with
  // each sleep the loop chooses (in ms), in order with the listener's calls.
  void SetWaitObserverForTesting(std::function<void(int64_t)> observer) {
    wait_observer_ = std::move(observer);
  }

 private:
  class SignalProcess;

  void RunLoop();
  // How long the loop may sleep from `now` until its next duty is due: not
  // at all while texts wait on a connection that stands.
  int64_t WaitMs(int64_t now, bool transfer_alive, bool texts_waiting) const;
  bool TextsWaiting();
  void SendQueued();
  // False when no listener is set.
  bool Notify(int32_t event);

  static void OnConnect(void* data, CURL* easy, const char* protocols);
  static void OnText(void* data, CURL* easy, const char* text, size_t length);
  static void OnBinary(void* data, CURL* easy, const void* bytes, size_t length);
  static void OnPing(void* data, CURL* easy, const char* payload, size_t length);
  static void OnPong(void* data, CURL* easy, const char* payload, size_t length);
  static void OnClose(void* data, CURL* easy, int32_t status, const char* reason,
                      size_t length);

  CWSocketContext* context_ = nullptr;
  std::function<void(int64_t)> wait_observer_;
  ListenerSlot<QuorixWsTransportListener> listener_;
  std::atomic<bool> running_{true};
  rtc::Mutex queue_mutex_;
  std::list<std::string> queue_ RTC_GUARDED_BY(queue_mutex_);
  CurlMultiWaker waker_;
  std::unique_ptr<rtc::Thread> thread_;
  std::unique_ptr<SignalProcess> process_;

  // The connection's thread: the transport thread, and the caller of uninit
  // once that thread has stopped.
  rtc::ThreadChecker connection_checker_;
  bool connected_ RTC_GUARDED_BY(connection_checker_) = false;
  int64_t last_ping_ms_ RTC_GUARDED_BY(connection_checker_) = 0;
  int64_t last_pong_ms_ RTC_GUARDED_BY(connection_checker_) = 0;
  int64_t last_alive_ms_ RTC_GUARDED_BY(connection_checker_) = 0;
  int32_t ping_sequence_ RTC_GUARDED_BY(connection_checker_) = 0;
  std::map<int32_t, int64_t> ping_times_ RTC_GUARDED_BY(connection_checker_);
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_SIGNAL_WEBSOCKET_TRANSPORT_H_
