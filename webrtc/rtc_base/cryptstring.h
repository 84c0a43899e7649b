#ifndef WEBRTC_RTC_BASE_CRYPTSTRING_H_
#define WEBRTC_RTC_BASE_CRYPTSTRING_H_

#include <stddef.h>

#include <memory>
#include <string>
#include <vector>

namespace rtc {

// Where a secret text (a password) is kept; a CryptString hands it out only
// through these operations.
class CryptStringImpl {
 public:
  virtual ~CryptStringImpl() = default;
  virtual size_t GetLength() const = 0;
  // Writes the text and, when asked, a terminating zero byte.
  virtual void CopyTo(char* dest, bool null_terminate) const = 0;
  virtual std::string UrlEncode() const = 0;
  virtual CryptStringImpl* Copy() const = 0;
  // Replaces |dest|'s content with the text's bytes.
  virtual void CopyRawTo(std::vector<unsigned char>* dest) const = 0;
};

// No secret at all.
class EmptyCryptStringImpl : public CryptStringImpl {
 public:
  size_t GetLength() const override { return 0; }
  void CopyTo(char* dest, bool null_terminate) const override;
  std::string UrlEncode() const override { return std::string(); }
  CryptStringImpl* Copy() const override { return new EmptyCryptStringImpl(); }
  void CopyRawTo(std::vector<unsigned char>* dest) const override {
    dest->clear();
  }
};

// The secret in plain process memory, as settings deliver it.
class InsecureCryptStringImpl : public CryptStringImpl {
 public:
  InsecureCryptStringImpl() = default;
  explicit InsecureCryptStringImpl(const std::string& password)
      : password_(password) {}

  std::string& password() { return password_; }
  const std::string& password() const { return password_; }

  size_t GetLength() const override { return password_.size(); }
  void CopyTo(char* dest, bool null_terminate) const override;
  std::string UrlEncode() const override;
  CryptStringImpl* Copy() const override;
  void CopyRawTo(std::vector<unsigned char>* dest) const override;

 private:
  std::string password_;
};

// A secret text that is copied by value but never printed.
class CryptString {
 public:
  CryptString();
  explicit CryptString(const CryptStringImpl& impl);
  CryptString(const CryptString& other);
  CryptString& operator=(const CryptString& other);
  ~CryptString();

  size_t GetLength() const { return impl_->GetLength(); }
  void CopyTo(char* dest, bool null_terminate) const {
    impl_->CopyTo(dest, null_terminate);
  }
  std::string UrlEncode() const { return impl_->UrlEncode(); }
  void CopyRawTo(std::vector<unsigned char>* dest) const {
    impl_->CopyRawTo(dest);
  }
  // Back to the empty secret.
  void Clear();

 private:
  std::unique_ptr<const CryptStringImpl> impl_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_CRYPTSTRING_H_
