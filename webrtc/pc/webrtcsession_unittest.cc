/*
 * Checks how a WebRtcSession applies offers and answers: which state each leads to, why one is
 * refused, where it is stored, and which errors stick. The harness builds descriptions from small
 * content records, and a test alters a valid record to bring out one effect. Most tests start with
 * MakeReady, which makes a new session and delivers its posted certificate, and table tests repeat
 * it for each case so that nothing carries over in the session. Refusals are compared by their
 * full error text, so a change of wording in the session shows up here.
 */
#include "webrtc/pc/webrtcsession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"

namespace webrtc {
namespace {

using State = WebRtcSession::State;

// Every state the session signals, in order.
struct StateListener : public sigslot::has_slots<> {
  // The order of arrival is kept and repeats are not merged, so a state signalled twice would be
  // seen.
  void On(WebRtcSession*, State state) { states.push_back(state); }
  std::vector<State> states;
};

class WebRtcSessionTest : public ::testing::Test, public SessionHarness {
 protected:
  // Delivers the certificate the description factory posts.
  void MakeReady() {
    // May be called again within one test: it replaces the harness's session, and the new one
    // begins in STATE_INIT with no descriptions. The harness's config_ and options_ keep their
    // values.
    Make();
    ASSERT_TRUE(kiv_test::RunPosted());
  }
};

TEST_F(WebRtcSessionTest, FreshSessionIsInitialAndNew) {
  MakeReady();
  EXPECT_EQ(WebRtcSession::STATE_INIT, session->state());
  EXPECT_EQ(WebRtcSession::ERROR_NONE, session->error());
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionNew,
            session->ice_connection_state());
  const std::string& id = session->id();
  ASSERT_FALSE(id.empty());
  // The largest signed 64-bit number, 9223372036854775807, has 19 digits.
  EXPECT_LE(id.size(), 19u);
  EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789"));
  // Fits a signed 64-bit number.
  errno = 0;
  // On overflow strtoll reports ERANGE through errno but does not reset it on success, so errno is
  // cleared just before.
  std::strtoll(id.c_str(), nullptr, 10);
  EXPECT_EQ(0, errno);
}

// Every (state, description) pair: the state it leads to, or a refusal
// with the state's name.
TEST_F(WebRtcSessionTest, TransitionTable) {
  // The values index kTypes, kLocal and the columns of kExpected, so all four must keep the same
  // order. For example kRemotePrAnswer is 4, which gives "pranswer", false for local, and the
  // fifth column.
  enum Event { kLocalOffer, kRemoteOffer, kLocalPrAnswer, kLocalAnswer,
               kRemotePrAnswer, kRemoteAnswer };
  const char* const kTypes[] = {"offer", "offer", "pranswer", "answer",
                                "pranswer", "answer"};
  const bool kLocal[] = {true, false, true, true, false, false};
  // How to reach each start state, as events from STATE_INIT.
  const std::vector<std::vector<Event>> kPaths = {
      {},                               // STATE_INIT
      {kLocalOffer},                    // STATE_SENTOFFER
      {kRemoteOffer},                   // STATE_RECEIVEDOFFER
      {kRemoteOffer, kLocalPrAnswer},   // STATE_SENTPRANSWER
      {kLocalOffer, kRemotePrAnswer},   // STATE_RECEIVEDPRANSWER
      {kLocalOffer, kRemoteAnswer},     // STATE_INPROGRESS
      {},                               // STATE_CLOSED (then Close)
  };
  // No state has this value, so it cannot be mistaken for an expected state. The other entries are
  // the numeric values of State.
  const int R = -1;  // refused
  // Rows: start state; columns: the six events in Event order.
  const int kExpected[7][6] = {
      {1, 2, R, R, R, R},  // INIT
      {1, R, R, R, 4, 5},  // SENTOFFER
      {R, 2, 3, 5, R, R},  // RECEIVEDOFFER
      {R, R, 3, 5, R, R},  // SENTPRANSWER
      {R, R, R, R, 4, 5},  // RECEIVEDPRANSWER
      {1, 2, R, R, R, R},  // INPROGRESS
      {R, R, R, R, R, R},  // CLOSED
  };
  // Uses one audio content throughout, so offers and answers have matching lines and a refusal can
  // come only from the state.
  auto apply = [this, &kTypes, &kLocal](Event event, std::string* error) {
    return kLocal[event]
               ? SetLocal(Local(kTypes[event], {Audio()}), error)
               : SetRemote(Remote(kTypes[event], {Audio()}), error);
  };
  // Walks all 42 cells. For start 1 and event 4, the path sends a local offer, the remote pranswer
  // is then applied, and the cell asks for state 4, STATE_RECEIVEDPRANSWER.
  for (int start = 0; start < 7; ++start) {
    for (int event = 0; event < 6; ++event) {
      SCOPED_TRACE("start " + std::to_string(start) + " event " +
                   std::to_string(event));
      // A new session for each cell, since the event under test changes the state that the next
      // cell would start from.
      MakeReady();
      for (Event step : kPaths[start]) {
        std::string error;
        ASSERT_TRUE(apply(step, &error)) << error;
      }
      // The closed state is reached by no description, so its path is empty and the session is
      // closed straight from STATE_INIT.
      if (start == WebRtcSession::STATE_CLOSED)
        session->Close();
      // Guards the table itself: if a path ended elsewhere, the result would be credited to the
      // wrong row. It also ties the row numbers to the values of State.
      ASSERT_EQ(start, session->state());
      std::string error;
      const bool ok = apply(static_cast<Event>(event), &error);
      if (kExpected[start][event] == R) {
        EXPECT_FALSE(ok);
        // Start 0 with event 3, for instance, gives "Failed to set local answer sdp: Called in
        // wrong state: STATE_INIT".
        EXPECT_EQ(std::string("Failed to set ") +
                      (kLocal[event] ? "local" : "remote") + " " +
                      kTypes[event] + " sdp: Called in wrong state: " +
                      WebRtcSession::GetStateString(static_cast<State>(start)),
                  error);
        // A refusal leaves the session where it was, so the caller can go on with a fitting
        // description.
        EXPECT_EQ(start, session->state());
      } else {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(kExpected[start][event], session->state());
      }
    }
  }
}

TEST_F(WebRtcSessionTest, StateNamesAndUnknownTypeCountsAsOffer) {
  EXPECT_EQ("STATE_RECEIVEDPRANSWER",
            WebRtcSession::GetStateString(WebRtcSession::STATE_RECEIVEDPRANSWER));
  // STATE_CLOSED is 6, so 7 is the first value beyond the table. Such values give an empty name
  // and not a failure.
  EXPECT_EQ("", WebRtcSession::GetStateString(static_cast<State>(7)));
  EXPECT_EQ("ERROR_TRANSPORT",
            WebRtcSession::GetErrorString(WebRtcSession::ERROR_TRANSPORT));
  EXPECT_EQ("", WebRtcSession::GetErrorString(
                    static_cast<WebRtcSession::Error>(3)));

  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));
  std::string error;
  // An unknown type is an offer, refused by a remote side that is waiting
  // for an answer; the error carries the description's own type.
  EXPECT_FALSE(SetRemote(Remote("rollback", {Audio()}), &error));
  EXPECT_EQ(
      "Failed to set remote rollback sdp: Called in wrong state: "
      "STATE_SENTOFFER",
      error);
}

