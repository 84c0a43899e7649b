#include "webrtc/rtc_base/rtccertificategenerator.h"

#include <time.h>

#include <limits>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

TEST(RTCCertificateGeneratorTest, SynchronousLifetimes) {
  const int64_t now = time(nullptr);
  struct Case {
    std::optional<uint64_t> expires_ms;
    int64_t lifetime;
  } const kCases[] = {
      {999, 0},  // Whole seconds only.
      {std::numeric_limits<uint64_t>::max(), 31536000},  // Capped at a year.
      {5000, 5},
      {std::nullopt, 30 * 86400},
  };
  for (const Case& c : kCases) {
    scoped_refptr<RTCCertificate> certificate =
        RTCCertificateGenerator::GenerateCertificate(KeyParams(KT_ECDSA),
                                                     c.expires_ms);
    ASSERT_TRUE(certificate);
    EXPECT_NEAR(now + c.lifetime,
                certificate->ssl_certificate().CertificateExpirationTime(), 5)
        << c.lifetime;
  }
  EXPECT_EQ(nullptr, RTCCertificateGenerator::GenerateCertificate(
                         KeyParams::RSA(1024), std::nullopt));
}

class RecordingCallback : public RTCCertificateGeneratorCallback {
 public:
  explicit RecordingCallback(Thread* expected_thread)
      : expected_thread_(expected_thread) {}

  void OnSuccess(const scoped_refptr<RTCCertificate>& certificate) override {
    certificate_ = certificate;
    Done();
  }
  void OnFailure() override { Done(); }

  bool Wait(int timeout_ms) { return done_.Wait(timeout_ms); }
  bool ran_on_expected_thread() const { return ran_on_expected_thread_; }
  bool ran_after_request_returned() const { return after_return_; }
  void set_request_returned() { request_returned_ = true; }
  scoped_refptr<RTCCertificate> certificate() const { return certificate_; }

 private:
  void Done() {
    ran_on_expected_thread_ = expected_thread_->IsCurrent();
    after_return_ = request_returned_;
    done_.Set();
  }

  Thread* const expected_thread_;
  Event done_{false, false};
  bool ran_on_expected_thread_ = false;
  bool request_returned_ = false;
  bool after_return_ = false;
  scoped_refptr<RTCCertificate> certificate_;
};

class RTCCertificateGeneratorAsyncTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(signaling_->Start());
    ASSERT_TRUE(worker_->Start());
  }

  // Asks on the signalling thread; returns once the callback has run.
  scoped_refptr<RecordingCallback> Generate(const KeyParams& params) {
    scoped_refptr<RecordingCallback> callback(
        new RefCountedObject<RecordingCallback>(signaling_.get()));
    RTCCertificateGenerator generator(signaling_.get(), worker_.get());
    signaling_->Invoke<void>(RTC_FROM_HERE, [&] {
      generator.GenerateCertificateAsync(params, std::nullopt, callback);
      callback->set_request_returned();
    });
    EXPECT_TRUE(callback->Wait(30000));
    return callback;
  }

  std::unique_ptr<Thread> signaling_ = Thread::Create();
  std::unique_ptr<Thread> worker_ = Thread::Create();
};

TEST_F(RTCCertificateGeneratorAsyncTest, SuccessArrivesOnTheSignalingThread) {
  scoped_refptr<RecordingCallback> callback = Generate(KeyParams(KT_ECDSA));
  ASSERT_TRUE(callback->certificate());
  EXPECT_TRUE(callback->ran_on_expected_thread());
  EXPECT_TRUE(callback->ran_after_request_returned());
  std::string algorithm;
  EXPECT_TRUE(callback->certificate()->ssl_certificate().GetSignatureDigestAlgorithm(
      &algorithm));
}

TEST_F(RTCCertificateGeneratorAsyncTest, InvalidParametersFail) {
  scoped_refptr<RecordingCallback> callback = Generate(KeyParams::RSA(512));
  EXPECT_EQ(nullptr, callback->certificate());
  EXPECT_TRUE(callback->ran_on_expected_thread());
  EXPECT_TRUE(callback->ran_after_request_returned());
}

TEST_F(RTCCertificateGeneratorAsyncTest, StoppedWorkerDropsTheRequestSilently) {
  worker_->Stop();
  scoped_refptr<RefCountedObject<RecordingCallback>> callback(
      new RefCountedObject<RecordingCallback>(signaling_.get()));
  {
    RTCCertificateGenerator generator(signaling_.get(), worker_.get());
    generator.GenerateCertificateAsync(KeyParams(), std::nullopt, callback);
  }
  // A stopped thread drops what is posted to it, and the task with it.
  EXPECT_FALSE(callback->Wait(200));
  EXPECT_TRUE(callback->HasOneRef());
}

}  // namespace
}  // namespace rtc
