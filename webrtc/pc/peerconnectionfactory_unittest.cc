#include "webrtc/pc/peerconnectionfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

#include "test/support/capturing_log_sink.h"
#include "webrtc/api/peerconnectionfactoryproxy.h"
#include "webrtc/api/peerconnectionproxy.h"
#include "webrtc/call/fakecall.h"
#include "webrtc/media/base/fakemediaengine.h"
#include "webrtc/media/base/fakevideocapturer.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/quietpeerconnectionobserver.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

using FactoryProxy = PeerConnectionFactoryProxyWithInternal<PeerConnectionFactory>;

PeerConnectionFactory* Inner(const rtc::scoped_refptr<PeerConnectionFactoryInterface>& proxy) {
  return static_cast<FactoryProxy*>(proxy.get())->internal();
}

// Records the ignore mask it is given and the thread that gives it.
class RecordingPortAllocator : public cricket::BasicPortAllocator {
 public:
  RecordingPortAllocator(rtc::NetworkManager* network_manager, int* mask, rtc::Thread** thread)
      : cricket::BasicPortAllocator(network_manager, nullptr), mask_(mask), thread_(thread) {}
  void SetNetworkIgnoreMask(int network_ignore_mask) override {
    *mask_ = network_ignore_mask;
    *thread_ = rtc::Thread::Current();
    cricket::BasicPortAllocator::SetNetworkIgnoreMask(network_ignore_mask);
  }

 private:
  int* const mask_;
  rtc::Thread** const thread_;
};

RTCConfiguration ConfigurationWithCertificate() {
  RTCConfiguration configuration;
  configuration.certificates.push_back(
      rtc::RTCCertificateGenerator::GenerateCertificate(rtc::KeyParams::ECDSA(), std::nullopt));
  return configuration;
}

class PeerConnectionFactoryTest : public testing::Test {
 protected:
  PeerConnectionFactoryTest()
      : network_(rtc::Thread::CreateWithSocketServer()),
        worker_(rtc::Thread::Create()),
        signaling_(rtc::Thread::Create()) {
    network_->Start();
    worker_->Start();
    signaling_->Start();
  }

  rtc::scoped_refptr<PeerConnectionFactoryInterface> Make(
      std::unique_ptr<cricket::MediaEngineInterface> media_engine,
      std::unique_ptr<CallFactoryInterface> call_factory = nullptr) {
    return CreateModularPeerConnectionFactory(network_.get(), worker_.get(), signaling_.get(),
                                              nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, std::move(media_engine),
                                              std::move(call_factory), CreateRtcEventLogFactory());
  }

  std::unique_ptr<rtc::Thread> network_;
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<rtc::Thread> signaling_;
};

TEST_F(PeerConnectionFactoryTest, UsesTheGivenThreadsAndMakesTheMissingOnes) {
  struct Case {
    bool network, worker;
  } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.network) + std::to_string(c.worker));
    rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = CreateModularPeerConnectionFactory(
        c.network ? network_.get() : nullptr, c.worker ? worker_.get() : nullptr,
        signaling_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr);
    ASSERT_TRUE(factory);
    PeerConnectionFactory* inner = Inner(factory);
    EXPECT_EQ(signaling_.get(), inner->signaling_thread());
    EXPECT_FALSE(inner->wraps_current_thread());
    if (c.network) {
      EXPECT_EQ(network_.get(), inner->network_thread());
    } else {
      ASSERT_NE(nullptr, inner->network_thread());
      EXPECT_NE(network_.get(), inner->network_thread());
      rtc::Thread* network = inner->network_thread();
      EXPECT_TRUE(network->Invoke<bool>(RTC_FROM_HERE, [network] { return network->IsCurrent(); }));
    }
    if (c.worker) {
      EXPECT_EQ(worker_.get(), inner->worker_thread());
    } else {
      ASSERT_NE(nullptr, inner->worker_thread());
      EXPECT_NE(worker_.get(), inner->worker_thread());
      rtc::Thread* worker = inner->worker_thread();
      EXPECT_TRUE(worker->Invoke<bool>(RTC_FROM_HERE, [worker] { return worker->IsCurrent(); }));
    }
  }
}

