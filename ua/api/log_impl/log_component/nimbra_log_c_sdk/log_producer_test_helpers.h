#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_TEST_HELPERS_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_TEST_HELPERS_H_

// What the log-producer client's tests share: a simulated clock, a
// recorder of send callbacks, a capture of the console lines on stdout and
// a configuration aimed at the stand-in.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "test/support/log_service_standin.h"
#include "test/support/recorded_lines.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_clock.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_define.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_config.h"

namespace log_test {

constexpr char kKeyId[] = "LTAI-test-id";
constexpr char kSecret[] = "s3cr3t/key+value";
constexpr char kToken[] = "sts-token-0001";

// Simulated wall time: a sleep moves it on at once, after a twentieth of
// the time in real time, so the threads that poll stay in step.
class FakeLogClock {
 public:
  explicit FakeLogClock(int64_t start_ms = 1700000000000) {
    now_.store(start_ms);
    max_sleep_.store(0);
    log_producer_set_clock(&kClock);
  }
  ~FakeLogClock() { log_producer_set_clock(nullptr); }
  static int64_t Now() { return now_.load(); }
  static void Advance(int64_t ms) { now_.fetch_add(ms); }
  static int64_t MaxSleep() { return max_sleep_.load(); }

 private:
  static void Sleep(int64_t ms) {
    int64_t seen = max_sleep_.load();
    while (ms > seen && !max_sleep_.compare_exchange_weak(seen, ms)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(ms * 50));
    now_.fetch_add(ms);
  }
  static inline std::atomic<int64_t> now_{0};
  static inline std::atomic<int64_t> max_sleep_{0};
  static constexpr log_producer_clock kClock = {Now, Sleep};
};

struct SendRecord {
  std::string store;
  log_producer_result result;
  size_t raw_length;
  size_t packed_length;
  std::string log_headers;
  std::string text;
  bool has_headers;
  bool has_bytes;
  int64_t time_ms;
};

// The callbacks of one producer, in order; pass `this` as user data.
class SendRecorder : public kiv_test::Recorded<SendRecord> {
 public:
  static void Callback(const char* store, log_producer_result result,
                       size_t raw, size_t packed, const char* headers,
                       const char* text, const unsigned char* bytes,
                       void* user) {
    auto* self = static_cast<SendRecorder*>(user);
    self->Add({store, result, raw, packed, headers ? headers : "", text ? text : "",
               headers != nullptr, bytes != nullptr,
               log_producer_now_ms()});
  }
  size_t CountResult(log_producer_result result) const {
    return CountIf([&](const SendRecord& r) { return r.result == result; });
  }
  bool WaitForResult(log_producer_result result, size_t count = 1,
                     int timeout_ms = 20000) const {
    return WaitForCountIf(
        [&](const SendRecord& r) { return r.result == result; }, count,
        std::chrono::milliseconds(timeout_ms));
  }
};

// Everything written to stdout (fd 1) while it lives.
class StdoutCapture {
 public:
  StdoutCapture() : path_("/tmp/kiv_stdout_XXXXXX") {
    fflush(stdout);
    int fd = mkstemp(&path_[0]);
    saved_ = dup(1);
    dup2(fd, 1);
    close(fd);
  }
  ~StdoutCapture() {
    Stop();
    unlink(path_.c_str());
  }
  std::string Stop() {
    if (saved_ >= 0) {
      fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
      saved_ = -1;
      std::ifstream in(path_);
      std::stringstream text;
      text << in.rdbuf();
      text_ = text.str();
    }
    return text_;
  }

 private:
  std::string path_;
  int saved_ = -1;
  std::string text_;
};

// A configuration for the stand-in with the given store and credentials.
inline log_producer_config* StandinConfig(const kiv_test::LogServiceStandin& s,
                                          const std::string& store = "events",
                                          const char* token = nullptr) {
  log_producer_config* config = new_log_producer_config();
  log_producer_config_set_endpoint(config, ("http://" + s.endpoint()).c_str());
  log_producer_config_set_project(config, "proj");
  log_producer_config_set_logstore(config, store.c_str());
  log_producer_config_set_access_id(config, kKeyId);
  log_producer_config_set_access_key(config, kSecret);
  if (token) log_producer_config_reset_security_token(config, nullptr, nullptr, token);
  return config;
}

}  // namespace log_test

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_PRODUCER_TEST_HELPERS_H_
