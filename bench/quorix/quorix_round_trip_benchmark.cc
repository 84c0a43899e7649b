// Request/answer round trips of a joined HTTP signalling session against the
// loopback room server: a role update (answered directly) and a channel
// message (acknowledged, then answered through the long poll).

#include <benchmark/benchmark.h>

#include <memory>

#include "test/support/room_server_process.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "ua/signal/quorix/quorix_signal_session_impl.h"

namespace {

// Measures the time from a session call to the listener callback that reports its result. The
// constructor starts the server and takes the session through authentication and join, which keeps
// that setup out of the timed loop in RoundTrip.
struct JoinedSession {
  JoinedSession() : room({"--hold", "5"}) {
    session.reset(new QuorixSignalSessionImpl(&recorder, QuorixSignalConfig(true),
                                              {"1.0", "Linux", "6.1", "bench"}));
    AuthInfo auth;
    auth.channel = "bench-room";
    auth.user_id = "bench";
    auth.appid = "app";
    auth.token = "token";
    auth.session = "bench-session";
    auth.gslb = {room.base_url()};
    session->gslbAuth(auth, "gslb");
    recorder.WaitFor("onGslbResult");
    session->join(QuorixJoinConfig(), "join");
    // The && matters: the first result is read only once WaitFor has confirmed that one was
    // recorded.
    joined = recorder.WaitFor("onJoinResult") && recorder.Named("onJoinResult")[0].code == 0;
  }
  // The session holds a pointer to the recorder, so it goes first, while recorder and server still
  // exist.
  ~JoinedSession() { session.reset(); }

  kiv_test::RoomServerProcess room;
  QuorixSessionListenerRecorder recorder;
  std::unique_ptr<QuorixSignalSessionImpl> session;
  bool joined = false;
};

template <typename Operation>
void RoundTrip(benchmark::State& state, const char* result, Operation operation) {
  JoinedSession joined;
  if (!joined.joined) {
    state.SkipWithError("no join at the room server");
    return;
  }
  size_t answers = 0;
  for (auto _ : state) {
    operation(*joined.session);
    // The recorder keeps earlier results, so the wait is for a running total: one on the first
    // pass, two on the second.
    if (!joined.recorder.WaitFor(result, ++answers)) {
      state.SkipWithError("no answer");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RoleUpdateRoundTrip(benchmark::State& state) {
  RoundTrip(state, "onUpdateRoleResult",
            [](QuorixSignalSession& s) { s.updaterole(1, "role"); });
}
// Wall time, because a round trip is mostly waiting, which CPU time would not show.
BENCHMARK(BM_RoleUpdateRoundTrip)->UseRealTime();

void BM_ChannelMessageThroughLongPoll(benchmark::State& state) {
  RoundTrip(state, "onUplinkChannelMessageResult",
            [](QuorixSignalSession& s) { s.uplinkChannelMessage("text/plain", "ping", "msg"); });
}
BENCHMARK(BM_ChannelMessageThroughLongPoll)->UseRealTime();

}  // namespace
