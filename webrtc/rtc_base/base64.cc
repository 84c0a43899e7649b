#include "webrtc/rtc_base/base64.h"

#include <array>

#include "webrtc/rtc_base/checks.h"

namespace rtc {
namespace {

const char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// Decoding classes besides the 64 data values.
constexpr uint8_t kClassPad = 0xFD;
constexpr uint8_t kClassSpace = 0xFE;
constexpr uint8_t kClassIllegal = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table)
    entry = kClassIllegal;
  for (uint8_t i = 0; i < 64; ++i)
    table[static_cast<uint8_t>(kAlphabet[i])] = i;
  table[static_cast<uint8_t>(kPad)] = kClassPad;
  for (char c : {'\t', '\n', '\v', '\f', '\r', ' '})
    table[static_cast<uint8_t>(c)] = kClassSpace;
  return table;
}

const std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

}  // namespace

void Base64::EncodeFromArray(const void* data, size_t len,
                             std::string* result) {
  RTC_DCHECK(result);
  result->resize((len + 2) / 3 * 4);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t out = 0;
  size_t i = 0;
  for (; i + 3 <= len; i += 3) {
    (*result)[out++] = kAlphabet[bytes[i] >> 2];
    (*result)[out++] = kAlphabet[((bytes[i] & 0x3) << 4) | (bytes[i + 1] >> 4)];
    (*result)[out++] =
        kAlphabet[((bytes[i + 1] & 0xF) << 2) | (bytes[i + 2] >> 6)];
    (*result)[out++] = kAlphabet[bytes[i + 2] & 0x3F];
  }
  if (len - i == 1) {
    (*result)[out++] = kAlphabet[bytes[i] >> 2];
    (*result)[out++] = kAlphabet[(bytes[i] & 0x3) << 4];
    (*result)[out++] = kPad;
    (*result)[out++] = kPad;
  } else if (len - i == 2) {
    (*result)[out++] = kAlphabet[bytes[i] >> 2];
    (*result)[out++] = kAlphabet[((bytes[i] & 0x3) << 4) | (bytes[i + 1] >> 4)];
    (*result)[out++] = kAlphabet[(bytes[i + 1] & 0xF) << 2];
    (*result)[out++] = kPad;
  }
}

size_t Base64::GetNextQuantum(const char* data, size_t len, size_t* dpos,
                              uint8_t qbuf[4], bool* padded) {
  size_t byte_len = 0;
  size_t pad_len = 0;
  size_t pad_start = 0;
  for (; byte_len < 4 && *dpos < len; ++*dpos) {
    const uint8_t cls = kDecodeTable[static_cast<uint8_t>(data[*dpos])];
    if (cls < 64) {
      if (pad_len > 0)
        break;  // Data after padding ends the group.
      qbuf[byte_len++] = cls;
    } else if (cls == kClassPad) {
      if (byte_len < 2 || byte_len + pad_len + 1 > 4)
        break;
      if (pad_len == 0)
        pad_start = *dpos;
      ++pad_len;
    } else {
      break;  // White space and illegal characters end strict parsing.
    }
  }
  for (size_t i = byte_len; i < 4; ++i)
    qbuf[i] = 0;
  *padded = byte_len + pad_len == 4;
  if (pad_len > 0 && !*padded)
    *dpos = pad_start;
  return byte_len;
}

template <typename T>
bool Base64::DecodeFromArrayTemplate(const char* data, size_t len,
                                     DecodeFlags flags, T* result,
                                     size_t* data_used) {
  RTC_DCHECK(result);
  RTC_DCHECK_EQ(flags, DO_STRICT);
  result->clear();
  result->reserve(len);
  size_t dpos = 0;
  bool success = true;
  while (dpos < len) {
    uint8_t qbuf[4];
    bool padded = false;
    const size_t qlen = GetNextQuantum(data, len, &dpos, qbuf, &padded);
    uint8_t c = static_cast<uint8_t>((qbuf[0] << 2) | ((qbuf[1] >> 4) & 0x3));
    if (qlen >= 2) {
      result->push_back(c);
      c = static_cast<uint8_t>(((qbuf[1] << 4) & 0xF0) | ((qbuf[2] >> 2) & 0xF));
      if (qlen >= 3) {
        result->push_back(c);
        c = static_cast<uint8_t>(((qbuf[2] << 6) & 0xC0) | qbuf[3]);
        if (qlen >= 4) {
          result->push_back(c);
          c = 0;
        }
      }
    }
    if (qlen < 4) {
      // A short group ends the input; its unused bits must be zero and it
      // must be padded.
      if (c != 0 || !padded)
        success = false;
      break;
    }
  }
  if (dpos != len)
    success = false;
  if (data_used)
    *data_used = dpos;
  return success;
}

bool Base64::DecodeFromArray(const char* data, size_t len, DecodeFlags flags,
                             std::string* result, size_t* data_used) {
  return DecodeFromArrayTemplate(data, len, flags, result, data_used);
}

bool Base64::DecodeFromArray(const char* data, size_t len, DecodeFlags flags,
                             std::vector<uint8_t>* result, size_t* data_used) {
  return DecodeFromArrayTemplate(data, len, flags, result, data_used);
}

}  // namespace rtc
