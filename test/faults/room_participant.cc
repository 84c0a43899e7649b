/*
 * Drives one engine from creation through join to release, then checks that the service process it
 * used has ended without leftovers. The service's pid is copied at creation because those checks
 * run after the engine has been given up.
 */
#include "test/faults/room_participant.h"

#include "test/support/free_port.h"
#include "test/support/proc_stat.h"
#include "test/support/process_gone.h"
#include "test/support/service_leftovers.h"
#include "test/support/test_ownership.h"

namespace kiv_test {

// Before C++17, static constexpr arrays used through a pointer, as Join does, need these
// definitions to link.
constexpr char RoomParticipant::kNonce[];
constexpr char RoomParticipant::kToken[];

RoomParticipant::RoomParticipant(const RoomServerProcess& room, const std::string& user)
    : gslb_(room.base_url()), user_(user) {
  // The service steps on by 10 when another process took the port meanwhile.
  const int32_t port = FreeLoopbackPort();
  engine_ = static_cast<KivRTCEngineImpl*>(CreateKivRTCEngineInstance(
      &observer_, port, port, logs_.path().c_str(), KIV_SERVICE_DIR, false));
  if (engine_ != nullptr) {
    service_pid_ = engine_->service_pid();
    NoteService(service_pid_, StartTimeOf(service_pid_));
  }
}

RoomParticipant::~RoomParticipant() {
  // Null after ReleaseAndCheckServiceGone, so the engine is not released twice.
  if (engine_ != nullptr) engine_->Release();
}

// Needs ok() to be true, since engine_ is used unchecked.
int32_t RoomParticipant::Join() {
  // This array ends with the call; the strings it points to are members and last longer.
  const char* gslb[] = {gslb_.c_str()};
  KivRTCAuthInfo auth = {};
  auth.channel_id = "fault-room";
  auth.user_id = user_.c_str();
  auth.user_name = user_.c_str();
  auth.app_id = "fault-app";
  auth.nonce = kNonce;
  auth.token = kToken;
  auth.gslb_servers = gslb;
  auth.gslb_server_count = 1;
  auth.timestamp = 1700000000;
  return engine_->JoinChannel(auth, KivRTCJoinConfig{});
}

::testing::AssertionResult RoomParticipant::ReleaseAndCheckServiceGone() {
  if (engine_ == nullptr) return ::testing::AssertionFailure() << "no engine";
  engine_->Release();
  engine_ = nullptr;
  if (!ProcessGone(service_pid_, 5000)) {
    return ::testing::AssertionFailure() << "service " << service_pid_ << " still there: "
                                         << ProcStatLine("/proc/" + std::to_string(service_pid_) + "/stat");
  }
  // Looked up only after the process has gone, as a service still shutting down could yet hold its
  // resources.
  const std::vector<std::string> left = LeftoversOf(service_pid_);
  if (!left.empty()) {
    return ::testing::AssertionFailure() << "service " << service_pid_ << " left "
                                         << ::testing::PrintToString(left);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kiv_test
