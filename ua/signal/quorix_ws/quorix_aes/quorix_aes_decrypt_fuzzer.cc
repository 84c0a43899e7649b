// Feeds arbitrary texts to the payload cipher's Base64 decoding, decryption and
// unpadding; a decrypted text must fit inside what was received.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ua/signal/quorix_ws/quorix_aes/quorix_aes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kKey[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  static AesEncrypt* cipher = [] {
    auto* aes = new AesEncrypt();
    aes->SetKey(kKey, 16);
    return aes;
  }();
  if (size > (1 << 20)) return 0;
  auto in = std::make_shared<QuorixEncryptData>();
  auto out = std::make_shared<QuorixEncryptData>();
  in->SetData(data, static_cast<int32_t>(size));
  if (cipher->Decrypt(in, out) == 0 && (out->length() <= 0 || out->length() > in->length())) {
    std::abort();
  }
  // The padding reader on its own, over raw bytes.
  const int padding = AesEncrypt::UnPadding(data, static_cast<int32_t>(size));
  if (padding > 16 || static_cast<size_t>(padding > 0 ? padding : 0) > size) std::abort();
  return 0;
}