TEST_F(WebRtcSessionTest, StateChangesAreSignalledOnce) {
  StateListener listener;
  MakeReady();
  session->SignalStateChanged.connect(&listener, &StateListener::On);
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));
  // A repeated local offer is accepted in STATE_SENTOFFER but leads back to the same state, and so
  // sends no signal.
  ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));  // no change
  ASSERT_TRUE(SetRemote(Remote("answer", {Audio()})));
  session->Close();
  // Closing again is harmless and silent. The six steps after connecting, with one repeat and one
  // second close, leave three entries.
  session->Close();
  EXPECT_EQ((std::vector<WebRtcSession::State>{WebRtcSession::STATE_SENTOFFER,
                                                WebRtcSession::STATE_INPROGRESS,
                                                WebRtcSession::STATE_CLOSED}),
            listener.states);
  EXPECT_TRUE(log.Contains("Session:" + session->id() +
                           " Old state:STATE_INIT New state:STATE_SENTOFFER"));
}

// The reasons of a refused description, in the order they are checked.
TEST_F(WebRtcSessionTest, ValidationReasons) {
  // Each record is a valid content with one thing taken away, so that a single check can fail. The
  // exception is sdes_only, which adds keys to the record without a fingerprint.
  TestContent no_fingerprint = Audio();
  no_fingerprint.fingerprint = false;
  TestContent sdes_only = no_fingerprint;
  sdes_only.sdes_crypto = true;
  TestContent no_ufrag = Audio();
  no_ufrag.ufrag = "";
  TestContent no_pwd = Audio();
  no_pwd.pwd = "";
  TestContent no_transport = Audio();
  no_transport.transport_info = false;
  // Missing RTCP-MUX matters only inside a BUNDLE group, so the case that uses this record also
  // names both contents in one.
  TestContent no_mux = Video();
  no_mux.rtcp_mux = false;
  struct Case {
    const char* name;
    std::vector<TestContent> contents;
    std::vector<std::string> bundle;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"no fingerprint", {no_fingerprint}, {},
       "Failed to set remote offer sdp: Called with SDP without DTLS "
       "fingerprint."},
      // SDES keys do not stand in for DTLS: nothing may leave unprotected
      // by a keying the session did not choose.
      {"sdes only", {sdes_only}, {},
       "Failed to set remote offer sdp: Called with SDP without DTLS "
       "fingerprint."},
      {"no transport info", {no_transport}, {},
       "Failed to set remote offer sdp: Invalid session description."},
      {"no ufrag", {no_ufrag}, {},
       "Failed to set remote offer sdp: Called with SDP without ice-ufrag "
       "and ice-pwd."},
      {"no pwd", {no_pwd}, {},
       "Failed to set remote offer sdp: Called with SDP without ice-ufrag "
       "and ice-pwd."},
      {"bundle without mux", {Audio(), no_mux}, {"audio", "video"},
       "Failed to set remote offer sdp: RTCP-MUX must be enabled when BUNDLE "
       "is enabled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeReady();
    std::string error;
    EXPECT_FALSE(SetRemote(Remote("offer", c.contents, c.bundle), &error));
    EXPECT_EQ(c.expected, error);
    // The checks come before anything is stored: a refused description leaves no trace and does
    // not move the state.
    EXPECT_EQ(nullptr, session->remote_description());
    EXPECT_EQ(WebRtcSession::STATE_INIT, session->state());
  }

  MakeReady();
  std::string error;
  EXPECT_FALSE(session->SetRemoteDescription(nullptr, &error));
  // With no description there is no type to name, so the text reads "remote sdp" and not "remote
  // offer sdp".
  EXPECT_EQ("Failed to set remote sdp: Invalid session description.", error);
}

