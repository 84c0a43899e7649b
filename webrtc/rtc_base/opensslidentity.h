#ifndef WEBRTC_RTC_BASE_OPENSSLIDENTITY_H_
#define WEBRTC_RTC_BASE_OPENSSLIDENTITY_H_

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "webrtc/rtc_base/sslidentity.h"

namespace rtc {

// Logs every error queued in OpenSSL's error queue, oldest first, each as
// "<prefix>: <error text>", and empties the queue.
void LogSSLErrors(const std::string& prefix);

// One counted reference to an OpenSSL key.
class OpenSSLKeyPair {
 public:
  // Takes the caller's reference to |pkey|.
  explicit OpenSSLKeyPair(EVP_PKEY* pkey) : pkey_(pkey) {}
  virtual ~OpenSSLKeyPair();
  OpenSSLKeyPair(const OpenSSLKeyPair&) = delete;
  OpenSSLKeyPair& operator=(const OpenSSLKeyPair&) = delete;

  // A new key pair; null on failure.
  static std::unique_ptr<OpenSSLKeyPair> Generate(const KeyParams& key_params);

  // A new object sharing the key.
  virtual std::unique_ptr<OpenSSLKeyPair> GetReference();

  EVP_PKEY* pkey() const { return pkey_; }
  // Unencrypted PKCS#8 PEM; empty on failure.
  std::string PrivateKeyToPEMString() const;
  // SubjectPublicKeyInfo PEM; empty on failure.
  std::string PublicKeyToPEMString() const;

 private:
  EVP_PKEY* pkey_;
};

// One counted reference to an OpenSSL certificate.
class OpenSSLCertificate : public SSLCertificate {
 public:
  // Adds its own reference to |x509|.
  explicit OpenSSLCertificate(X509* x509);
  ~OpenSSLCertificate() override;
  OpenSSLCertificate(const OpenSSLCertificate&) = delete;
  OpenSSLCertificate& operator=(const OpenSSLCertificate&) = delete;

  // A self-signed certificate for |key_pair|; null on failure.
  static std::unique_ptr<OpenSSLCertificate> Generate(
      OpenSSLKeyPair* key_pair,
      const SSLIdentityParams& params);

  std::unique_ptr<SSLCertificate> GetReference() const override;
  std::string ToPEMString() const override;
  void ToDER(Buffer* der_buffer) const override;
  bool GetSignatureDigestAlgorithm(std::string* algorithm) const override;
  bool ComputeDigest(const std::string& algorithm,
                     unsigned char* digest,
                     size_t size,
                     size_t* length) const override;
  int64_t CertificateExpirationTime() const override;

  X509* x509() const { return x509_; }
  void AddReference() const;

  // The |algorithm| digest of |x509|'s DER encoding.
  static bool ComputeDigest(const X509* x509,
                            const std::string& algorithm,
                            unsigned char* digest,
                            size_t size,
                            size_t* length);

 private:
  X509* x509_;
};

// A key pair with the certificate made from it.
class OpenSSLIdentity : public SSLIdentity {
 public:
  OpenSSLIdentity(std::unique_ptr<OpenSSLKeyPair> key_pair,
                  std::unique_ptr<OpenSSLCertificate> certificate);
  ~OpenSSLIdentity() override;
  OpenSSLIdentity(const OpenSSLIdentity&) = delete;
  OpenSSLIdentity& operator=(const OpenSSLIdentity&) = delete;

  // Valid from one day before now until |certificate_lifetime| seconds after
  // now; null when that window is empty or generation fails.
  static std::unique_ptr<OpenSSLIdentity> GenerateWithExpiration(
      const std::string& common_name,
      const KeyParams& key_params,
      int64_t certificate_lifetime);
  static std::unique_ptr<OpenSSLIdentity> GenerateInternal(
      const SSLIdentityParams& params);

  std::unique_ptr<SSLIdentity> GetReference() const override;
  const OpenSSLCertificate& certificate() const override;
  std::string PrivateKeyToPEMString() const override;
  std::string PublicKeyToPEMString() const override;

  // Installs the certificate and the private key into |ctx|.
  bool ConfigureIdentity(SSL_CTX* ctx);

 private:
  std::unique_ptr<OpenSSLKeyPair> key_pair_;
  std::unique_ptr<OpenSSLCertificate> certificate_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_OPENSSLIDENTITY_H_
