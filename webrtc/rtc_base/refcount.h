#ifndef WEBRTC_RTC_BASE_REFCOUNT_H_
#define WEBRTC_RTC_BASE_REFCOUNT_H_

namespace rtc {

enum class RefCountReleaseStatus { kDroppedLastRef, kOtherRefsRemained };

// Interface of reference-counted objects shared across threads. Objects are
// created through RefCountedObject<T> and held by scoped_refptr<T>.
class RefCountInterface {
 public:
  virtual void AddRef() const = 0;
  virtual RefCountReleaseStatus Release() const = 0;

 protected:
  virtual ~RefCountInterface() = default;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_REFCOUNT_H_