TEST_F(WebRtcSessionTest, ExemptContentsSkipTransportChecks) {
  // A rejected content has no transport to secure or connect, so it may lack both the fingerprint
  // and the ufrag.
  TestContent rejected = Video();
  rejected.rejected = true;
  rejected.fingerprint = false;
  rejected.ufrag = "";
  // Lacks only the fingerprint. Second in the group, it runs on the transport of the audio
  // content, which has one.
  TestContent bundled = Video();
  bundled.fingerprint = false;
  MakeReady();
  std::string error;
  EXPECT_TRUE(SetRemote(Remote("offer", {Audio(), rejected}), &error))
      << error;
  MakeReady();
  EXPECT_TRUE(SetRemote(Remote("offer", {Audio(), bundled}, {"audio", "video"}),
                        &error))
      << error;
  // Not exempt once it leads the group.
  MakeReady();
  // The first content of a group supplies the transport for the rest. With "video" in front, its
  // missing fingerprint counts again.
  EXPECT_FALSE(SetRemote(
      Remote("offer", {Audio(), bundled}, {"video", "audio"}), &error));
}

TEST_F(WebRtcSessionTest, AnswerMustMatchTheOfferLines) {
  struct Case {
    const char* name;
    std::vector<TestContent> answer;
    bool ok;
  };
  // Keeps the name "audio" but carries video, so the names still match the offer and only the
  // media type differs.
  TestContent audio_as_video = Video("audio");
  const std::vector<Case> cases = {
      {"same", {Audio(), Video()}, true},
      {"one fewer", {Audio()}, false},
      {"reordered", {Video(), Audio()}, false},
      {"other media type", {audio_as_video, Video()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeReady();
    ASSERT_TRUE(SetLocal(Local("offer", {Audio(), Video()})));
    std::string error;
    // The two sides are compared line by line in order, so a missing line, a swap or a changed
    // media type leads to the same error.
    EXPECT_EQ(c.ok, SetRemote(Remote("answer", c.answer), &error)) << error;
    if (!c.ok) {
      EXPECT_EQ(
          "Failed to set remote answer sdp: Offer and answer descriptions "
          "m-lines are not matching. Rejecting answer.",
          error);
    }
  }
  // A re-offer may reorder its lines.
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio(), Video()})));
  ASSERT_TRUE(SetRemote(Remote("answer", {Audio(), Video()})));
  std::string error;
  // The order is compared only between an answer and its offer, so a new offer with video first
  // passes.
  EXPECT_TRUE(SetRemote(Remote("offer", {Video(), Audio()}), &error)) << error;
}

