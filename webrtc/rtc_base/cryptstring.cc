/*
 * Implements the two stores for a secret and the CryptString that owns one of them and forwards to
 * it. Copies go through the virtual Copy, so each CryptString has its own store, and its pointer
 * is never null.
 */
#include "webrtc/rtc_base/cryptstring.h"

#include <string.h>

#include "webrtc/rtc_base/stringencode.h"

namespace rtc {

void EmptyCryptStringImpl::CopyTo(char* dest, bool null_terminate) const {
  if (null_terminate)
    *dest = '\0';
}

void InsecureCryptStringImpl::CopyTo(char* dest, bool null_terminate) const {
  // The caller's buffer needs GetLength() bytes, plus one when null_terminate is set.
  memcpy(dest, password_.data(), password_.size());
  if (null_terminate)
    dest[password_.size()] = '\0';
}

std::string InsecureCryptStringImpl::UrlEncode() const {
  return s_transform(password_, url_encode);
}

CryptStringImpl* InsecureCryptStringImpl::Copy() const {
  return new InsecureCryptStringImpl(password_);
}

void InsecureCryptStringImpl::CopyRawTo(
    std::vector<unsigned char>* dest) const {
  dest->assign(password_.begin(), password_.end());
}

CryptString::CryptString() : impl_(new EmptyCryptStringImpl()) {}

CryptString::CryptString(const CryptStringImpl& impl) : impl_(impl.Copy()) {}

CryptString::CryptString(const CryptString& other)
    : impl_(other.impl_->Copy()) {}

CryptString& CryptString::operator=(const CryptString& other) {
  // Copy finishes before reset deletes the old store.
  if (this != &other)
    impl_.reset(other.impl_->Copy());
  return *this;
}

CryptString::~CryptString() = default;

void CryptString::Clear() { impl_.reset(new EmptyCryptStringImpl()); }

}  // namespace rtc
