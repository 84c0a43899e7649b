/*
 * Manages the buffer's storage: SetData goes through Reserve, which allocates only when the
 * capacity is too small and then takes one byte more than the capacity, so that a zero can follow
 * even full content.
 */
#include "ua/signal/quorix_ws/quorix_aes/quorix_encrypt_data.h"

#include <cstring>
#include <new>

#include "webrtc/rtc_base/logging.h"

int QuorixEncryptData::Reserve(int32_t n) {
  if (n < 0) {
    n = 0;
  }
  if (capacity_ < n) {
    Release();
    data_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(n) + 1]);
    if (!data_) {
      RTC_LOG(LS_ERROR) << "realloc encrypt_string failed.  length=" << n;
      return -1;
    }
    capacity_ = n;
  }
  // Clears the whole storage, not just `n` bytes, so no earlier content is left behind a shorter
  // one.
  if (data_) {
    std::memset(data_.get(), 0, static_cast<size_t>(capacity_) + 1);
  }
  length_ = 0;
  return 0;
}

// The bytes must not lie in this buffer's own storage: Reserve clears or frees it before the copy.
int QuorixEncryptData::SetData(const uint8_t* bytes, int32_t n) {
  if (bytes == nullptr || n < 0) {
    RTC_LOG(LS_ERROR) << "SetData failed.";
    return -1;
  }
  if (Reserve(n) != 0) {
    RTC_LOG(LS_ERROR) << "no memory.";
    return -1;
  }
  if (n > 0) {
    std::memcpy(data_.get(), bytes, static_cast<size_t>(n));
  }
  length_ = n;
  return 0;
}

int QuorixEncryptData::SetLength(int32_t n) {
  // Never beyond the storage: the zero byte after the content must stay.
  length_ = n < 0 ? 0 : (n > capacity_ ? capacity_ : n);
  return 0;
}

void QuorixEncryptData::Release() {
  data_.reset();
  length_ = 0;
  capacity_ = 0;
}