TEST_F(WebRtcSessionTest, DescriptionSlotsFollowOfferAndAnswer) {
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));
  // The tests keep the raw pointer to compare identity: the same object moves from pending to
  // current, and is not replaced by a copy.
  const SessionDescriptionInterface* offer = session->local_description();
  EXPECT_EQ(offer, session->pending_local_description());
  EXPECT_EQ(nullptr, session->current_local_description());
  EXPECT_TRUE(session->initial_offerer());

  // A provisional answer settles nothing. It becomes the pending remote description, and current
  // stays empty until the final answer.
  ASSERT_TRUE(SetRemote(Remote("pranswer", {Audio()})));
  const SessionDescriptionInterface* pranswer = session->remote_description();
  EXPECT_EQ(pranswer, session->pending_remote_description());

  // The final answer takes the place of the provisional one, so the pranswer pointer is not used
  // after this. Both sides now have a current description and no pending one.
  ASSERT_TRUE(SetRemote(Remote("answer", {Audio()})));
  EXPECT_EQ(offer, session->current_local_description());
  EXPECT_EQ(nullptr, session->pending_local_description());
  EXPECT_NE(nullptr, session->current_remote_description());
  EXPECT_EQ(nullptr, session->pending_remote_description());
  EXPECT_EQ("answer", session->remote_description()->type());

  // The answering side: the pending remote offer becomes current with the
  // local answer.
  MakeReady();
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio()})));
  const SessionDescriptionInterface* remote_offer =
      session->remote_description();
  ASSERT_TRUE(SetLocal(Local("answer", {Audio()})));
  // Again the same object, now promoted by the local answer. The roles are mirrored, but the rule
  // is the same: an answer settles both sides.
  EXPECT_EQ(remote_offer, session->current_remote_description());
  EXPECT_EQ(nullptr, session->pending_remote_description());
  EXPECT_FALSE(session->initial_offerer());
}

TEST_F(WebRtcSessionTest, TransportErrorIsStickyWithTwoFullStops) {
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));
  cricket::VoiceChannel* voice = session->voice_channel();
  ASSERT_NE(nullptr, voice);
  // Raised by hand in place of a real handshake failure. The flag false leads to the "RTP channel"
  // wording expected below.
  voice->SignalDtlsSrtpSetupFailure(voice, false);
  // The first text of an error stays.
  voice->SignalDtlsSrtpSetupFailure(voice, true);
  EXPECT_EQ(WebRtcSession::ERROR_TRANSPORT, session->error());

  // The stored description already ends in a full stop and the surrounding message adds another.
  // The type is left out here, unlike in a refusal for a wrong state.
  const std::string expected =
      "Failed to set remote sdp: Session error code: ERROR_TRANSPORT. "
      "Session error description: Couldn't set up DTLS-SRTP on RTP "
      "channel..";
  // Two attempts show that reporting the error does not clear it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    EXPECT_FALSE(SetRemote(Remote("answer", {Audio()}), &error));
    EXPECT_EQ(expected, error);
  }
  std::string error;
  // Another local offer would be legal in STATE_SENTOFFER, so this refusal is due to the stored
  // error alone.
  EXPECT_FALSE(SetLocal(Local("offer", {Audio()}), &error));
  EXPECT_EQ(
      "Failed to set local sdp: Session error code: ERROR_TRANSPORT. "
      "Session error description: Couldn't set up DTLS-SRTP on RTP "
      "channel..",
      error);
}

