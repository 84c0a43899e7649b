/*
 * Serialises integers, strings and raw bytes into growing storage, and parses them back from a
 * fixed range. On the writing side, data passes through ReserveWriteBuffer, which grows the
 * storage if needed and advances end_ before the bytes are filled in. On the reading side,
 * Length() is compared with the request before start_ moves. WriteInteger and ReadInteger use the
 * same shift rule, so both sides must have the same byte order for values to survive.
 */
#include "webrtc/rtc_base/bytebuffer.h"

#include <string.h>

#include <algorithm>

namespace rtc {
namespace {

constexpr size_t kDefaultCapacity = 4096;

// ORDER_HOST is implemented as low byte first, so a big-endian build must stop here instead of
// writing the wrong order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "host order is written low byte first");

}  // namespace

ByteBufferWriter::ByteBufferWriter()
    : ByteBuffer(ORDER_NETWORK),
      bytes_(new char[kDefaultCapacity]),
      size_(kDefaultCapacity),
      end_(0) {}

ByteBufferWriter::ByteBufferWriter(const char* bytes, size_t len)
    : ByteBufferWriter(bytes, len, ORDER_NETWORK) {}

ByteBufferWriter::ByteBufferWriter(const char* bytes, size_t len,
                                   ByteOrder byte_order)
    : ByteBuffer(byte_order), bytes_(new char[len]), size_(len), end_(0) {
  // With null `bytes`, `len` is just capacity and the message starts empty.
  if (bytes) {
    memcpy(bytes_, bytes, len);
    end_ = len;
  }
}

ByteBufferWriter::~ByteBufferWriter() {
  delete[] bytes_;
}

void ByteBufferWriter::WriteUInt8(uint8_t val) {
  WriteInteger(val, 1);
}
void ByteBufferWriter::WriteUInt16(uint16_t val) {
  WriteInteger(val, 2);
}
void ByteBufferWriter::WriteUInt32(uint32_t val) {
  WriteInteger(val, 4);
}
void ByteBufferWriter::WriteUInt64(uint64_t val) {
  WriteInteger(val, 8);
}

void ByteBufferWriter::WriteString(const std::string& val) {
  WriteBytes(val.data(), val.size());
}

void ByteBufferWriter::WriteBytes(const char* val, size_t len) {
  if (len > 0)
    memcpy(ReserveWriteBuffer(len), val, len);
}

void ByteBufferWriter::WriteInteger(uint64_t val, size_t width) {
  // Must be called once for the whole field, since it already counts the bytes as written.
  char* out = ReserveWriteBuffer(width);
  for (size_t i = 0; i < width; ++i) {
    // Host order on this little-endian target puts the low byte first.
    const size_t shift = Order() == ORDER_NETWORK ? width - 1 - i : i;
    // For 0x1234 with width 2, network order shifts by 8 and then 0, giving 12 34; host order
    // gives 34 12.
    out[i] = static_cast<char>(val >> (8 * shift));
  }
}

char* ByteBufferWriter::ReserveWriteBuffer(size_t len) {
  if (end_ + len > size_) {
    // From 4096, one byte too many gives 6144. From 3 with 10 more, half again is just 4, so 13 is
    // used.
    const size_t capacity = std::max(end_ + len, size_ * 3 / 2);
    char* bytes = new char[capacity];
    // Copies the written bytes before the old block is freed. Pointers from earlier Data() calls
    // dangle after this.
    memcpy(bytes, bytes_, end_);
    delete[] bytes_;
    bytes_ = bytes;
    size_ = capacity;
  }
  char* start = bytes_ + end_;
  end_ += len;
  return start;
}

ByteBufferReader::ByteBufferReader(const char* bytes, size_t len)
    : ByteBuffer(ORDER_NETWORK),
      bytes_(bytes),
      start_(0),
      end_(len) {}

bool ByteBufferReader::ReadUInt8(uint8_t* val) {
  uint64_t v;
  // The null test precedes the read, so a null output does not consume the field.
  if (!val || !ReadInteger(&v, 1))
    return false;
  *val = static_cast<uint8_t>(v);
  return true;
}

bool ByteBufferReader::ReadUInt16(uint16_t* val) {
  uint64_t v;
  if (!val || !ReadInteger(&v, 2))
    return false;
  *val = static_cast<uint16_t>(v);
  return true;
}

bool ByteBufferReader::ReadUInt32(uint32_t* val) {
  uint64_t v;
  if (!val || !ReadInteger(&v, 4))
    return false;
  *val = static_cast<uint32_t>(v);
  return true;
}

bool ByteBufferReader::ReadUInt64(uint64_t* val) {
  return val && ReadInteger(val, 8);
}

bool ByteBufferReader::ReadInteger(uint64_t* val, size_t width) {
  if (Length() < width)
    return false;
  // Read as unsigned, because a plain char of 0x80 or more may be negative and would sign-extend
  // into the higher bytes.
  const unsigned char* in =
      reinterpret_cast<const unsigned char*>(bytes_ + start_);
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) {
    const size_t shift = Order() == ORDER_NETWORK ? width - 1 - i : i;
    v |= uint64_t{in[i]} << (8 * shift);
  }
  *val = v;
  // Moves after the bounds check has passed, so a short read leaves both start_ and the output
  // alone.
  start_ += width;
  return true;
}

bool ByteBufferReader::ReadBytes(char* val, size_t len) {
  if (Length() < len)
    return false;
  if (len > 0)
    memcpy(val, bytes_ + start_, len);
  start_ += len;
  return true;
}

bool ByteBufferReader::ReadString(std::string* val, size_t len) {
  if (!val || Length() < len)
    return false;
  // Existing text in `val` is kept; callers wanting just this field must pass an empty string.
  val->append(bytes_ + start_, len);
  start_ += len;
  return true;
}

bool ByteBufferReader::Consume(size_t size) {
  if (Length() < size)
    return false;
  start_ += size;
  return true;
}

}  // namespace rtc
