/*
 * Checks the RTCP mux state machine by driving a new filter to a starting state, applying one
 * event and comparing the result, the new state, the active flag and the log output. The table
 * holds one such step per row, and a second test covers forcing mux on. The expected messages are
 * compared as exact text, so rewording one in the filter means changing it here too.
 */
#include "webrtc/pc/rtcpmuxfilter.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace cricket {
namespace {

using State = RtcpMuxFilter::State;
// Selects which setter a row calls; the number printed in a failure trace is the position in this
// list, so 1 means a provisional answer.
enum Event { kOffer, kProvisionalAnswer, kAnswer };

// Brings a filter to `state` along the usual road; `offer_enable` is the
// mux flag of the offer on the way (the offer states and Init only).
void DriveTo(RtcpMuxFilter* filter, State state, bool offer_enable) {
  // Uses only the public setters, so each starting state is one that real calls can reach. The
  // states past the offer need mux in both descriptions, which is why they pass true and ignore
  // the parameter.
  switch (state) {
    case RtcpMuxFilter::ST_INIT:
      break;
    case RtcpMuxFilter::ST_SENTOFFER:
      ASSERT_TRUE(filter->SetOffer(offer_enable, CS_LOCAL));
      break;
    case RtcpMuxFilter::ST_RECEIVEDOFFER:
      ASSERT_TRUE(filter->SetOffer(offer_enable, CS_REMOTE));
      break;
    case RtcpMuxFilter::ST_SENTPRANSWER:
      // The offer is remote because a sent provisional answer replies to a received offer; the
      // received one below is the mirror image.
      ASSERT_TRUE(filter->SetOffer(true, CS_REMOTE));
      ASSERT_TRUE(filter->SetProvisionalAnswer(true, CS_LOCAL));
      break;
    case RtcpMuxFilter::ST_RECEIVEDPRANSWER:
      ASSERT_TRUE(filter->SetOffer(true, CS_LOCAL));
      ASSERT_TRUE(filter->SetProvisionalAnswer(true, CS_REMOTE));
      break;
    case RtcpMuxFilter::ST_ACTIVE:
      ASSERT_TRUE(filter->SetOffer(true, CS_LOCAL));
      ASSERT_TRUE(filter->SetAnswer(true, CS_REMOTE));
      break;
  }
  // An assertion in a helper ends only the helper, so the caller goes on after a failure here.
  ASSERT_EQ(state, filter->state());
}

// The last row entries are what the step must give. For example, a sent provisional answer
// followed by a local one without mux is accepted and leads back to the received offer, from which
// a further answer is still possible.
TEST(RtcpMuxFilterTest, StateTable) {
  struct Case {
    State from;
    bool offer_enable;  // of the offer that led to `from`
    Event event;
    ContentSource source;
    bool enable;
    bool result;
    State to;
    const char* log;  // nullptr: nothing logged
  };
  const State kInit = RtcpMuxFilter::ST_INIT;
  const State kSentOffer = RtcpMuxFilter::ST_SENTOFFER;
  const State kReceivedOffer = RtcpMuxFilter::ST_RECEIVEDOFFER;
  const State kSentPr = RtcpMuxFilter::ST_SENTPRANSWER;
  const State kReceivedPr = RtcpMuxFilter::ST_RECEIVEDPRANSWER;
  const State kActive = RtcpMuxFilter::ST_ACTIVE;
  // The first three texts belong to a wrong state or side, the last two to an answer that enables
  // mux when the offer did not.
  const char* kBadOfferState = "Invalid state for change of RTCP mux offer";
  const char* kBadPrState = "Invalid state for RTCP mux provisional answer";
  const char* kBadAnswerState = "Invalid state for RTCP mux answer";
  const char* kBadPrParams = "Invalid parameters in RTCP mux provisional answer";
  const char* kBadAnswerParams = "Invalid parameters in RTCP mux answer";
  const Case cases[] = {
      // Offers.
      {kInit, false, kOffer, CS_LOCAL, true, true, kSentOffer, nullptr},
      {kInit, false, kOffer, CS_REMOTE, false, true, kReceivedOffer, nullptr},
      {kSentOffer, true, kOffer, CS_LOCAL, false, true, kSentOffer, nullptr},
      {kSentOffer, true, kOffer, CS_REMOTE, true, false, kSentOffer, kBadOfferState},
      {kReceivedOffer, true, kOffer, CS_REMOTE, true, true, kReceivedOffer, nullptr},
      {kReceivedOffer, true, kOffer, CS_LOCAL, true, false, kReceivedOffer, kBadOfferState},
      {kSentPr, true, kOffer, CS_LOCAL, true, false, kSentPr, kBadOfferState},
      {kReceivedPr, true, kOffer, CS_REMOTE, true, false, kReceivedPr, kBadOfferState},
      // Final answers.
      {kSentOffer, true, kAnswer, CS_REMOTE, true, true, kActive, nullptr},
      {kSentOffer, true, kAnswer, CS_REMOTE, false, true, kInit, nullptr},
      {kSentOffer, false, kAnswer, CS_REMOTE, true, false, kSentOffer, kBadAnswerParams},
      {kSentOffer, false, kAnswer, CS_REMOTE, false, true, kInit, nullptr},
      {kSentOffer, true, kAnswer, CS_LOCAL, true, false, kSentOffer, kBadAnswerState},
      {kReceivedOffer, true, kAnswer, CS_LOCAL, true, true, kActive, nullptr},
      {kReceivedOffer, true, kAnswer, CS_REMOTE, true, false, kReceivedOffer, kBadAnswerState},
      {kSentPr, true, kAnswer, CS_LOCAL, true, true, kActive, nullptr},
      {kReceivedPr, true, kAnswer, CS_REMOTE, false, true, kInit, nullptr},
      {kInit, false, kAnswer, CS_REMOTE, true, false, kInit, kBadAnswerState},
      // Provisional answers.
      {kSentOffer, true, kProvisionalAnswer, CS_REMOTE, true, true, kReceivedPr, nullptr},
      {kSentOffer, true, kProvisionalAnswer, CS_REMOTE, false, true, kSentOffer, nullptr},
      {kSentOffer, false, kProvisionalAnswer, CS_REMOTE, true, false, kSentOffer, kBadPrParams},
      {kSentOffer, false, kProvisionalAnswer, CS_REMOTE, false, true, kSentOffer, nullptr},
      {kReceivedOffer, true, kProvisionalAnswer, CS_LOCAL, true, true, kSentPr, nullptr},
      {kReceivedPr, true, kProvisionalAnswer, CS_REMOTE, false, true, kSentOffer, nullptr},
      {kSentPr, true, kProvisionalAnswer, CS_LOCAL, false, true, kReceivedOffer, nullptr},
      {kReceivedOffer, true, kProvisionalAnswer, CS_REMOTE, true, false, kReceivedOffer, kBadPrState},
      // Active is never left: enabling succeeds, disabling fails silently.
      {kActive, true, kOffer, CS_LOCAL, false, false, kActive, nullptr},
      {kActive, true, kOffer, CS_LOCAL, true, true, kActive, nullptr},
      {kActive, true, kAnswer, CS_REMOTE, false, false, kActive, nullptr},
      {kActive, true, kProvisionalAnswer, CS_LOCAL, true, true, kActive, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " offer " << c.offer_enable
                                    << " event " << c.event << " source " << c.source
                                    << " enable " << c.enable);
    // A new filter for each row keeps the rows independent of their order.
    RtcpMuxFilter filter;
    DriveTo(&filter, c.from, c.offer_enable);
    // Created after the filter has reached its starting state, so it covers only the event under
    // test.
    kiv_test::CapturingLogSink log;
    bool result = false;
    switch (c.event) {
      case kOffer:
        result = filter.SetOffer(c.enable, c.source);
        break;
      case kProvisionalAnswer:
        result = filter.SetProvisionalAnswer(c.enable, c.source);
        break;
      case kAnswer:
        result = filter.SetAnswer(c.enable, c.source);
        break;
    }
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.to, filter.state());
    // Active is derived from the expected state rather than listed per row: both provisional
    // answer states count as active, the offer states and the initial one do not.
    EXPECT_EQ(c.to == kSentPr || c.to == kReceivedPr || c.to == kActive,
              filter.IsActive());
    if (c.log) {
      EXPECT_EQ(1, log.CountExact(c.log));
    } else {
      // The streamed part is evaluated only when the check fails, so the first line is read only
      // if there is one.
      EXPECT_TRUE(log.lines().empty()) << log.lines()[0];
    }
  }
}

// Starts from an offer without mux, where no answer could lead to active: enabling would be
// refused and disabling would return to the initial state.
TEST(RtcpMuxFilterTest, SetActiveForcesMuxFromAnyState) {
  RtcpMuxFilter filter;
  ASSERT_TRUE(filter.SetOffer(false, CS_LOCAL));
  filter.SetActive();
  EXPECT_TRUE(filter.IsActive());
  // Refused because the filter is already active, and the refusal leaves it so.
  EXPECT_FALSE(filter.SetAnswer(false, CS_REMOTE));
  EXPECT_TRUE(filter.IsActive());
}

}  // namespace
}  // namespace cricket