// A description a channel refuses sets the sticky ERROR_CONTENT: it stays
// stored, the state it reached stays (signalled once), and every later
// description fails on the error, the type left out.
TEST_F(WebRtcSessionTest, ContentRefusalIsAStickyContentError) {
  StateListener listener;
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));
  const SessionDescriptionInterface* offer = session->local_description();
  ASSERT_EQ(1u, engine_->voice_channels.size());
  // Makes the fake channel fail the named call from now on, which lets the answer pass every check
  // and fail only when it is applied to the channel.
  engine_->voice_channels[0]->Refuse("SetSendParameters");
  // Connected after the offer, so the list holds only what the answer brings about.
  session->SignalStateChanged.connect(&listener, &StateListener::On);

  const std::string kError =
      "Session error code: ERROR_CONTENT. Session error description: "
      "Failed to set remote audio description send parameters..";
  std::string error;
  EXPECT_FALSE(SetRemote(Remote("answer", {Audio()}), &error));
  // This first failure still names the type, because the description had passed the checks. The
  // later ones stop at the stored error and say only "remote sdp" or "local sdp".
  EXPECT_EQ("Failed to set remote answer sdp: " + kError, error);
  EXPECT_EQ(WebRtcSession::ERROR_CONTENT, session->error());
  EXPECT_EQ(WebRtcSession::STATE_INPROGRESS, session->state());
  EXPECT_EQ(std::vector<WebRtcSession::State>{WebRtcSession::STATE_INPROGRESS},
            listener.states);
  // The answer had already settled both sides when the channel refused, and nothing is rolled
  // back.
  EXPECT_EQ(offer, session->current_local_description());
  EXPECT_EQ(nullptr, session->pending_local_description());
  ASSERT_NE(nullptr, session->current_remote_description());
  EXPECT_EQ("answer", session->current_remote_description()->type());

  // The channel would now take the parameters, so the refusals that follow can come only from the
  // sticky error.
  engine_->voice_channels[0]->Accept("SetSendParameters");
  // An offer from either side is legal in STATE_INPROGRESS, which rules out the state as the
  // reason.
  EXPECT_FALSE(SetRemote(Remote("offer", {Audio()}), &error));
  EXPECT_EQ("Failed to set remote sdp: " + kError, error);
  EXPECT_FALSE(SetLocal(Local("offer", {Audio()}), &error));
  EXPECT_EQ("Failed to set local sdp: " + kError, error);
  EXPECT_EQ(WebRtcSession::ERROR_CONTENT, session->error());
}

TEST_F(WebRtcSessionTest, RemoteIceRestartIsPendingUntilTheNextLocal) {
  MakeReady();
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), Video()})));
  ASSERT_TRUE(SetLocal(Local("answer", {Audio(), Video()})));
  // New credentials on an existing content are what marks an ICE restart. Video keeps its own, so
  // the flag must be set for audio alone.
  TestContent restarted = Audio();
  restarted.ufrag = cricket::kTestUfrag2;
  restarted.pwd = cricket::kTestPwd2;
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(SetRemote(Remote("offer", {restarted, Video()})));
  EXPECT_TRUE(session->IceRestartPending("audio"));
  EXPECT_FALSE(session->IceRestartPending("video"));
  EXPECT_TRUE(log.Contains("Remote peer requests ICE restart for audio."));
  // A local description with unchanged contents is enough to clear the flag, since it answers the
  // restart.
  ASSERT_TRUE(SetLocal(Local("answer", {Audio(), Video()})));
  EXPECT_FALSE(session->IceRestartPending("audio"));
}

TEST_F(WebRtcSessionTest, KeptCredentialsKeepTheRemoteCandidates) {
  MakeReady();
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio()})));
  JsepIceCandidate candidate("audio", 0, MakeTestCandidate("audio", 5000));
  ASSERT_TRUE(session->ProcessIceMessage(&candidate));
  ASSERT_TRUE(SetLocal(Local("answer", {Audio()})));
  // The same candidate in the new offer is not copied twice.
  auto reoffer = Remote("offer", {Audio()});
  reoffer->AddCandidate(&candidate);
  ASSERT_TRUE(SetRemote(std::move(reoffer)));
  ASSERT_NE(nullptr, session->remote_description()->CandidatesOf(0));
  // The credentials are the same, so candidates of the old description carry over to the new one.
  // The copy and the one added by hand are the same, which leaves one and not two.
  EXPECT_EQ(1u, session->remote_description()->CandidatesOf(0)->count());

  TestContent restarted = Audio();
  // Only the ufrag changes here. That alone makes it a restart, and the old candidates are
  // dropped: the count goes from 1 to 0.
  restarted.ufrag = cricket::kTestUfrag2;
  ASSERT_TRUE(SetLocal(Local("answer", {Audio()})));
  ASSERT_TRUE(SetRemote(Remote("offer", {restarted})));
  EXPECT_EQ(0u, session->remote_description()->CandidatesOf(0)->count());
}

