/*
 * Makes OpenSSL keys and self-signed certificates, wraps them in counted references and installs
 * them into an SSL_CTX. Generation runs from GenerateWithExpiration, which fixes the validity
 * window, through GenerateInternal to the key pair and then to the certificate signed with it. The
 * two wrappers differ in ownership: a key pair takes over the caller's reference, while a
 * certificate adds its own and leaves the caller's to be freed. Generation failures come back as
 * null, but a certificate that cannot be written as PEM or DER ends the process.
 */
#include "webrtc/rtc_base/opensslidentity.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <time.h>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/openssldigest.h"

namespace rtc {
namespace {

// Generated certificates are valid from one day before they were made.
const int64_t kCertificateWindowInSeconds = 86400;
// The top bit is forced to one when the serial is drawn, so it is never zero and always fills 64
// bits. As a positive DER integer it takes 9 bytes, within the 20 that X.509 allows.
const int kSerialRandomBits = 64;
const int kCommonNameRandomLength = 8;

// Runs the key generation steps shared by EC and RSA; the caller owns the result, which is null on
// failure. `configure` has to run between the init and the generation, since the context accepts
// parameters only once it is initialised, and it reports failure as OpenSSL does, with 0 or less.
EVP_PKEY* GenerateWith(const char* algorithm,
                       int (*configure)(EVP_PKEY_CTX*, const KeyParams&),
                       const KeyParams& key_params) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr);
  EVP_PKEY* pkey = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx) <= 0 || configure(ctx, key_params) <= 0 ||
      EVP_PKEY_keygen(ctx, &pkey) <= 0) {
    // Usually still null here, which EVP_PKEY_free accepts.
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  return pkey;
}

// Ignores the parameters because Generate has already turned down every curve but P-256.
int ConfigureEc(EVP_PKEY_CTX* ctx, const KeyParams&) {
  // Named-curve encoding is OpenSSL 3's default.
  return EVP_PKEY_CTX_set_group_name(ctx, "prime256v1");
}

int ConfigureRsa(EVP_PKEY_CTX* ctx, const KeyParams& key_params) {
  RSAParams rsa = key_params.rsa_params();
  // The setter copies the exponent, so it is freed here whether or not the calls succeed.
  BIGNUM* exponent = BN_new();
  int ok = exponent && BN_set_word(exponent, rsa.pub_exp) &&
           EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, rsa.mod_size) > 0 &&
           EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, exponent) > 0;
  BN_free(exponent);
  return ok;
}

// Reads a memory BIO's contents as text.
std::string BioToString(BIO* bio) {
  // The pointer leads into the BIO's own buffer, which is not null-terminated. The string copies
  // it by length, so it stays valid after the caller frees the BIO.
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  return std::string(data, length);
}

}  // namespace

void LogSSLErrors(const std::string& prefix) {
  char error_buf[200];
  unsigned long err;
  // ERR_get_error removes what it returns, so the loop ends and no old entry is blamed on a later
  // call. The queue belongs to the calling thread, so this has to run on the thread where the
  // failure happened.
  while ((err = ERR_get_error()) != 0) {
    ERR_error_string_n(err, error_buf, sizeof(error_buf));
    RTC_LOG(LS_ERROR) << prefix << ": " << error_buf << "\n";
  }
}

// --- OpenSSLKeyPair ---

