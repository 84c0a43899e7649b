#include "webrtc/p2p/client/portallocator.h"

#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace cricket {
namespace {

RelayServerConfig Turn(const std::string& ip, int tls_cert_policy = 0) {
  RelayServerConfig config(RELAY_TURN);
  config.ports.emplace_back(rtc::SocketAddress(ip, 3478), PROTO_UDP);
  config.credentials = RelayCredentials("user", "pass");
  config.tls_cert_policy = tls_cert_policy;
  return config;
}

class PortAllocatorTest : public ::testing::Test {
 protected:
  PortAllocatorTest() : allocator_(&network_manager_, nullptr) {}
  ~PortAllocatorTest() override { allocator_.DiscardCandidatePool(); }

  std::vector<const PortAllocatorSession*> Pool() const {
    std::vector<const PortAllocatorSession*> pool;
    for (size_t i = 0; i < allocator_.pooled_session_count(); ++i)
      pool.push_back(allocator_.pooled_session(i));
    return pool;
  }

  rtc::ScopedFakeClock clock_;
  rtc::FakeNetworkManager network_manager_;
  BasicPortAllocator allocator_;
  const ServerAddresses stun_ = {rtc::SocketAddress("192.0.2.10", 3478)};
};

TEST_F(PortAllocatorTest, Defaults) {
  EXPECT_TRUE(allocator_.prune_turn_ports());
  EXPECT_EQ(1000u, allocator_.step_delay());
  EXPECT_EQ(static_cast<uint32_t>(CF_ALL), allocator_.candidate_filter());
  EXPECT_EQ(16, allocator_.network_ignore_mask());
  EXPECT_EQ(0, allocator_.min_port());
  EXPECT_EQ(0, allocator_.max_port());
  EXPECT_EQ(0u, allocator_.flags());
  EXPECT_TRUE(allocator_.allow_tcp_listen());
  EXPECT_EQ(0, allocator_.candidate_pool_size());
}

// The pool through a sequence of configurations.
TEST_F(PortAllocatorTest, PoolFollowsTheConfiguration) {
  ASSERT_TRUE(allocator_.SetConfiguration(stun_, {Turn("192.0.2.20")}, 2, true));
  std::vector<const PortAllocatorSession*> two = Pool();
  ASSERT_EQ(2u, two.size());
  for (const PortAllocatorSession* session : two) {
    EXPECT_TRUE(session->pooled());
    EXPECT_TRUE(const_cast<PortAllocatorSession*>(session)->IsGettingPorts());
  }

  // Size 2 -> 1 keeps the newer; a TLS policy change alone is no new
  // server; a changed TURN server renews the pool.
  ASSERT_TRUE(allocator_.SetConfiguration(stun_, {Turn("192.0.2.20")}, 1, true));
  EXPECT_EQ(std::vector<const PortAllocatorSession*>{two[1]}, Pool());
  ASSERT_TRUE(allocator_.SetConfiguration(stun_, {Turn("192.0.2.20", 1)}, 1, true));
  EXPECT_EQ(std::vector<const PortAllocatorSession*>{two[1]}, Pool());
  const std::string kept_id = two[1]->session_id();
  ASSERT_TRUE(allocator_.SetConfiguration(stun_, {Turn("192.0.2.21")}, 1, false));
  ASSERT_EQ(1u, Pool().size());
  EXPECT_NE(kept_id, Pool()[0]->session_id());
  EXPECT_FALSE(allocator_.prune_turn_ports());
}

TEST_F(PortAllocatorTest, FrozenPoolAndNegativeSizeAreRefused) {
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(allocator_.SetConfiguration(stun_, {}, -1, true));
  EXPECT_EQ(1, log.CountExact("Can't set negative pool size."));
  EXPECT_EQ(0u, Pool().size());
  EXPECT_EQ(stun_, allocator_.stun_servers());

  ASSERT_TRUE(allocator_.SetConfiguration(stun_, {}, 1, true));
  allocator_.FreezeCandidatePool();
  const ServerAddresses other = {rtc::SocketAddress("192.0.2.11", 3478)};
  EXPECT_TRUE(allocator_.SetConfiguration(other, {}, 1, true));
  EXPECT_EQ(other, allocator_.stun_servers());
  EXPECT_FALSE(allocator_.SetConfiguration(stun_, {}, 2, true));
  EXPECT_EQ(1, log.CountExact("Trying to change candidate pool size after pool was frozen."));
  EXPECT_EQ(1u, Pool().size());
  EXPECT_EQ(stun_, allocator_.stun_servers());
}

TEST_F(PortAllocatorTest, TakePooledSessionGivesTheOldestWithTheNewCredentials) {
  EXPECT_EQ(nullptr, allocator_.TakePooledSession("audio", 1, "ufrag", "pwd"));
  ASSERT_TRUE(allocator_.SetConfiguration(stun_, {}, 2, true));
  const PortAllocatorSession* oldest = Pool()[0];
  allocator_.set_candidate_filter(CF_RELAY);
  std::unique_ptr<PortAllocatorSession> session =
      allocator_.TakePooledSession("audio", 1, "ufrag", "pwd");
  ASSERT_EQ(oldest, session.get());
  EXPECT_FALSE(session->pooled());
  EXPECT_EQ("audio", session->content_name());
  EXPECT_EQ(1, session->component());
  EXPECT_EQ("ufrag", session->ice_ufrag());
  EXPECT_EQ("pwd", session->ice_pwd());
  EXPECT_EQ(1u, Pool().size());
}

class RecordingMetricsObserver : public webrtc::MetricsObserverInterface {
 public:
  void IncrementEnumCounter(webrtc::PeerConnectionEnumCounterType type, int counter,
                            int counter_max) override {
    calls.push_back({type, counter, counter_max});
  }
  void IncrementSparseEnumCounter(webrtc::PeerConnectionEnumCounterType type,
                                  int counter) override {
    calls.push_back({type, counter});
  }
  std::vector<std::vector<int>> calls;
};

TEST_F(PortAllocatorTest, RegatheringOfPooledSessionsIsNotCounted) {
  RecordingMetricsObserver observer;
  allocator_.set_metrics_observer(&observer);
  ASSERT_TRUE(allocator_.SetConfiguration(stun_, {}, 1, true));
  PortAllocatorSession* pooled = const_cast<PortAllocatorSession*>(Pool()[0]);
  pooled->SignalIceRegathering(pooled, IceRegatheringReason::NETWORK_FAILURE);
  EXPECT_TRUE(observer.calls.empty());
  std::unique_ptr<PortAllocatorSession> taken = allocator_.TakePooledSession("a", 1, "u", "p");
  taken->SignalIceRegathering(taken.get(), IceRegatheringReason::NETWORK_FAILURE);
  EXPECT_EQ((std::vector<std::vector<int>>{{10, 1, 2}}), observer.calls);
}

}  // namespace
}  // namespace cricket
