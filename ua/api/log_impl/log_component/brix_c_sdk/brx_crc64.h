#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_CRC64_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_CRC64_H_

#include <stddef.h>
#include <stdint.h>

// CRC-64 of ECMA-182, reflected (CRC-64/XZ), as the object storage reports
// it in "x-brix-hash-crc64ecma". Continuable: crc(crc(0, A), B) is the CRC
// of A followed by B; the CRC of empty input is 0.
uint64_t brx_crc64(uint64_t crc, const void* bytes, size_t length);
// CRC of A followed by B from crc(A), crc(B) and B's length.
uint64_t brx_crc64_combine(uint64_t crc1, uint64_t crc2, uint64_t length2);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_CRC64_H_
