#include "webrtc/rtc_base/rtccertificategenerator.h"

#include <algorithm>

#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

const char kIdentityName[] = "WebRTC";
const uint64_t kYearInSeconds = 365 * 24 * 60 * 60;

enum { MSG_GENERATE, MSG_GENERATE_DONE };

// One asynchronous request: generated on the worker thread, reported on the
// signalling thread. Every message carries a holder of one reference to it,
// so it lives until the done message is handled or dropped.
class RTCCertificateGenerationTask : public RefCountInterface,
                                     public MessageHandler {
 public:
  RTCCertificateGenerationTask(
      Thread* signaling_thread,
      const KeyParams& key_params,
      const std::optional<uint64_t>& expires_ms,
      const scoped_refptr<RTCCertificateGeneratorCallback>& callback)
      : signaling_thread_(signaling_thread),
        key_params_(key_params),
        expires_ms_(expires_ms),
        callback_(callback) {}

  void OnMessage(Message* msg) override {
    switch (msg->message_id) {
      case MSG_GENERATE:
        certificate_ =
            RTCCertificateGenerator::GenerateCertificate(key_params_,
                                                         expires_ms_);
        signaling_thread_->Post(RTC_FROM_HERE, this, MSG_GENERATE_DONE,
                                msg->data);
        break;
      case MSG_GENERATE_DONE:
        if (certificate_)
          callback_->OnSuccess(certificate_);
        else
          callback_->OnFailure();
        // Drops the last reference: nothing of |this| after this line.
        delete msg->data;
        return;
      default:
        break;
    }
  }

 protected:
  ~RTCCertificateGenerationTask() override = default;

 private:
  Thread* const signaling_thread_;
  const KeyParams key_params_;
  const std::optional<uint64_t> expires_ms_;
  const scoped_refptr<RTCCertificateGeneratorCallback> callback_;
  scoped_refptr<RTCCertificate> certificate_;
};

class TaskHolder : public MessageData {
 public:
  explicit TaskHolder(scoped_refptr<RTCCertificateGenerationTask> task)
      : task_(std::move(task)) {}

 private:
  const scoped_refptr<RTCCertificateGenerationTask> task_;
};

}  // namespace

scoped_refptr<RTCCertificate> RTCCertificateGenerator::GenerateCertificate(
    const KeyParams& key_params,
    const std::optional<uint64_t>& expires_ms) {
  if (!key_params.IsValid())
    return nullptr;
  std::unique_ptr<SSLIdentity> identity;
  if (expires_ms) {
    uint64_t lifetime = std::min(*expires_ms / 1000, kYearInSeconds);
    identity = SSLIdentity::GenerateWithExpiration(
        kIdentityName, key_params, static_cast<int64_t>(lifetime));
  } else {
    identity = SSLIdentity::Generate(kIdentityName, key_params);
  }
  if (!identity)
    return nullptr;
  return RTCCertificate::Create(std::move(identity));
}

RTCCertificateGenerator::RTCCertificateGenerator(Thread* signaling_thread,
                                                 Thread* worker_thread)
    : signaling_thread_(signaling_thread), worker_thread_(worker_thread) {}

void RTCCertificateGenerator::GenerateCertificateAsync(
    const KeyParams& key_params,
    const std::optional<uint64_t>& expires_ms,
    const scoped_refptr<RTCCertificateGeneratorCallback>& callback) {
  scoped_refptr<RTCCertificateGenerationTask> task(
      new RefCountedObject<RTCCertificateGenerationTask>(
          signaling_thread_, key_params, expires_ms,
          callback));
  worker_thread_->Post(RTC_FROM_HERE, task.get(), MSG_GENERATE,
                       new TaskHolder(task));
}

}  // namespace rtc
