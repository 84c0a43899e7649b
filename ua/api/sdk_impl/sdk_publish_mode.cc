// Publish mode: a call of two may publish a single camera stream; from the
// third participant on the SDK core publishes in multi-stream mode for good.
#include "ua/api/sdk_impl/sdk_stream_operations.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"

namespace {

constexpr uint32_t kMultiStreamMode = 1;
constexpr uint64_t kMultiStreamParticipants = 3;

}  // namespace

uint32_t SdkStreamOperations::GetPublishMode() {
  const uint32_t mode = mStreamMode;
  SDK_LOG(LS_INFO) << "GetPublishMode---mStreamMode=" << mode;
  return mode;
}

int SdkStreamOperations::UpdatePublishMode(uint64_t participant_count) {
  SDK_LOG(LS_INFO) << "UpdatePublishMode---participant_count=" << participant_count;
  const bool single_stream = owner_->single_stream_enabled();
  if (!single_stream) {
    SDK_LOG(LS_ERROR) << "UpdatePublishMode---enable_1v1_singlestream = " << single_stream;
    return -1;
  }
  if (participant_count < kMultiStreamParticipants || mStreamMode != 0) return 0;
  mStreamMode = kMultiStreamMode;
  SDK_LOG(LS_INFO) << "UpdatePublishMode---ChangeToMultiStreamMode.";
  SdkPublishConfig requested;
  {
    rtc::MutexLock lock(&mutex_);
    if (pub_configs_[kDefaultPublishCallId].camera_large) return 0;
    if (!publish_config_.camera_large) return 0;
    requested = publish_config_;
  }
  // The small camera stream that single-stream mode left out is published now.
  Republish(requested);
  return 0;
}