TEST_F(WebRtcSessionTest, RemoteAnswersStartChecking) {
  struct Case {
    const char* remote_type;
    PeerConnectionInterface::IceConnectionState expected;
  };
  const Case cases[] = {
      {"offer", PeerConnectionInterface::kIceConnectionNew},
      {"pranswer", PeerConnectionInterface::kIceConnectionChecking},
      {"answer", PeerConnectionInterface::kIceConnectionChecking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote_type);
    MakeReady();
    // An answer of either kind needs a local offer to reply to, while the remote offer is applied
    // to a session still in STATE_INIT.
    if (std::string(c.remote_type) != "offer") {
      ASSERT_TRUE(SetLocal(Local("offer", {Audio()})));
    }
    ASSERT_TRUE(SetRemote(Remote(c.remote_type, {Audio()})));
    EXPECT_EQ(c.expected, session->ice_connection_state());
  }
}

TEST_F(WebRtcSessionTest, AlwaysIceControlling) {
  MakeReady();
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio()})));
  ASSERT_TRUE(SetLocal(Local("answer", {Audio()})));
  cricket::ScriptedIceTransport* ice = controller_->ice("audio", 1);
  ASSERT_NE(nullptr, ice);
  // The session is the answering side here and is controlling even so: the role does not depend on
  // who made the offer. It is read on the network thread, where the transport is used.
  EXPECT_EQ(cricket::ICEROLE_CONTROLLING,
            threads_.network->Invoke<cricket::IceRole>(
                RTC_FROM_HERE, [ice] { return ice->GetIceRole(); }));
}

// DTLS switched on by the configuration alone: no certificate to offer
// with, yet every description must still carry a fingerprint.
TEST_F(WebRtcSessionTest, DtlsByConfigurationStillDemandsFingerprints) {
  // Both lines must come before MakeReady, which makes the session from this configuration.
  config_.certificates.clear();
  config_.enable_dtls_srtp = true;
  MakeReady();
  TestContent no_fingerprint = Audio();
  no_fingerprint.fingerprint = false;
  // Offering SDES keys instead does not help, and the error is the same as with no keying at all.
  no_fingerprint.sdes_crypto = true;
  std::string error;
  EXPECT_FALSE(SetRemote(Remote("offer", {no_fingerprint}), &error));
  EXPECT_EQ(
      "Failed to set remote offer sdp: Called with SDP without DTLS "
      "fingerprint.",
      error);
  // SCTP data channels depend on DTLS being on, and the flag alone is enough for that, even with
  // no certificate.
  EXPECT_EQ(WebRtcSession::DCT_SCTP, session->data_channel_type());
}

