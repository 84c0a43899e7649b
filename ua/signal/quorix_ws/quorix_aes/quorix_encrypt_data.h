#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_AES_QUORIX_ENCRYPT_DATA_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_AES_QUORIX_ENCRYPT_DATA_H_

#include <cstdint>
#include <memory>

// A growable byte buffer handing plaintexts, cipher texts and Base64 texts
// between the payload cipher and its callers. Its content is always followed
// by a zero byte, so a text in it can be read as a C string.
class QuorixEncryptData {
 public:
  QuorixEncryptData() = default;
  ~QuorixEncryptData() { Release(); }
  QuorixEncryptData(const QuorixEncryptData&) = delete;
  QuorixEncryptData& operator=(const QuorixEncryptData&) = delete;

  // The bytes in use (null before the first allocation) and their count.
  uint8_t* data() const { return data_.get(); }
  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }

  // Makes room for `n` bytes and clears the buffer (length 0): 0, or -1 when
  // the memory could not be had (the buffer is then empty and still usable).
  int Reserve(int32_t n);
  // Replaces the content by the `n` bytes: 0, or -1 for null bytes, a
  // negative count or no memory.
  int SetData(const uint8_t* bytes, int32_t n);
  // Sets the count of bytes in use (at most the capacity); always 0.
  int SetLength(int32_t n);
  // Frees the storage.
  void Release();

 private:
  std::unique_ptr<uint8_t[]> data_;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_AES_QUORIX_ENCRYPT_DATA_H_
