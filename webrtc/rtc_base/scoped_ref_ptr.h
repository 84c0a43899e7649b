#ifndef WEBRTC_RTC_BASE_SCOPED_REF_PTR_H_
#define WEBRTC_RTC_BASE_SCOPED_REF_PTR_H_

#include <cstddef>
#include <utility>

namespace rtc {

// Holds one reference to a reference-counted T (anything with AddRef/Release).
template <class T>
class scoped_refptr {
 public:
  scoped_refptr() = default;
  scoped_refptr(std::nullptr_t) {}  // NOLINT: implicit on purpose, like a pointer
  scoped_refptr(T* p) : ptr_(p) {   // NOLINT
    if (ptr_) ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr& r) : scoped_refptr(r.ptr_) {}
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r) : scoped_refptr(r.get()) {}  // NOLINT
  scoped_refptr(scoped_refptr&& r) noexcept : ptr_(r.release()) {}
  template <typename U>
  scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release()) {}  // NOLINT
  ~scoped_refptr() {
    if (ptr_) ptr_->Release();
  }

  scoped_refptr& operator=(T* p) {
    scoped_refptr(p).swap(*this);
    return *this;
  }
  scoped_refptr& operator=(const scoped_refptr& r) { return *this = r.ptr_; }
  scoped_refptr& operator=(scoped_refptr&& r) noexcept {
    scoped_refptr(std::move(r)).swap(*this);
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // Gives up the reference without releasing it.
  T* release() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }
  void swap(scoped_refptr& r) noexcept { std::swap(ptr_, r.ptr_); }

  friend bool operator==(const scoped_refptr& a, const scoped_refptr& b) { return a.ptr_ == b.ptr_; }
  friend bool operator!=(const scoped_refptr& a, const scoped_refptr& b) { return a.ptr_ != b.ptr_; }
  friend bool operator==(const scoped_refptr& a, std::nullptr_t) { return a.ptr_ == nullptr; }
  friend bool operator!=(const scoped_refptr& a, std::nullptr_t) { return a.ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SCOPED_REF_PTR_H_