std::unique_ptr<OpenSSLKeyPair> OpenSSLKeyPair::Generate(
    const KeyParams& key_params) {
  RTC_LOG(LS_INFO) << "Making key pair";
  // Stays null on each failing branch, so the single check below handles an unknown curve, an
  // unknown type and a failed generation alike.
  EVP_PKEY* pkey = nullptr;
  if (key_params.type() == KT_ECDSA) {
    if (key_params.ec_curve() != EC_NIST_P256) {
      RTC_LOG(LS_ERROR) << "ECDSA key requested for unknown curve";
    } else if (!(pkey = GenerateWith("EC", ConfigureEc, key_params))) {
      RTC_LOG(LS_ERROR) << "Failed to make EC key pair";
    }
  } else if (key_params.type() == KT_RSA) {
    if (!(pkey = GenerateWith("RSA", ConfigureRsa, key_params)))
      RTC_LOG(LS_ERROR) << "Failed to make RSA key pair";
  } else {
    RTC_LOG(LS_ERROR) << "Key type requested not understood";
  }
  if (!pkey) {
    LogSSLErrors("Generating key pair");
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "Returning key pair";
  return std::make_unique<OpenSSLKeyPair>(pkey);
}

OpenSSLKeyPair::~OpenSSLKeyPair() {
  EVP_PKEY_free(pkey_);
}

std::unique_ptr<OpenSSLKeyPair> OpenSSLKeyPair::GetReference() {
  // The constructor adds no reference, so the count is raised first, for example from 1 to 2.
  // Without this, two destructors would release the same reference.
  EVP_PKEY_up_ref(pkey_);
  return std::make_unique<OpenSSLKeyPair>(pkey_);
}

std::string OpenSSLKeyPair::PrivateKeyToPEMString() const {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) {
    RTC_LOG(LS_ERROR) << "PrivateKeyToPEMString" << ": "
                      << "Failed to allocate temporary memory bio";
    return std::string();
  }
  std::string pem;
  // The null cipher writes the key in clear text, so the returned string is itself secret
  // material.
  if (PEM_write_bio_PrivateKey(bio, pkey_, nullptr, nullptr, 0, nullptr,
                               nullptr)) {
    pem = BioToString(bio);
  } else {
    RTC_LOG(LS_ERROR) << "PrivateKeyToPEMString" << ": "
                      << "Failed to write private key";
  }
  BIO_free(bio);
  return pem;
}

std::string OpenSSLKeyPair::PublicKeyToPEMString() const {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) {
    RTC_LOG(LS_ERROR) << "PublicKeyToPEMString" << ": "
                      << "Failed to allocate temporary memory bio";
    return std::string();
  }
  std::string pem;
  if (PEM_write_bio_PUBKEY(bio, pkey_)) {
    pem = BioToString(bio);
  } else {
    RTC_LOG(LS_ERROR) << "PublicKeyToPEMString" << ": "
                      << "Failed to write public key";
  }
  BIO_free(bio);
  return pem;
}

// --- OpenSSLCertificate ---

OpenSSLCertificate::OpenSSLCertificate(X509* x509) : x509_(x509) {
  AddReference();
}

OpenSSLCertificate::~OpenSSLCertificate() {
  X509_free(x509_);
}

// Works on a const object because the count lives in the X509. The destructor gives back only the
// constructor's reference; each further call needs its own X509_free.
void OpenSSLCertificate::AddReference() const {
  X509_up_ref(x509_);
}

std::unique_ptr<OpenSSLCertificate> OpenSSLCertificate::Generate(
    OpenSSLKeyPair* key_pair,
    const SSLIdentityParams& params) {
  // A copy, because an empty common name is replaced by a random one of 8 characters and the
  // caller's parameters stay unchanged.
  SSLIdentityParams actual = params;
  if (actual.common_name.empty())
    actual.common_name = CreateRandomString(kCommonNameRandomLength);
  RTC_LOG(LS_INFO) << "Making certificate for " << actual.common_name;

  X509* x509 = X509_new();
  BIGNUM* serial = BN_new();
  X509_NAME* name = X509_NAME_new();
  // The chain stops at the first failure, so no later call sees a null object. Version 2 means
  // X.509 v3, as the field counts from zero, and the same name as subject and issuer marks the
  // certificate as self-signed. Signing has to stay last: the signature covers the other fields,
  // and a change after it would make it invalid.
  bool ok =
      x509 && serial && name && X509_set_pubkey(x509, key_pair->pkey()) &&
      BN_rand(serial, kSerialRandomBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) &&
      BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(x509)) &&
      X509_set_version(x509, 2) &&
      X509_NAME_add_entry_by_NID(
          name, NID_commonName, MBSTRING_UTF8,
          reinterpret_cast<const unsigned char*>(actual.common_name.c_str()),
          -1, -1, 0) &&
      X509_set_subject_name(x509, name) && X509_set_issuer_name(x509, name) &&
      ASN1_TIME_set(X509_getm_notBefore(x509),
                    static_cast<time_t>(actual.not_before)) &&
      ASN1_TIME_set(X509_getm_notAfter(x509),
                    static_cast<time_t>(actual.not_after)) &&
      X509_sign(x509, key_pair->pkey(), EVP_sha256()) > 0;
  // The certificate holds copies of the serial and the name, so both are freed on success and on
  // failure.
  BN_free(serial);
  X509_NAME_free(name);
  if (!ok) {
    X509_free(x509);
    LogSSLErrors("Generating certificate");
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "Returning certificate";
  auto certificate = std::make_unique<OpenSSLCertificate>(x509);
  // The wrapper raised the count from 1 to 2; dropping the creation reference leaves the wrapper
  // as sole owner.
  X509_free(x509);
  return certificate;
}

