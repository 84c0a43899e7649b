/*
 * Encrypts signalling text with AES-128-CBC through OpenSSL and carries the result as Base64;
 * decryption runs the same steps backwards. A 16-byte block shared by the whole process serves as
 * the IV and is also placed ahead of the text, where Decrypt checks it and strips it. SetKey has
 * to succeed before either direction works. An object reuses its two contexts and two buffers for
 * each message without locking them, so calls on one object must not overlap.
 */
#include "ua/signal/quorix_ws/quorix_aes/quorix_aes.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <cstring>
#include <limits>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace {

// Guards the block below, which all AesEncrypt objects share.
rtc::Mutex g_prefix_mutex;
std::string g_prefix RTC_GUARDED_BY(g_prefix_mutex) = "KivRtcSignalIv16";

// Returns a copy, so a caller can use one unchanging value for a whole message while another
// thread replaces the block.
std::string Prefix() {
  rtc::MutexLock lock(&g_prefix_mutex);
  return g_prefix;
}

// One CBC pass over whole blocks, padding handled by the caller.
bool RunCbc(EVP_CIPHER_CTX* context, bool encrypt, const std::string& iv, const uint8_t* in,
            int32_t length, uint8_t* out) {
  const auto* iv_bytes = reinterpret_cast<const unsigned char*>(iv.data());
  // The null cipher and key keep what SetKey installed. Only the IV is set again, which restarts
  // the CBC chain for each message.
  const int init = encrypt ? EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, iv_bytes)
                           : EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, iv_bytes);
  if (init != 1) {
    return false;
  }
  int written = 0;
  const int update = encrypt ? EVP_EncryptUpdate(context, out, &written, in, length)
                             : EVP_DecryptUpdate(context, out, &written, in, length);
  // With padding off and whole blocks as input, the update call emits all the bytes, so no final
  // call is needed. A length that is not a multiple of the block size fails this comparison.
  return update == 1 && written == length;
}

}  // namespace

// A block of the wrong size is refused and the previous one stays in use.
bool SetQuorixPayloadPrefix(const std::string& block) {
  if (block.size() != AesEncrypt::kBlockSize) {
    return false;
  }
  rtc::MutexLock lock(&g_prefix_mutex);
  g_prefix = block;
  return true;
}

std::string GetQuorixPayloadPrefix() { return Prefix(); }

// A failed context allocation is not reported here; SetKey finds the null context and returns -1.
AesEncrypt::AesEncrypt()
    : encrypt_context_(EVP_CIPHER_CTX_new()),
      decrypt_context_(EVP_CIPHER_CTX_new()),
      encrypt_data_(std::make_shared<QuorixEncryptData>()),
      decrypt_data_(std::make_shared<QuorixEncryptData>()) {
  RTC_LOG(LS_INFO) << "AesEncrypt";
}

AesEncrypt::~AesEncrypt() {
  RTC_LOG(LS_INFO) << "~AesEncrypt";
  EVP_CIPHER_CTX_free(encrypt_context_);
  EVP_CIPHER_CTX_free(decrypt_context_);
}

