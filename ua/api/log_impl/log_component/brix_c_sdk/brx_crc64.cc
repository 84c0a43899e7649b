#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"

#include <string.h>

#include <mutex>

namespace {

constexpr uint64_t kReflectedPoly = 0xC96C5795D7870F42ull;

// Slicing by eight: table 0 is the byte table, table k advances table k-1
// by one more zero byte.
uint64_t g_tables[8][256];
std::once_flag g_tables_once;

void BuildTables() {
  for (int i = 0; i < 256; ++i) {
    uint64_t c = i;
    for (int bit = 0; bit < 8; ++bit) {
      c = (c & 1) ? (c >> 1) ^ kReflectedPoly : c >> 1;
    }
    g_tables[0][i] = c;
  }
  for (int i = 0; i < 256; ++i) {
    uint64_t c = g_tables[0][i];
    for (int k = 1; k < 8; ++k) {
      c = g_tables[0][c & 0xff] ^ (c >> 8);
      g_tables[k][i] = c;
    }
  }
}

// GF(2) 64x64 matrix times vector.
uint64_t MatrixTimes(const uint64_t* matrix, uint64_t vec) {
  uint64_t sum = 0;
  for (int i = 0; vec; ++i, vec >>= 1) {
    if (vec & 1) sum ^= matrix[i];
  }
  return sum;
}

void MatrixSquare(uint64_t* square, const uint64_t* matrix) {
  for (int i = 0; i < 64; ++i) square[i] = MatrixTimes(matrix, matrix[i]);
}

}  // namespace

uint64_t brx_crc64(uint64_t crc, const void* bytes, size_t length) {
  std::call_once(g_tables_once, BuildTables);
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  crc = ~crc;
  while (length && (reinterpret_cast<uintptr_t>(p) & 7)) {
    crc = g_tables[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
    --length;
  }
  while (length >= 8) {
    uint64_t word;
    memcpy(&word, p, 8);  // little-endian host
    crc ^= word;
    crc = g_tables[7][crc & 0xff] ^ g_tables[6][(crc >> 8) & 0xff] ^
          g_tables[5][(crc >> 16) & 0xff] ^ g_tables[4][(crc >> 24) & 0xff] ^
          g_tables[3][(crc >> 32) & 0xff] ^ g_tables[2][(crc >> 40) & 0xff] ^
          g_tables[1][(crc >> 48) & 0xff] ^ g_tables[0][crc >> 56];
    p += 8;
    length -= 8;
  }
  while (length--) crc = g_tables[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
  return ~crc;
}

uint64_t brx_crc64_combine(uint64_t crc1, uint64_t crc2, uint64_t length2) {
  if (length2 == 0) return crc1;
  uint64_t even[64];
  uint64_t odd[64];
  // The operator for one zero bit.
  odd[0] = kReflectedPoly;
  uint64_t row = 1;
  for (int i = 1; i < 64; ++i) {
    odd[i] = row;
    row <<= 1;
  }
  MatrixSquare(even, odd);  // two zero bits
  MatrixSquare(odd, even);  // four zero bits
  // Each round squares the operator twice more and applies it for the set
  // bits of length2, starting at one zero byte.
  do {
    MatrixSquare(even, odd);
    if (length2 & 1) crc1 = MatrixTimes(even, crc1);
    length2 >>= 1;
    if (!length2) break;
    MatrixSquare(odd, even);
    if (length2 & 1) crc1 = MatrixTimes(odd, crc1);
    length2 >>= 1;
  } while (length2);
  return crc1 ^ crc2;
}