std::unique_ptr<SSLCertificate> OpenSSLCertificate::GetReference() const {
  return std::make_unique<OpenSSLCertificate>(x509_);
}

std::string OpenSSLCertificate::ToPEMString() const {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio || !PEM_write_bio_X509(bio, x509_))
    RTC_FATAL() << "unreachable code";
  std::string pem = BioToString(bio);
  BIO_free(bio);
  return pem;
}

void OpenSSLCertificate::ToDER(Buffer* der_buffer) const {
  der_buffer->SetSize(0);
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio || !i2d_X509_bio(bio, x509_))
    RTC_FATAL() << "unreachable code";
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  der_buffer->SetData(reinterpret_cast<const uint8_t*>(data), length);
  BIO_free(bio);
}

bool OpenSSLCertificate::GetSignatureDigestAlgorithm(
    std::string* algorithm) const {
  // The identifier names digest and key type together, so several map to one digest. Certificates
  // from Generate give DIGEST_SHA_256 either way: ecdsa_with_SHA256 for an EC key,
  // sha256WithRSAEncryption for an RSA key.
  int nid = X509_get_signature_nid(x509_);
  switch (nid) {
    case NID_md5WithRSA:
    case NID_md5WithRSAEncryption:
      *algorithm = DIGEST_MD5;
      return true;
    case NID_ecdsa_with_SHA1:
    case NID_dsaWithSHA1:
    case NID_dsaWithSHA1_2:
    case NID_sha1WithRSA:
    case NID_sha1WithRSAEncryption:
      *algorithm = DIGEST_SHA_1;
      return true;
    case NID_ecdsa_with_SHA224:
    case NID_sha224WithRSAEncryption:
    case NID_dsa_with_SHA224:
      *algorithm = DIGEST_SHA_224;
      return true;
    case NID_ecdsa_with_SHA256:
    case NID_sha256WithRSAEncryption:
    case NID_dsa_with_SHA256:
      *algorithm = DIGEST_SHA_256;
      return true;
    case NID_ecdsa_with_SHA384:
    case NID_sha384WithRSAEncryption:
      *algorithm = DIGEST_SHA_384;
      return true;
    case NID_ecdsa_with_SHA512:
    case NID_sha512WithRSAEncryption:
      *algorithm = DIGEST_SHA_512;
      return true;
    // Also reached by schemes whose identifier names no separate digest, such as Ed25519 or
    // RSA-PSS.
    default:
      RTC_LOG(LS_ERROR) << "Unknown signature algorithm NID: " << nid;
      algorithm->clear();
      return false;
  }
}

bool OpenSSLCertificate::ComputeDigest(const std::string& algorithm,
                                       unsigned char* digest,
                                       size_t size,
                                       size_t* length) const {
  return ComputeDigest(x509_, algorithm, digest, size, length);
}

bool OpenSSLCertificate::ComputeDigest(const X509* x509,
                                       const std::string& algorithm,
                                       unsigned char* digest,
                                       size_t size,
                                       size_t* length) {
  const EVP_MD* md;
  // X509_digest writes the full digest without knowing the buffer's size, so the length is checked
  // first. SHA-256 needs 32 bytes: a `size` of 20 returns false with `digest` and `*length`
  // untouched.
  if (!OpenSSLDigest::GetDigestEVP(algorithm, &md) ||
      size < static_cast<size_t>(EVP_MD_get_size(md))) {
    return false;
  }
  unsigned int n = 0;
  if (!X509_digest(x509, md, digest, &n))
    return false;
  *length = n;
  return true;
}

