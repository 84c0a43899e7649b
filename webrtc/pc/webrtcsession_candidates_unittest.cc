/*
 * Drives a session's candidate and ICE state handling from both ends and checks what comes out.
 * Input arrives either through the session's public calls or as signals fired on the controller
 * and its scripted ICE transports. Results are read from the recording observer, the session's
 * descriptions, the candidates each transport was given and the captured log. Several tests need a
 * set order of descriptions, because the remote offer and then the local answer decide whether a
 * candidate is refused, stored or used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"

namespace webrtc {
namespace {

using IceState = PeerConnectionInterface::IceConnectionState;

// The session, controller, threads and observer used by the tests come from SessionHarness.
// GoogleTest builds a new fixture object for each test, so nothing recorded by the observer
// carries over from one test to the next.
class WebRtcSessionCandidatesTest : public ::testing::Test,
                                    public SessionHarness {
 protected:
  // A failed ASSERT inside a helper returns only from that helper, so the calling test carries on
  // after it. The same holds for Negotiate.
  void MakeReady() {
    Make();
    ASSERT_TRUE(kiv_test::RunPosted());
  }
  // Both descriptions of audio and video applied, this side answering.
  void Negotiate() {
    // Negotiate starts with MakeReady, so a test calls one or the other first. The offer has to be
    // applied before the answer that responds to it.
    MakeReady();
    ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), Video()})));
    ASSERT_TRUE(SetLocal(Local("answer", {Audio(), Video()})));
  }
  // The remote candidates the ICE transport of |name| was given.
  cricket::Candidates RemoteCandidatesOf(const std::string& name) {
    // Component 1 is the RTP component, the number the session uses when it creates a channel's
    // first transport.
    cricket::ScriptedIceTransport* ice = controller_->ice(name, 1);
    // The list is read on the network thread, where the transport does its work. Invoke blocks
    // until the lambda has returned its copy, so the test thread never reads the list while it is
    // changing.
    return threads_.network->Invoke<cricket::Candidates>(
        RTC_FROM_HERE, [ice] { return ice->remote_candidates(); });
  }
};

// Each case must fail in ProcessIceMessage for its own reason, and the log text tells the reasons
// apart, since the return value is false for all of them.
TEST_F(WebRtcSessionCandidatesTest, RefusedCandidates) {
  struct Case {
    const char* name;
    bool remote_description;
    bool null_candidate;
    int mline_index;
    const char* log;
  };
  // The offer has two sections, so indexes 0 and 1 exist and 2 is the first one past the end.
  // Index -1 is widened to 64 bits and read as unsigned, which is why the log shows
  // 18446744073709551615, or 2^64 - 1.
  const Case cases[] = {
      {"no remote description", false, false, 0,
       "ProcessIceMessage: ICE candidates can't be added without any remote "
       "session description."},
      {"no candidate", true, true, 0, "ProcessIceMessage: Candidate is NULL."},
      {"index past the end", true, false, 2,
       "ReadyToUseRemoteCandidate: Invalid candidate media index 2"},
      {"negative index", true, false, -1,
       "ReadyToUseRemoteCandidate: Invalid candidate media index "
       "18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeReady();
    if (c.remote_description)
      ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), Video()})));
    // The sink is created after the offer is applied, so the text it is searched for comes from
    // ProcessIceMessage.
    kiv_test::CapturingLogSink log;
    JsepIceCandidate candidate("audio", c.mline_index,
                               MakeTestCandidate("audio", 5000));
    // In the null case the candidate object is still built but not passed. The remote description
    // is present there, so the earlier check for it can't be what fails.
    EXPECT_FALSE(session->ProcessIceMessage(c.null_candidate ? nullptr
                                                             : &candidate));
    EXPECT_TRUE(log.Contains(c.log));
  }
}

// A candidate that arrives before the transport is ready waits in the
// remote description and is used by the next local description.
TEST_F(WebRtcSessionCandidatesTest, EarlyCandidateWaitsForTheLocalDescription) {
  MakeReady();
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio()})));
  kiv_test::CapturingLogSink log;
  JsepIceCandidate candidate("audio", 0, MakeTestCandidate("audio", 5000));
  // True here means stored. The checks that follow show both halves: the description holds one
  // candidate while the transport has none, and the state is still New because UseCandidate has
  // not run.
  EXPECT_TRUE(session->ProcessIceMessage(&candidate));
  EXPECT_TRUE(log.Contains("ProcessIceMessage: Not ready to use candidate."));
  EXPECT_EQ(1u, session->remote_description()->CandidatesOf(0)->count());
  EXPECT_TRUE(RemoteCandidatesOf("audio").empty());
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionNew,
            session->ice_connection_state());

  // Applying the answer makes the transport ready, and the stored candidate is used without a
  // second ProcessIceMessage. Using it from New is what moves the state to Checking, the only
  // state the observer records.
  ASSERT_TRUE(SetLocal(Local("answer", {Audio()})));
  ASSERT_EQ(1u, RemoteCandidatesOf("audio").size());
  EXPECT_EQ(5000, RemoteCandidatesOf("audio")[0].address().port());
  EXPECT_EQ(std::vector<IceState>{PeerConnectionInterface::kIceConnectionChecking},
            ice_observer.ice_states);
}

// What the observer hears for a run of aggregate states, starting new.
TEST_F(WebRtcSessionCandidatesTest, IceStateTable) {
  using cricket::kIceConnectionCompleted;
  using cricket::kIceConnectionConnected;
  using cricket::kIceConnectionConnecting;
  using cricket::kIceConnectionFailed;
  const IceState kConnected = PeerConnectionInterface::kIceConnectionConnected;
  const IceState kCompleted = PeerConnectionInterface::kIceConnectionCompleted;
  const IceState kFailed = PeerConnectionInterface::kIceConnectionFailed;
  const IceState kDisconnected =
      PeerConnectionInterface::kIceConnectionDisconnected;
  struct Case {
    const char* name;
    std::vector<cricket::IceConnectionState> aggregate;
    std::vector<IceState> reported;
  };
  // Rows list the aggregate states fired and the exact states reported. In "completed then lost",
  // Completed from New gives Connected and Completed, and the following Connecting gives
  // Disconnected. Connecting while New gives an empty list, because there was no writability to
  // lose.
  const std::vector<Case> cases = {
      {"connecting while new", {kIceConnectionConnecting}, {}},
      {"connected", {kIceConnectionConnected}, {kConnected}},
      {"repeated connected",
       {kIceConnectionConnected, kIceConnectionConnected},
       {kConnected}},
      {"completed passes connected",
       {kIceConnectionCompleted},
       {kConnected, kCompleted}},
      {"connected then completed",
       {kIceConnectionConnected, kIceConnectionCompleted},
       {kConnected, kCompleted}},
      {"writability lost",
       {kIceConnectionConnected, kIceConnectionConnecting},
       {kConnected, kDisconnected}},
      {"completed then lost",
       {kIceConnectionCompleted, kIceConnectionConnecting},
       {kConnected, kCompleted, kDisconnected}},
      {"failed", {kIceConnectionFailed}, {kFailed}},
      {"failed then connected",
       {kIceConnectionFailed, kIceConnectionConnected},
       {kFailed, kConnected}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The observer outlives each case, so its record is cleared before the next session is made;
    // otherwise states from the previous row would be compared too.
    ice_observer.ice_states.clear();
    MakeReady();
    for (cricket::IceConnectionState state : c.aggregate)
      controller_->SignalConnectionState(state);
    EXPECT_EQ(c.reported, ice_observer.ice_states);
  }
}

// Connected followed by Connecting leaves the session Disconnected, one of the two states from
// which UseCandidate goes back to Checking. The record is cleared after those steps, so the
// expected list holds just the effect of the candidate.
TEST_F(WebRtcSessionCandidatesTest, NewCandidateAfterDisconnectChecksAgain) {
  Negotiate();
  controller_->SignalConnectionState(cricket::kIceConnectionConnected);
  controller_->SignalConnectionState(cricket::kIceConnectionConnecting);
  ice_observer.ice_states.clear();
  JsepIceCandidate candidate("video", 1, MakeTestCandidate("video", 5002));
  EXPECT_TRUE(session->ProcessIceMessage(&candidate));
  EXPECT_EQ(std::vector<IceState>{PeerConnectionInterface::kIceConnectionChecking},
            ice_observer.ice_states);
  // The state alone would not show that the candidate went to the right place, so the video
  // transport is asked for it too.
  EXPECT_EQ(1u, RemoteCandidatesOf("video").size());
}

TEST_F(WebRtcSessionCandidatesTest, ReceivingAndGatheringChanges) {
  MakeReady();
  // Of the four signals two are repeats: the first equals the starting value and the third equals
  // the second. That leaves false and true for the observer.
  controller_->SignalReceiving(true);  // the starting value
  controller_->SignalReceiving(false);
  controller_->SignalReceiving(false);
  controller_->SignalReceiving(true);
  EXPECT_EQ((std::vector<bool>{false, true}), ice_observer.receiving);

  // New is fired as well to show that it is not forwarded; the observer records two states for
  // three signals.
  controller_->SignalGatheringState(cricket::kIceGatheringNew);
  controller_->SignalGatheringState(cricket::kIceGatheringGathering);
  controller_->SignalGatheringState(cricket::kIceGatheringComplete);
  EXPECT_EQ((std::vector<PeerConnectionInterface::IceGatheringState>{
                PeerConnectionInterface::kIceGatheringGathering,
                PeerConnectionInterface::kIceGatheringComplete}),
            ice_observer.gathering_states);
}

// Gathered candidates travel from the ICE transport on the network thread
// through the controller to the observer and the local description.
TEST_F(WebRtcSessionCandidatesTest, GatheredCandidatesNeedTheirContent) {
  MakeReady();
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), Video()})));
  // Fires the signal on the network thread, as a real transport would, and then runs posted work
  // so the candidate reaches the session before the caller checks anything. The ASSERT returns
  // from the lambda only, not from the test.
  auto gather = [this](const std::string& name, int port) {
    cricket::ScriptedIceTransport* ice = controller_->ice(name, 1);
    threads_.network->Invoke<void>(RTC_FROM_HERE, [ice, name, port] {
      ice->SignalCandidateGathered(ice, MakeTestCandidate(name, port));
    });
    ASSERT_TRUE(kiv_test::RunPosted());
  };
  // Before any local description: nowhere to put them.
  kiv_test::CapturingLogSink log;
  // With no local description the session can't find an m-line index for "video", so the candidate
  // is dropped, not queued.
  gather("video", 6000);
  EXPECT_TRUE(log.Contains(
      "OnTransportControllerCandidatesGathered: content name video not "
      "found"));
  EXPECT_TRUE(ice_observer.candidates.empty());

  ASSERT_TRUE(SetLocal(Local("answer", {Audio(), Video()})));
  gather("video", 6001);
  // One candidate, with port 6001, shows that the earlier one on port 6000 was not delivered late.
  // Its index is 1 because video is the second content, and only that section of the local
  // description grows.
  ASSERT_EQ(1u, ice_observer.candidates.size());
  EXPECT_EQ("video", ice_observer.candidates[0]->sdp_mid());
  EXPECT_EQ(1, ice_observer.candidates[0]->sdp_mline_index());
  EXPECT_EQ(6001, ice_observer.candidates[0]->candidate().address().port());
  EXPECT_EQ(1u, session->local_description()->CandidatesOf(1)->count());
  EXPECT_EQ(0u, session->local_description()->CandidatesOf(0)->count());
}

TEST_F(WebRtcSessionCandidatesTest, RemovedLocalCandidates) {
  Negotiate();
  const cricket::Candidate gathered = MakeTestCandidate("audio", 6000);
  controller_->SignalCandidatesGathered("audio", {gathered});
  ASSERT_EQ(1u, session->local_description()->CandidatesOf(0)->count());

  kiv_test::CapturingLogSink log;
  cricket::Candidate nameless = MakeTestCandidate("", 6000);
  // The good candidate comes first in the list on purpose. Since it is still in the description
  // afterwards, names must be checked for the whole batch before anything is removed.
  controller_->SignalCandidatesRemoved({gathered, nameless});
  EXPECT_TRUE(log.Contains("OnTransportControllerCandidatesRemoved: empty "
                           "content name in candidate Cand["));
  EXPECT_EQ(1u, session->local_description()->CandidatesOf(0)->count());
  EXPECT_TRUE(ice_observer.removed.empty());

  controller_->SignalCandidatesRemoved({gathered});
  EXPECT_EQ(0u, session->local_description()->CandidatesOf(0)->count());
  ASSERT_EQ(1u, ice_observer.removed.size());
  // The observer records one list per call, so the first index picks the call and the second the
  // candidate in it.
  EXPECT_EQ(6000, ice_observer.removed[0][0].address().port());
}

TEST_F(WebRtcSessionCandidatesTest, RemovingRemoteCandidates) {
  MakeReady();
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(session->RemoveRemoteIceCandidates(
      {MakeTestCandidate("audio", 5000)}));
  EXPECT_TRUE(log.Contains("RemoveRemoteIceCandidates: ICE candidates can't "
                           "be removed without any remote session "
                           "description."));

  Negotiate();
  EXPECT_FALSE(session->RemoveRemoteIceCandidates({}));
  EXPECT_TRUE(log.Contains("RemoveRemoteIceCandidates: candidates are empty."));

  const cricket::Candidate a = MakeTestCandidate("audio", 5000);
  const cricket::Candidate b = MakeTestCandidate("video", 5001);
  // Same transport as the first candidate but a port that was never added, so the description
  // can't match it.
  const cricket::Candidate unknown = MakeTestCandidate("audio", 5009);
  JsepIceCandidate ja("audio", 0, a);
  JsepIceCandidate jb("video", 1, b);
  ASSERT_TRUE(session->ProcessIceMessage(&ja));
  ASSERT_TRUE(session->ProcessIceMessage(&jb));
  ASSERT_EQ(1u, RemoteCandidatesOf("audio").size());
  // Two of the three are found, yet the call succeeds. The mismatch shows up only in the log, as
  // "Requested 3 but only 2".
  EXPECT_TRUE(session->RemoveRemoteIceCandidates({a, b, unknown}));
  EXPECT_TRUE(log.Contains("RemoveRemoteIceCandidates: Failed to remove "
                           "candidates. Requested 3 but only 2 are removed."));
  EXPECT_EQ(0u, session->remote_description()->CandidatesOf(0)->count());
  EXPECT_EQ(0u, session->remote_description()->CandidatesOf(1)->count());
  cricket::ScriptedIceTransport* ice = controller_->ice("audio", 1);
  // The controller gets the full list, including the candidate the description did not know. The
  // audio transport therefore sees two removals, ports 5000 and 5009, while 5001 belongs to video.
  EXPECT_EQ(2u, threads_.network->Invoke<size_t>(RTC_FROM_HERE, [ice] {
              return ice->removed_candidates().size();
            }));
}

// The session forwards the error object without reading it, so the values only need to be distinct
// enough to show that each field arrives.
TEST_F(WebRtcSessionCandidatesTest, RtcErrorReachesTheObserverUnchanged) {
  MakeReady();
  cricket::ZephrinRtcError error;
  error.rtc_type = 2;
  error.error_code = 486;
  error.error_message = "Allocation Quota Reached";
  controller_->SignalZephrinRtcError(error);
  ASSERT_EQ(1u, ice_observer.rtc_errors.size());
  EXPECT_EQ(2, ice_observer.rtc_errors[0].rtc_type);
  EXPECT_EQ(486, ice_observer.rtc_errors[0].error_code);
  EXPECT_EQ("Allocation Quota Reached",
            ice_observer.rtc_errors[0].error_message);
}

}  // namespace
}  // namespace webrtc