// Returns 0 on success and -1 on failure. A null key or a wrong length is turned away before any
// state changes, so an earlier key keeps working.
int AesEncrypt::SetKey(const uint8_t* key, int32_t length) {
  if (key == nullptr || length == 0) {
    RTC_LOG(LS_ERROR) << "SetKey:: key is null";
    return -1;
  }
  if (length != kBlockSize) {
    RTC_LOG(LS_ERROR) << "SetKey:: length error. length=" << length;
    return -1;
  }
  // Cleared before the contexts are touched, so a failure halfway leaves the object refusing work
  // instead of running with two different keys.
  key_set_ = false;
  // No IV is given because RunCbc supplies it per message. Padding is off because Encrypt writes
  // its own and UnPadding checks it.
  if (encrypt_context_ == nullptr ||
      EVP_EncryptInit_ex(encrypt_context_, EVP_aes_128_cbc(), nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(encrypt_context_, 0) != 1) {
    RTC_LOG(LS_ERROR) << "SetKey::Unable to set encryption key in AES";
    return -1;
  }
  if (decrypt_context_ == nullptr ||
      EVP_DecryptInit_ex(decrypt_context_, EVP_aes_128_cbc(), nullptr, key, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(decrypt_context_, 0) != 1) {
    RTC_LOG(LS_ERROR) << "SetKey::Unable to set decryption key in AES";
    return -1;
  }
  key_set_ = true;
  return 0;
}

// Builds block, text and padding in decrypt_data_, encrypts them into encrypt_data_ and writes
// Base64 to the output. Empty text is refused.
int AesEncrypt::Encrypt(const std::shared_ptr<QuorixEncryptData>& in,
                        const std::shared_ptr<QuorixEncryptData>& out) {
  if (!in || !out || in->data() == nullptr || in->length() == 0) {
    // Only the length: the text is a signalling message.
    RTC_LOG(LS_ERROR) << "Encrypt:: in=" << ",in_length=" << (in ? in->length() : 0);
    return -1;
  }
  if (!key_set_) {
    RTC_LOG(LS_ERROR) << "Encrypt:: no key";
    return -1;
  }
  const int32_t length = in->length();
  // Keeps the padded total, and its Base64 form that is a third longer, within int32_t.
  if (length > std::numeric_limits<int32_t>::max() / 2 - 2 * kBlockSize) {
    RTC_LOG(LS_ERROR) << "Encrypt:: in_length=" << length << " too long";
    return -1;
  }
  // Padding is 1 to 16 bytes and never 0. A text of 5 bytes gets 11, for a total of 32; a text of
  // 16 bytes gets a full 16, for a total of 48.
  const int32_t padding = kBlockSize - (length % kBlockSize);
  const int32_t total = kBlockSize + length + padding;
  if (decrypt_data_->Reserve(total) != 0) {
    RTC_LOG(LS_ERROR) << "decrypt_data_ Realloc Failed.";
    return -1;
  }
  if (encrypt_data_->Reserve(total) != 0) {
    RTC_LOG(LS_ERROR) << "encrypt_data_ Realloc Failed.";
    return -1;
  }
  // One copy serves as both IV and leading block. If the two differed, the check in Decrypt would
  // fail.
  const std::string prefix = Prefix();
  uint8_t* plain = decrypt_data_->data();
  std::memcpy(plain, prefix.data(), kBlockSize);
  std::memcpy(plain + kBlockSize, in->data(), static_cast<size_t>(length));
  std::memset(plain + kBlockSize + length, padding, static_cast<size_t>(padding));
  decrypt_data_->SetLength(total);

  if (!RunCbc(encrypt_context_, true, prefix, plain, total, encrypt_data_->data())) {
    RTC_LOG(LS_ERROR) << "Encrypt:: cipher failed";
    return -1;
  }
  encrypt_data_->SetLength(total);
  if (Base64Encode(*encrypt_data_, out.get()) != 0) {
    RTC_LOG(LS_ERROR) << "Base64Encode fail. in=" << ",in_length=" << length;
    return -1;
  }
  return 0;
}

// Plaintext again lands in decrypt_data_ and ciphertext in encrypt_data_. The output is written
// only after the leading block and the padding have been checked.
int AesEncrypt::Decrypt(const std::shared_ptr<QuorixEncryptData>& in,
                        const std::shared_ptr<QuorixEncryptData>& out) {
  if (!in || !out || in->data() == nullptr || in->length() == 0) {
    RTC_LOG(LS_ERROR) << "Decrypt:: in=" << ",in_length=" << (in ? in->length() : 0);
    return -1;
  }
  if (in->length() < kBlockSize + 1 || !key_set_) {
    return -1;
  }
  // Base64 decoding shrinks its input, so the encoded length is enough room for both buffers.
  if (decrypt_data_->Reserve(in->length()) != 0) {
    RTC_LOG(LS_ERROR) << "decrypt_data_ Realloc Failed.";
    return -1;
  }
  if (encrypt_data_->Reserve(in->length()) != 0) {
    RTC_LOG(LS_ERROR) << "encrypt_data_ Realloc Failed.";
    return -1;
  }
  const int decoded = Base64Decode(*in, encrypt_data_.get());
  // CBC works on whole blocks, so an empty or uneven decode result stops here.
  if (decoded <= 0 || decoded % kBlockSize != 0) {
    return -1;
  }
  const std::string prefix = Prefix();
  if (!RunCbc(decrypt_context_, false, prefix, encrypt_data_->data(), decoded,
              decrypt_data_->data())) {
    return -1;
  }
  decrypt_data_->SetLength(decoded);
  const uint8_t* plain = decrypt_data_->data();
  // A wrong key yields other bytes at the head, so it is caught before the padding is examined.
  if (std::memcmp(plain, prefix.data(), kBlockSize) != 0) {
    RTC_LOG(LS_ERROR) << "Decrypt fail";
    return -1;
  }
  // For 32 decoded bytes n is 16, and padding of 11 leaves 5 bytes of text. For 16 decoded bytes n
  // is 0, UnPadding returns 0 and the length check below refuses the message.
  const int32_t n = decoded - kBlockSize;
  const int padding = UnPadding(plain + kBlockSize, n);
  // Strict PKCS#7: a block that does not end in valid padding is refused
  // instead of being cut by however many equal bytes happen to end it.
  if (padding < 0) {
    RTC_LOG(LS_ERROR) << "Decrypt fail:: invalid padding";
    return -1;
  }
  // Also refuses a message that is nothing but padding, matching Encrypt, which takes no empty
  // text.
  if (n - padding <= 0) {
    RTC_LOG(LS_ERROR) << "Decrypt fail:: Padding length is too long!" << padding;
    return -1;
  }
  if (out->SetData(plain + kBlockSize, n - padding) != 0) {
    RTC_LOG(LS_ERROR) << "SetData failed, len=" << (n - padding);
    return -1;
  }
  return 0;
}

// Returns the number of padding bytes, -1 when they are malformed, or 0 when there is nothing to
// inspect.
int AesEncrypt::UnPadding(const uint8_t* bytes, int32_t n) {
  if (bytes == nullptr || n <= 0) {
    RTC_LOG(LS_ERROR) << "UnPadding:: in=" << ",in_length=" << n;
    return 0;
  }
  const int value = bytes[n - 1];
  // The comparison with n keeps the loop below from reading in front of the buffer.
  if (value < 1 || value > kBlockSize || value > n) {
    return -1;
  }
  // Each padding byte must hold the count: a last byte of 3 requires the last three bytes to be 3.
  for (int i = 1; i <= value; ++i) {
    if (bytes[n - i] != value) {
      return -1;
    }
  }
  return value;
}

int AesEncrypt::Base64Encode(const QuorixEncryptData& source, QuorixEncryptData* out) {
  BIO* base64 = BIO_new(BIO_f_base64());
  BIO* sink = BIO_new(BIO_s_mem());
  if (base64 == nullptr || sink == nullptr) {
    // The two are not chained yet, so each is freed by itself; BIO_free accepts null.
    BIO_free(base64);
    BIO_free(sink);
    return -1;
  }
  // Keeps the output on one line, without the line breaks OpenSSL inserts by default.
  BIO_set_flags(base64, BIO_FLAGS_BASE64_NO_NL);
  BIO* chain = BIO_push(base64, sink);
  int result = -1;
  if (source.length() == 0 ||
      BIO_write(chain, source.data(), source.length()) == source.length()) {
    // The flush writes out the last incomplete group with its "=" signs; without it the text could
    // be cut short.
    if (BIO_flush(chain) == 1) {
      BUF_MEM* memory = nullptr;
      // The memory still belongs to the sink, so it has to be handed to SetData before the chain
      // is freed.
      BIO_get_mem_ptr(sink, &memory);
      if (memory != nullptr &&
          out->SetData(reinterpret_cast<const uint8_t*>(memory->data),
                       static_cast<int32_t>(memory->length)) == 0) {
        result = 0;
      } else {
        RTC_LOG(LS_ERROR) << "out_data copy failed.";
      }
    }
  }
  BIO_free_all(chain);
  return result;
}

// The output needs a capacity of at least the encoded length, which Decrypt reserves beforehand.
// Returns the decoded byte count, which can be 0, or -1 on a setup failure.
int AesEncrypt::Base64Decode(const QuorixEncryptData& source, QuorixEncryptData* out) {
  if (source.data() == nullptr || source.length() <= 0 || out->capacity() < source.length()) {
    return -1;
  }
  BIO* base64 = BIO_new(BIO_f_base64());
  // Reads the source in place without copying it, so the source must outlive the chain.
  BIO* input = BIO_new_mem_buf(source.data(), source.length());
  if (base64 == nullptr || input == nullptr) {
    BIO_free(base64);
    BIO_free(input);
    return -1;
  }
  BIO_set_flags(base64, BIO_FLAGS_BASE64_NO_NL);
  BIO* chain = BIO_push(base64, input);
  int total = 0;
  // One read may deliver only part of the data, so reading goes on until nothing more comes.
  // Decoded data is shorter than its Base64 text, so the usual exit is the break.
  while (total < source.length()) {
    const int read = BIO_read(chain, out->data() + total, source.length() - total);
    if (read <= 0) {
      break;
    }
    total += read;
  }
  BIO_free_all(chain);
  out->SetLength(total);
  return total;
}