int64_t OpenSSLCertificate::CertificateExpirationTime() const {
  const ASN1_TIME* expire_time = X509_get0_notAfter(x509_);
  // UTCTime has a two-digit year and GeneralizedTime a four-digit one, so the parser must be told
  // which it gets. ASN1_TIME_set writes the short form for 1950 to 2049 and the long form outside
  // it, so an expiry in 2050 takes the second branch.
  bool long_format;
  if (ASN1_STRING_type(expire_time) == V_ASN1_UTCTIME)
    long_format = false;
  else if (ASN1_STRING_type(expire_time) == V_ASN1_GENERALIZEDTIME)
    long_format = true;
  else
    return -1;
  return ASN1TimeToSec(ASN1_STRING_get0_data(expire_time),
                       ASN1_STRING_length(expire_time), long_format);
}

// --- OpenSSLIdentity ---

OpenSSLIdentity::OpenSSLIdentity(
    std::unique_ptr<OpenSSLKeyPair> key_pair,
    std::unique_ptr<OpenSSLCertificate> certificate)
    : key_pair_(std::move(key_pair)), certificate_(std::move(certificate)) {}

OpenSSLIdentity::~OpenSSLIdentity() = default;

std::unique_ptr<OpenSSLIdentity> OpenSSLIdentity::GenerateWithExpiration(
    const std::string& common_name,
    const KeyParams& key_params,
    int64_t certificate_lifetime) {
  SSLIdentityParams params;
  params.key_params = key_params;
  params.common_name = common_name;
  const int64_t now = time(nullptr);
  // Starting a day early keeps a new certificate valid for a peer whose clock runs up to a day
  // behind.
  params.not_before = now - kCertificateWindowInSeconds;
  // A lifetime so large that the sum overflows is an empty window, as is one
  // below minus one day.
  if (__builtin_add_overflow(now, certificate_lifetime, &params.not_after) ||
      params.not_before > params.not_after) {
    // Reached before any key is made. A lifetime of -86400 makes both ends equal and still passes;
    // -86401 ends here.
    return nullptr;
  }
  return GenerateInternal(params);
}

std::unique_ptr<OpenSSLIdentity> OpenSSLIdentity::GenerateInternal(
    const SSLIdentityParams& params) {
  // The key comes first because the certificate contains its public half and is signed with its
  // private half. It is only lent to Generate and moves into the identity once the certificate
  // exists; on failure it is freed on return. The validity window is not checked here.
  std::unique_ptr<OpenSSLKeyPair> key_pair =
      OpenSSLKeyPair::Generate(params.key_params);
  if (key_pair) {
    std::unique_ptr<OpenSSLCertificate> certificate =
        OpenSSLCertificate::Generate(key_pair.get(), params);
    if (certificate) {
      return std::make_unique<OpenSSLIdentity>(std::move(key_pair),
                                               std::move(certificate));
    }
  }
  RTC_LOG(LS_INFO) << "Identity generation failed";
  return nullptr;
}

std::unique_ptr<SSLIdentity> OpenSSLIdentity::GetReference() const {
  // The new identity shares the same key and certificate. The key goes through its own
  // GetReference because its wrapper's constructor adds no reference; the certificate's
  // constructor does, so the raw pointer is enough.
  return std::make_unique<OpenSSLIdentity>(
      key_pair_->GetReference(),
      std::make_unique<OpenSSLCertificate>(certificate_->x509()));
}

// The reference is valid only as long as this identity lives.
const OpenSSLCertificate& OpenSSLIdentity::certificate() const {
  return *certificate_;
}

std::string OpenSSLIdentity::PrivateKeyToPEMString() const {
  return key_pair_->PrivateKeyToPEMString();
}

std::string OpenSSLIdentity::PublicKeyToPEMString() const {
  return key_pair_->PublicKeyToPEMString();
}

bool OpenSSLIdentity::ConfigureIdentity(SSL_CTX* ctx) {
  // The certificate goes in first, so that OpenSSL checks the private key against it and a
  // mismatch fails here. The context takes its own references and may outlive this identity. After
  // a failed second call the certificate is still installed.
  if (SSL_CTX_use_certificate(ctx, certificate_->x509()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key_pair_->pkey()) != 1) {
    LogSSLErrors("Configuring key and certificate");
    return false;
  }
  return true;
}

}  // namespace rtc