TEST_F(PeerConnectionFactoryTest, AdoptsTheCallingThreadAsSignalingThreadWrappingItWhenNeeded) {
  // A thread without a thread object gets one for the factory's lifetime.
  std::thread bare([this] {
    ASSERT_EQ(nullptr, rtc::ThreadManager::Instance()->CurrentThread());
    rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = CreateModularPeerConnectionFactory(
        network_.get(), worker_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(factory);
    EXPECT_TRUE(Inner(factory)->wraps_current_thread());
    EXPECT_EQ(rtc::ThreadManager::Instance()->CurrentThread(), Inner(factory)->signaling_thread());
    factory = nullptr;
    EXPECT_EQ(nullptr, rtc::ThreadManager::Instance()->CurrentThread());
  });
  bare.join();

  // A thread with one keeps it.
  signaling_->Invoke<void>(RTC_FROM_HERE, [this] {
    rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = CreateModularPeerConnectionFactory(
        network_.get(), worker_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(factory);
    EXPECT_FALSE(Inner(factory)->wraps_current_thread());
    EXPECT_EQ(signaling_.get(), Inner(factory)->signaling_thread());
  });
}

TEST_F(PeerConnectionFactoryTest, InitialisesWithAVoiceEngineThatRefusesWithoutCodecFactories) {
  kiv_test::CapturingLogSink log;
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = CreatePeerConnectionFactory(
      network_.get(), worker_.get(), signaling_.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr);
  ASSERT_TRUE(factory);
  EXPECT_TRUE(log.Contains("WebRtcVoiceEngine: no audio codec factories or processing module"));
  cricket::ChannelManager* channel_manager = Inner(factory)->channel_manager();
  ASSERT_TRUE(channel_manager);
  EXPECT_TRUE(channel_manager->initialized());
  ASSERT_NE(nullptr, channel_manager->media_engine());
  EXPECT_FALSE(factory->StartAecDump(3, 1000)) << "no dump writer in this system";
  // Local media objects need no media engine.
  rtc::scoped_refptr<MediaStreamInterface> stream = factory->CreateLocalMediaStream("quorix_stream");
  ASSERT_TRUE(stream);
  EXPECT_EQ("quorix_stream", stream->label());
}

TEST_F(PeerConnectionFactoryTest, MediaEngineRunsOnTheWorkerAndAFailedStartGivesNoFactory) {
  for (bool starts : {true, false}) {
    SCOPED_TRACE(starts);
    auto engine = std::make_unique<cricket::FakeMediaEngine>();
    cricket::FakeMediaEngine* fake = engine.get();
    rtc::Thread* destroyed_on = nullptr;
    fake->ReportDestructionTo(&destroyed_on);
    fake->init_result = starts;
    rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = Make(std::move(engine));
    if (!starts) {
      EXPECT_FALSE(factory);
      EXPECT_EQ(worker_.get(), destroyed_on) << "the failed factory is gone, engine and all";
      continue;
    }
    ASSERT_TRUE(factory);
    EXPECT_EQ(worker_.get(), fake->init_thread);
    EXPECT_EQ(1, fake->init_calls);

    EXPECT_TRUE(factory->StartAecDump(7, 4096));
    EXPECT_EQ(7, fake->aec_dump_file);
    EXPECT_EQ(4096, fake->aec_dump_max_size);
    EXPECT_EQ(worker_.get(), fake->aec_thread);
    factory->StopAecDump();
    EXPECT_EQ(rtc::kInvalidPlatformFileValue, fake->aec_dump_file);
    factory->ResetRoutingMode();
    EXPECT_EQ(1, fake->routing_mode_resets);
    EXPECT_FALSE(factory->StartRtcEventLog(7, 4096));
    EXPECT_FALSE(factory->StartRtcEventLog(7));
    factory->StopRtcEventLog();

    // The channel manager ends the engine on the worker when the factory
    // goes, on whichever thread its last reference is dropped.
    factory = nullptr;
    EXPECT_EQ(worker_.get(), destroyed_on);
  }
}

TEST_F(PeerConnectionFactoryTest, OptionsDefaultsAndCopy) {
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = Make(nullptr);
  ASSERT_TRUE(factory);
  const PeerConnectionFactoryInterface::Options defaults = Inner(factory)->options();
  EXPECT_EQ(0x10, defaults.network_ignore_mask);
  EXPECT_EQ(2, static_cast<int>(defaults.ssl_max_version));
  EXPECT_FALSE(defaults.disable_encryption);
  EXPECT_FALSE(defaults.crypto_options.enable_gcm_suites);
  EXPECT_FALSE(defaults.crypto_options.encrypt_header_extensions);

  PeerConnectionFactoryInterface::Options changed;
  changed.network_ignore_mask = 0x4;
  changed.crypto_options.enable_gcm_suites = true;
  factory->SetOptions(changed);
  EXPECT_EQ(0x4, Inner(factory)->options().network_ignore_mask);
  EXPECT_TRUE(Inner(factory)->options().crypto_options.enable_gcm_suites);
}

TEST_F(PeerConnectionFactoryTest, PeerConnectionGetsACallOnlyWithAMediaEngineAndACallFactory) {
  struct Case {
    bool media_engine, call_factory;
  } cases[] = {{true, true}, {false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.media_engine) + std::to_string(c.call_factory));
    auto call_factory = std::make_unique<FakeCallFactory>();
    FakeCallFactory* calls = call_factory.get();
    rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = Make(
        c.media_engine ? std::make_unique<cricket::FakeMediaEngine>() : nullptr,
        c.call_factory ? std::move(call_factory) : nullptr);
    ASSERT_TRUE(factory);
    QuietPeerConnectionObserver observer;
    rtc::scoped_refptr<PeerConnectionInterface> pc =
        factory->CreatePeerConnection(ConfigurationWithCertificate(), nullptr, nullptr, &observer);
    ASSERT_TRUE(pc);
    EXPECT_FALSE(pc->StartRtcEventLog(3, 1000));
    if (!c.media_engine || !c.call_factory) {
      EXPECT_EQ(nullptr, pc->GetCall());
      continue;
    }
    ASSERT_EQ(1, calls->calls_created);
    EXPECT_EQ(calls->last_call, pc->GetCall());
    EXPECT_EQ(worker_.get(), calls->created_on);
    const Call::Config& config = calls->last_call->config();
    EXPECT_EQ(30000, config.bitrate_config.min_bitrate_bps);
    EXPECT_EQ(300000, config.bitrate_config.start_bitrate_bps);
    EXPECT_EQ(2000000, config.bitrate_config.max_bitrate_bps);
    EXPECT_NE(nullptr, config.event_log);
    EXPECT_EQ(nullptr, config.audio_processing);
    rtc::Thread* destroyed_on = nullptr;
    calls->last_call->set_destroyed_on(&destroyed_on);
    pc->Close();
    pc = nullptr;
    EXPECT_EQ(worker_.get(), destroyed_on);
  }
}

TEST_F(PeerConnectionFactoryTest, PortAllocatorIgnoresTheOptionsAdapterMaskSetOnTheNetworkThread) {
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = Make(nullptr);
  ASSERT_TRUE(factory);
  rtc::BasicNetworkManager network_manager;
  QuietPeerConnectionObserver observer;
  struct Case {
    std::optional<int> option;
    int expected;
  } cases[] = {{std::nullopt, 0x10}, {0x4, 0x4}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.option) {
      PeerConnectionFactoryInterface::Options options;
      options.network_ignore_mask = *c.option;
      factory->SetOptions(options);
    }
    int mask = -1;
    rtc::Thread* thread = nullptr;
    rtc::scoped_refptr<PeerConnectionInterface> pc = factory->CreatePeerConnection(
        ConfigurationWithCertificate(),
        std::make_unique<RecordingPortAllocator>(&network_manager, &mask, &thread), nullptr,
        &observer);
    ASSERT_TRUE(pc);
    EXPECT_EQ(c.expected, mask);
    EXPECT_EQ(network_.get(), thread);
    pc->Close();
  }
}

TEST_F(PeerConnectionFactoryTest, VideoSourceOverAPlainCapturerTakesItOver) {
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory = Make(nullptr);
  ASSERT_TRUE(factory);
  rtc::scoped_refptr<VideoTrackSourceInterface> source =
      factory->CreateVideoSource(new cricket::FakeVideoCapturer());
  ASSERT_TRUE(source);
  rtc::scoped_refptr<VideoTrackInterface> track = factory->CreateVideoTrack("camera", source.get());
  ASSERT_TRUE(track);
  EXPECT_EQ("camera", track->id());
  EXPECT_EQ(source.get(), track->GetSource());
}

}  // namespace
}  // namespace webrtc
