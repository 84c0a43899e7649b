/*
 * Lets a test script and check, through gMock, the calls an RTCP receiver makes outward. Each
 * class overrides its interface with MOCK_METHOD, whose `override` turns a changed base signature
 * into a compile error here. Expectations have to be set before the receiver is fed, since gMock
 * matches calls as they happen; an unscripted call on a plain mock only warns and returns a
 * default value.
 */
#ifndef WEBRTC_MODULES_RTP_RTCP_MOCKS_MOCK_RTCP_RECEIVER_OBSERVERS_H_
#define WEBRTC_MODULES_RTP_RTCP_MOCKS_MOCK_RTCP_RECEIVER_OBSERVERS_H_

#include <vector>

#include "gmock/gmock.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type_counter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"

namespace webrtc {

// Scripted stand-ins for the module and the observers an RTCP receiver calls.

class MockModuleRtpRtcp : public RTCPReceiver::ModuleRtpRtcp {
 public:
  MOCK_METHOD(void, SetTmmbn, (std::vector<rtcp::TmmbItem>), (override));
  MOCK_METHOD(void, OnRequestSendReport, (), (override));
  // Without a scripted action this returns false, gMock's default for bool, so a test of the true
  // case has to set one.
  MOCK_METHOD(bool, NackResponseTimedOut, (), (override));
  MOCK_METHOD(void, OnReceivedNack, (const std::vector<uint16_t>&), (override));
  MOCK_METHOD(void, OnReceivedRtcpReportBlocks, (const ReportBlockList&), (override));
};

class MockIntraFrameObserver : public RtcpIntraFrameObserver {
 public:
  MOCK_METHOD(void, OnReceivedIntraFrameRequest, (uint32_t), (override));
  MOCK_METHOD(void, OnReceivedSLI, (uint32_t, uint8_t), (override));
  MOCK_METHOD(void, OnReceivedRPSI, (uint32_t, uint64_t), (override));
};

class MockBandwidthObserver : public RtcpBandwidthObserver {
 public:
  MOCK_METHOD(void, OnReceivedEstimatedBitrate, (uint32_t), (override));
  MOCK_METHOD(void, OnReceivedRtcpReceiverReport, (const ReportBlockList&, int64_t, int64_t), (override));
};

class MockTransportFeedbackObserver : public TransportFeedbackObserver {
 public:
  // The argument is a reference, so a test that inspects the feedback after the call has to copy
  // it in an action.
  MOCK_METHOD(void, OnTransportFeedback, (const rtcp::TransportFeedback&), (override));
  MOCK_METHOD(void, AddPacket, (uint32_t, uint16_t, size_t, const PacedPacketInfo&), (override));
  MOCK_METHOD(NetworkParameters, GetNetworkParameters, (), (override));
};

class MockBitrateAllocationObserver : public VideoBitrateAllocationObserver {
 public:
  MOCK_METHOD(void, OnBitrateAllocationUpdated, (const VideoBitrateAllocation&), (override));
};

class MockStatisticsCallback : public RtcpStatisticsCallback {
 public:
  MOCK_METHOD(void, StatisticsUpdated, (const RtcpStatistics&, uint32_t), (override));
  // An expected `const char*` is compared by pointer; StrEq compares the characters.
  MOCK_METHOD(void, CNameChanged, (const char*, uint32_t), (override));
};

class MockPacketTypeCounterObserver : public RtcpPacketTypeCounterObserver {
 public:
  MOCK_METHOD(void, RtcpPacketTypesCounterUpdated, (uint32_t, const RtcpPacketTypeCounter&), (override));
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_MOCKS_MOCK_RTCP_RECEIVER_OBSERVERS_H_
