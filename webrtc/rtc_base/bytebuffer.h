#ifndef WEBRTC_RTC_BASE_BYTEBUFFER_H_
#define WEBRTC_RTC_BASE_BYTEBUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace rtc {

// Byte order shared by the writer and the reader.
class ByteBuffer {
 public:
  enum ByteOrder {
    ORDER_NETWORK = 0,  // Big-endian on the wire.
    ORDER_HOST,         // The machine's own order.
  };

  explicit ByteBuffer(ByteOrder byte_order) : byte_order_(byte_order) {}
  ByteOrder Order() const { return byte_order_; }

 private:
  ByteOrder byte_order_;
};

// Builds a message field by field into owned, growing storage.
class ByteBufferWriter : public ByteBuffer {
 public:
  // Network order, 4096 bytes of room.
  ByteBufferWriter();
  // Room for `len` bytes; `bytes`, when not null, are copied in as content.
  ByteBufferWriter(const char* bytes, size_t len);
  ByteBufferWriter(const char* bytes, size_t len, ByteOrder byte_order);
  ~ByteBufferWriter();
  ByteBufferWriter(const ByteBufferWriter&) = delete;
  ByteBufferWriter& operator=(const ByteBufferWriter&) = delete;

  const char* Data() const { return bytes_; }
  size_t Length() const { return end_; }
  size_t Capacity() const { return size_; }

  void WriteUInt8(uint8_t val);
  void WriteUInt16(uint16_t val);
  void WriteUInt32(uint32_t val);
  void WriteUInt64(uint64_t val);
  void WriteString(const std::string& val);
  void WriteBytes(const char* val, size_t len);

 private:
  // Returns room for `len` more bytes at the end, growing the storage to
  // max(end + len, capacity * 3 / 2) when needed, and counts them written.
  char* ReserveWriteBuffer(size_t len);
  void WriteInteger(uint64_t val, size_t width);

  char* bytes_;
  size_t size_;  // Capacity.
  size_t end_;   // Bytes written.
};

// Parses a message with bounds checks. The bytes are the caller's and must
// outlive the reader. Every read returns false, without moving, when fewer
// bytes remain than it needs.
class ByteBufferReader : public ByteBuffer {
 public:
  // Network order.
  ByteBufferReader(const char* bytes, size_t len);
  ByteBufferReader(const ByteBufferReader&) = delete;
  ByteBufferReader& operator=(const ByteBufferReader&) = delete;

  // The unread bytes.
  const char* Data() const { return bytes_ + start_; }
  size_t Length() const { return end_ - start_; }

  bool ReadUInt8(uint8_t* val);
  bool ReadUInt16(uint16_t* val);
  bool ReadUInt32(uint32_t* val);
  bool ReadUInt64(uint64_t* val);
  bool ReadBytes(char* val, size_t len);
  // Appends `len` bytes to `val`.
  bool ReadString(std::string* val, size_t len);
  bool Consume(size_t size);

 private:
  bool ReadInteger(uint64_t* val, size_t width);

  const char* bytes_;
  size_t start_;  // Read position.
  size_t end_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_BYTEBUFFER_H_
