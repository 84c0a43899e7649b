/*
 * Implements a reference-counted holder that hands its bytes to a release callback when the count
 * drops to zero. The copying variant is the same holder with a callback that deletes its private
 * copy.
 */
#include "webrtc/api/video/encoded_data_holder.h"

#include <string.h>

#include <atomic>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {
namespace {

class ReleasingHolder final : public EncodedDataHolder {
 public:
  ReleasingHolder(const uint8_t* data, EncodedDataReleaser release, void* user_data)
      : data_(data), release_(release), user_data_(user_data) {}

  const uint8_t* data() const override { return data_; }
  void AddRef() override { references_.fetch_add(1, std::memory_order_relaxed); }
  void Release() override {
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. Acquire-release
    // ordering makes the other owners' earlier accesses happen before the data is freed.
    const int before = references_.fetch_sub(1, std::memory_order_acq_rel);
    RTC_CHECK_GT(before, 0);
    if (before != 1) return;
    // A null callback leaves the data alone; only the holder is deleted.
    if (release_) release_(data_, user_data_);
    delete this;
  }

 private:
  ~ReleasingHolder() override = default;

  const uint8_t* const data_;
  const EncodedDataReleaser release_;
  void* const user_data_;
  std::atomic<int> references_{1};
};

void DeleteCopy(const uint8_t* data, void*) { delete[] data; }

}  // namespace

EncodedDataHolder* CreateEncodedDataHolder(const uint8_t* data, EncodedDataReleaser release,
                                           void* user_data) {
  return new ReleasingHolder(data, release, user_data);
}

EncodedDataHolder* CopyIntoEncodedDataHolder(const uint8_t* bytes, size_t length) {
  uint8_t* copy = new uint8_t[length];
  // memcpy must not be given a null pointer even for zero bytes.
  if (length > 0) memcpy(copy, bytes, length);
  return CreateEncodedDataHolder(copy, &DeleteCopy, nullptr);
}

}  // namespace webrtc
