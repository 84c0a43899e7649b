#ifndef TEST_FAULTS_ROOM_PARTICIPANT_H_
#define TEST_FAULTS_ROOM_PARTICIPANT_H_

#include <sys/types.h>

#include <string>

#include "gtest/gtest.h"
#include "test/engine/engine_test_observer.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"

namespace kiv_test {

// One application's engine over the real core service, joining at a room
// server with its own credentials and logging under its own directory.
// Release (or the destructor) ends the engine and its service.
class RoomParticipant {
 public:
  // The credentials a join sends; tests look for them in the logs.
  static constexpr char kNonce[] = "NONCE-8d3f61c2";
  static constexpr char kToken[] = "TOKEN-5ab27e90";

  RoomParticipant(const RoomServerProcess& room, const std::string& user);
  ~RoomParticipant();
  RoomParticipant(const RoomParticipant&) = delete;
  RoomParticipant& operator=(const RoomParticipant&) = delete;

  // False when the engine could not be created.
  bool ok() const { return engine_ != nullptr; }
  KivRTCEngineImpl* engine() { return engine_; }
  EngineTestObserver& observer() { return observer_; }
  const std::string& log_path() const { return logs_.path(); }
  pid_t service_pid() const { return service_pid_; }

  // JoinChannel at the room server's allocation URL; the call's return.
  int32_t Join();
  // Releases the engine; succeeds when the service process is gone
  // afterwards and left no frame queue or port segment behind.
  ::testing::AssertionResult ReleaseAndCheckServiceGone();

 private:
  const std::string gslb_;
  const std::string user_;
  ScopedTempDir logs_{"kiv_fault_logs_"};
  EngineTestObserver observer_;
  KivRTCEngineImpl* engine_ = nullptr;
  pid_t service_pid_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_FAULTS_ROOM_PARTICIPANT_H_