TEST_F(WebRtcSessionTest, DataChannelTypeFromConfigurationAndOptions) {
  struct Case {
    const char* name;
    bool rtp_data;
    bool disable_sctp;
    bool certificate;
    WebRtcSession::DataChannelType expected;
  };
  // The first case leaves SCTP possible as well, so it shows that RTP data channels take
  // precedence when both could be used.
  const Case cases[] = {
      {"rtp wins", true, false, true, WebRtcSession::DCT_RTP},
      {"sctp with dtls", false, false, true, WebRtcSession::DCT_SCTP},
      {"sctp disabled", false, true, true, WebRtcSession::DCT_NONE},
      {"no dtls", false, false, false, WebRtcSession::DCT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_.enable_rtp_data_channel = c.rtp_data;
    options_.disable_sctp_data_channels = c.disable_sctp;
    // Nothing puts the certificates back, as config_ outlives each session. Cases without one
    // therefore have to come after those that need one.
    if (!c.certificate)
      config_.certificates.clear();
    MakeReady();
    EXPECT_EQ(c.expected, session->data_channel_type());
  }
}

TEST_F(WebRtcSessionTest, ParseIceConfigTakesTheConfiguration) {
  MakeReady();
  // A separate configuration from the session's own. The numbers 2500, 800 and 40 all differ, so a
  // mix-up of two fields would be noticed.
  RTCConfiguration config;
  config.ice_connection_receiving_timeout = 2500;
  config.ice_backup_candidate_pair_ping_interval = 800;
  config.continual_gathering_policy = RTCConfiguration::GATHER_CONTINUALLY;
  config.prioritize_most_likely_ice_candidate_pairs = true;
  config.presume_writable_when_fully_relayed = true;
  config.ice_check_min_interval = 40;
  cricket::IceConfig ice = session->ParseIceConfig(config);
  EXPECT_EQ(2500, ice.receiving_timeout);
  EXPECT_EQ(800, ice.backup_connection_ping_interval);
  EXPECT_EQ(cricket::GATHER_CONTINUALLY, ice.continual_gathering_policy);
  EXPECT_TRUE(ice.prioritize_most_likely_candidate_pairs);
  // Not set in the configuration above, and -1 marks it as such.
  EXPECT_EQ(-1, ice.stable_writable_connection_ping_interval);
  EXPECT_TRUE(ice.presume_writable_when_fully_relayed);
  // These two have no value taken from the configuration and stay empty.
  EXPECT_FALSE(ice.regather_on_failed_networks_interval);
  EXPECT_FALSE(ice.receiving_switching_delay);
  EXPECT_EQ(cricket::NominationMode::SEMI_AGGRESSIVE,
            ice.default_nomination_mode);
  EXPECT_EQ(40, ice.ice_check_min_interval);

  // Turns the policy and one flag round, so that a fixed value in the result would not pass for a
  // translated one.
  config.continual_gathering_policy = RTCConfiguration::GATHER_ONCE;
  config.presume_writable_when_fully_relayed = false;
  ice = session->ParseIceConfig(config);
  EXPECT_EQ(cricket::GATHER_ONCE, ice.continual_gathering_policy);
  EXPECT_FALSE(ice.presume_writable_when_fully_relayed);
}

TEST_F(WebRtcSessionTest, SslRoleNeedsBothDescriptions) {
  MakeReady();
  kiv_test::CapturingLogSink log;
  rtc::SSLRole role;
  // No description is applied yet, so the call fails and role is not to be read. It is first used
  // after the successful call below.
  EXPECT_FALSE(session->GetSslRole("audio", &role));
  EXPECT_TRUE(log.Contains("Local and Remote descriptions must be applied to "
                           "get the SSL Role of the session."));
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio()})));
  ASSERT_TRUE(SetLocal(Local("answer", {Audio()})));
  ASSERT_TRUE(session->GetSslRole("audio", &role));
  // Our answer said active: the DTLS client.
  EXPECT_EQ(rtc::SSL_CLIENT, role);
  // DTLS is negotiated for audio, but there is no data content, so the SCTP transport has no role
  // to report.
  EXPECT_FALSE(session->GetSctpSslRole(&role));
  EXPECT_TRUE(log.Contains("Non-rejected SCTP m= section is needed to get "
                           "the SSL Role of the SCTP transport."));
}

TEST_F(WebRtcSessionTest, CloseRemovesChannelsAndKeepsDescriptions) {
  MakeReady();
  ASSERT_TRUE(SetLocal(Local("offer", {Audio(), Video()})));
  ASSERT_TRUE(SetRemote(Remote("answer", {Audio(), Video()})));
  // Shows that transports were in use, without which the empty map after Close would prove
  // nothing.
  EXPECT_FALSE(controller_->users().empty());
  session->Close();
  EXPECT_EQ(WebRtcSession::STATE_CLOSED, session->state());
  EXPECT_EQ(nullptr, session->voice_channel());
  EXPECT_EQ(nullptr, session->video_channel());
  // Close gives back each use of a transport along with the channels, while the descriptions stay
  // readable afterwards.
  EXPECT_TRUE(controller_->users().empty());
  EXPECT_NE(nullptr, session->local_description());
  EXPECT_NE(nullptr, session->remote_description());
  std::string error;
  // Closing sets no session error, so the refusal is the ordinary one for a wrong state and names
  // the type.
  EXPECT_FALSE(SetRemote(Remote("offer", {Audio()}), &error));
  EXPECT_EQ(
      "Failed to set remote offer sdp: Called in wrong state: STATE_CLOSED",
      error);
}

}  // namespace
}  // namespace webrtc
