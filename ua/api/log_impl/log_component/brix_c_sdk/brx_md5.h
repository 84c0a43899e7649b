#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_MD5_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_MD5_H_

#include <stddef.h>
#include <stdint.h>

// MD5 (RFC 1321), one-shot and incremental.
constexpr int kBrxMd5Size = 16;

struct brx_md5_ctx {
  uint32_t state[4];
  uint64_t bytes;
  uint8_t block[64];
};

void brx_md5_init(brx_md5_ctx* ctx);
void brx_md5_update(brx_md5_ctx* ctx, const void* bytes, size_t length);
void brx_md5_final(brx_md5_ctx* ctx, uint8_t out[kBrxMd5Size]);
void brx_md5_digest(const void* bytes, size_t length, uint8_t out[kBrxMd5Size]);
// Upper-case hexadecimal, high nibble first, two digits per byte; `out`
// holds 2 * length + 1 bytes.
void brx_hex_upper(const uint8_t* bytes, size_t length, char* out);
// The log service's body digest: 32 upper-case hex digits and a NUL.
void brx_md5_hex(const void* bytes, size_t length, char out[33]);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_MD5_H_
