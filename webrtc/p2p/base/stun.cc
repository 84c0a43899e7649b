/*
 * Turns STUN messages into bytes and back, and adds or checks the two attributes that protect
 * them. On reading, a message parses its header, asks its virtual type table which value class an
 * attribute number has, lets the StunAttribute factory build that class, and has the new object
 * parse its own value. On writing, the message emits the header and then its attributes in the
 * order they were added. The header length is kept as a running total while attributes are added,
 * so an attribute needs its final size before it is handed over. XOR addresses also point back to
 * their message, because IPv6 masking uses its transaction id. Integrity goes in before the
 * fingerprint, which has to be the last attribute.
 */
#include "webrtc/p2p/base/stun.h"

#include <string.h>

#include <algorithm>

#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/messagedigest.h"

namespace cricket {

// The header's extern declarations give these arrays external linkage; a const array defined at
// namespace scope without them would be private to this translation unit.
const char STUN_ERROR_REASON_BAD_REQUEST[] = "Bad Request";
const char STUN_ERROR_REASON_UNAUTHORIZED[] = "Unauthorized";
const char STUN_ERROR_REASON_ROLE_CONFLICT[] = "Role Conflict";
const char STUN_ERROR_REASON_SERVER_ERROR[] = "Server Error";

namespace {

// Sixteen characters, the legacy id length, so a new message counts as legacy and is written
// without the magic cookie until SetTransactionID gives it a 12-byte id.
const char kInitialTransactionId[] = "0000000000000000";
// The upper half of the cookie: 0x2112A442 >> 16 is 0x2112.
const uint16_t kStunMagicCookiePortXor = kStunMagicCookie >> 16;
// Whole attributes, header included: 4 + 4 = 8 bytes here and 4 + 20 = 24 for integrity. Both
// hashes stop short of their own attribute by these amounts.
const size_t kStunFingerprintAttributeSize = kStunAttributeHeaderSize + 4;
const size_t kStunMessageIntegrityAttributeSize =
    kStunAttributeHeaderSize + kStunMessageIntegritySize;

// Rounds up to the next multiple of 4: 5 becomes 8, while 8 and 0 stay as they are. Attribute
// lengths on the wire leave this padding out, but the message length includes it.
size_t Padded(size_t length) { return (length + 3) & ~size_t{3}; }

uint16_t ReadBigEndian16(const char* p) {
  // The uint8_t casts keep a byte of 0x80 or more from being sign-extended where char is signed,
  // which would corrupt the other half of the result.
  return static_cast<uint16_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]));
}

uint32_t ReadBigEndian32(const char* p) {
  // The upper half is widened to uint32_t before the shift; as a promoted int, a value with its
  // top bit set would not fit after shifting by 16.
  return (uint32_t{ReadBigEndian16(p)} << 16) | ReadBigEndian16(p + 2);
}

void WriteBigEndian16(char* p, uint16_t value) {
  p[0] = static_cast<char>(value >> 8);
  p[1] = static_cast<char>(value & 0xFF);
}

}  // namespace

// Works from length_, so it has to run after the value itself was taken from the buffer. A 5-byte
// value skips 3 bytes, an 8-byte value none.
void StunAttribute::ConsumePadding(rtc::ByteBufferReader* buf) const {
  const size_t padding = Padded(length_) - length_;
  // A value that ends the message without its padding still reads.
  buf->Consume(std::min(padding, buf->Length()));
}

void StunAttribute::WritePadding(rtc::ByteBufferWriter* buf) const {
  // Three bytes are enough because Padded never adds more than 3.
  static const char kZeros[3] = {0, 0, 0};
  buf->WriteBytes(kZeros, Padded(length_) - length_);
}

// Picks the subclass for a value class found in the message's type table. The object still has to
// Read its value; `owner` matters only to XOR addresses, which need it while reading.
std::unique_ptr<StunAttribute> StunAttribute::Create(StunAttributeValueType value_type,
                                                     uint16_t type,
                                                     uint16_t length,
                                                     StunMessage* owner) {
  std::unique_ptr<StunAttribute> attr;
  switch (value_type) {
    case STUN_VALUE_ADDRESS:
      attr = std::make_unique<StunAddressAttribute>(type, length);
      break;
    case STUN_VALUE_XOR_ADDRESS:
      attr = std::make_unique<StunXorAddressAttribute>(type, length, owner);
      break;
    case STUN_VALUE_UINT32:
      attr = std::make_unique<StunUInt32Attribute>(type);
      break;
    case STUN_VALUE_UINT64:
      attr = std::make_unique<StunUInt64Attribute>(type);
      break;
    case STUN_VALUE_BYTE_STRING:
      attr = std::make_unique<StunByteStringAttribute>(type, length);
      break;
    case STUN_VALUE_ERROR_CODE:
      attr = std::make_unique<StunErrorCodeAttribute>(type, length);
      break;
    case STUN_VALUE_UINT16_LIST:
      attr = std::make_unique<StunUInt16ListAttribute>(type, length);
      break;
    case STUN_VALUE_NONE:
      // Tells StunMessage::Read that the type is not in its table, so that it skips the value.
      return nullptr;
  }
  // The wire length, so that Read can refuse a wrong one.
  attr->SetLength(length);
  return attr;
}

std::unique_ptr<StunAddressAttribute> StunAttribute::CreateAddress(uint16_t type) {
  // Length 0 holds only until SetAddress sets the size for the address's family, which has to
  // happen before AddAttribute counts it.
  return std::make_unique<StunAddressAttribute>(type, 0);
}

std::unique_ptr<StunXorAddressAttribute> StunAttribute::CreateXorAddress(uint16_t type) {
  // No owner yet: AddAttribute supplies it through SetOwner. Until then GetXoredIP has no message
  // to work with and Write fails.
  return std::make_unique<StunXorAddressAttribute>(type, 0, nullptr);
}

std::unique_ptr<StunUInt32Attribute> StunAttribute::CreateUInt32(uint16_t type) {
  return std::make_unique<StunUInt32Attribute>(type);
}

std::unique_ptr<StunUInt64Attribute> StunAttribute::CreateUInt64(uint16_t type) {
  return std::make_unique<StunUInt64Attribute>(type);
}

std::unique_ptr<StunByteStringAttribute> StunAttribute::CreateByteString(uint16_t type) {
  return std::make_unique<StunByteStringAttribute>(type, 0);
}

std::unique_ptr<StunErrorCodeAttribute> StunAttribute::CreateErrorCode() {
  // Starts at the 4 bytes of the fixed part; SetReason later adds the size of the text.
  return std::make_unique<StunErrorCodeAttribute>(STUN_ATTR_ERROR_CODE,
                                                  StunErrorCodeAttribute::MIN_SIZE);
}

std::unique_ptr<StunUInt16ListAttribute> StunAttribute::CreateUnknownAttributes() {
  return std::make_unique<StunUInt16ListAttribute>(STUN_ATTR_UNKNOWN_ATTRIBUTES, 0);
}

// Addresses.

StunAddressAttribute::StunAddressAttribute(uint16_t type, const rtc::SocketAddress& addr)
    : StunAttribute(type, 0) {
  SetAddress(addr);
}

StunAddressAttribute::StunAddressAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

// Derived from the stored address instead of being kept separately. An address whose IP is neither
// IPv4 nor IPv6 gives STUN_ADDRESS_UNDEF, which both Write methods of the address classes refuse.
StunAddressFamily StunAddressAttribute::family() const {
  switch (address_.ipaddr().family()) {
    case AF_INET:
      return STUN_ADDRESS_IPV4;
    case AF_INET6:
      return STUN_ADDRESS_IPV6;
  }
  return STUN_ADDRESS_UNDEF;
}

void StunAddressAttribute::SetAddress(const rtc::SocketAddress& addr) {
  address_ = addr;
  switch (family()) {
    case STUN_ADDRESS_IPV4:
      SetLength(SIZE_IP4);
      break;
    case STUN_ADDRESS_IPV6:
      SetLength(SIZE_IP6);
      break;
    case STUN_ADDRESS_UNDEF:
      SetLength(SIZE_UNDEF);
      break;
  }
}

void StunAddressAttribute::SetIP(const rtc::IPAddress& ip) {
  // Goes through SetAddress so that the length follows a change between IPv4 and IPv6, while the
  // port is kept.
  SetAddress(rtc::SocketAddress(ip, address_.port()));
}

// The value is one ignored byte, the family, the port and the raw IP: 1 + 1 + 2 + 4 = 8 bytes for
// IPv4, 1 + 1 + 2 + 16 = 20 for IPv6. The length from the attribute header must match the family
// exactly, and another family fails the read.
bool StunAddressAttribute::Read(rtc::ByteBufferReader* buf) {
  uint8_t dummy;
  uint8_t stun_family;
  uint16_t port;
  if (!buf->ReadUInt8(&dummy) || !buf->ReadUInt8(&stun_family) || !buf->ReadUInt16(&port))
    return false;
  if (stun_family == STUN_ADDRESS_IPV4) {
    // The bytes go in unconverted because in_addr holds network byte order, as the wire does.
    in_addr v4;
    if (length() != SIZE_IP4 || !buf->ReadBytes(reinterpret_cast<char*>(&v4), sizeof(v4)))
      return false;
    SetAddress(rtc::SocketAddress(rtc::IPAddress(v4), port));
    return true;
  }
  if (stun_family == STUN_ADDRESS_IPV6) {
    in6_addr v6;
    if (length() != SIZE_IP6 || !buf->ReadBytes(reinterpret_cast<char*>(&v6), sizeof(v6)))
      return false;
    SetAddress(rtc::SocketAddress(rtc::IPAddress(v6), port));
    return true;
  }
  return false;
}

bool StunAddressAttribute::Write(rtc::ByteBufferWriter* buf) const {
  const StunAddressFamily stun_family = family();
  if (stun_family == STUN_ADDRESS_UNDEF) {
    RTC_LOG(LS_ERROR) << "Error writing address attribute: unknown family.";
    return false;
  }
  buf->WriteUInt8(0);
  buf->WriteUInt8(stun_family);
  buf->WriteUInt16(address_.port());
  if (stun_family == STUN_ADDRESS_IPV4) {
    in_addr v4;
    // ipv4_host_order gives a host-order integer, so it is turned back to network order before its
    // bytes are copied out.
    v4.s_addr = htonl(address_.ipaddr().ipv4_host_order());
    buf->WriteBytes(reinterpret_cast<const char*>(&v4), sizeof(v4));
  } else {
    const in6_addr v6 = address_.ipaddr().ipv6_address();
    buf->WriteBytes(reinterpret_cast<const char*>(&v6), sizeof(v6));
  }
  return true;
}

StunXorAddressAttribute::StunXorAddressAttribute(uint16_t type, const rtc::SocketAddress& addr)
    : StunAddressAttribute(type, addr), owner_(nullptr) {}

StunXorAddressAttribute::StunXorAddressAttribute(uint16_t type, uint16_t length,
                                                 StunMessage* owner)
    : StunAddressAttribute(type, length), owner_(owner) {}

// Serves both directions, since applying the same XOR twice restores the input. IPv4 needs only
// the cookie, but an owner is required for it too.
rtc::IPAddress StunXorAddressAttribute::GetXoredIP() const {
  if (!owner_)
    return rtc::IPAddress();
  const rtc::IPAddress& ip = address_.ipaddr();
  if (ip.family() == AF_INET)
    return rtc::IPAddress(ip.ipv4_host_order() ^ kStunMagicCookie);
  if (ip.family() == AF_INET6) {
    const std::string& id = owner_->transaction_id();
    // The IPv6 mask is 16 bytes, 4 of cookie and 12 of id. A 16-byte legacy id would overrun it,
    // so such a message gets an address without family.
    if (id.size() != kStunTransactionIdLength)
      return rtc::IPAddress();
    in6_addr v6 = ip.ipv6_address();
    uint8_t mask[16];
    // The cookie is put in network order first, so that the mask lines up byte by byte with the
    // IPv6 address.
    const uint32_t cookie = htonl(kStunMagicCookie);
    memcpy(mask, &cookie, sizeof(cookie));
    memcpy(mask + sizeof(cookie), id.data(), id.size());
    for (size_t i = 0; i < sizeof(mask); ++i)
      v6.s6_addr[i] ^= mask[i];
    return rtc::IPAddress(v6);
  }
  return rtc::IPAddress();
}

// The base class first stores the address as it stands on the wire; it is then unmasked in place.
// For IPv6 the owner must already have its transaction id, which StunMessage::Read sets before it
// reads attributes.
bool StunXorAddressAttribute::Read(rtc::ByteBufferReader* buf) {
  if (!StunAddressAttribute::Read(buf))
    return false;
  // For example, a wire port of 0x2C84 gives 0x2C84 ^ 0x2112 = 0x0D96, which is 3478.
  const uint16_t xored_port = port() ^ kStunMagicCookiePortXor;
  SetAddress(rtc::SocketAddress(GetXoredIP(), xored_port));
  return true;
}

bool StunXorAddressAttribute::Write(rtc::ByteBufferWriter* buf) const {
  const StunAddressFamily stun_family = family();
  if (stun_family == STUN_ADDRESS_UNDEF) {
    RTC_LOG(LS_ERROR) << "Error writing xor-address attribute: unknown family.";
    return false;
  }
  const rtc::IPAddress xored_ip = GetXoredIP();
  // Checked before anything is written, so an address that cannot be masked leaves no partial
  // value in the buffer.
  if (xored_ip.family() == AF_UNSPEC)
    return false;
  buf->WriteUInt8(0);
  buf->WriteUInt8(stun_family);
  buf->WriteUInt16(address_.port() ^ kStunMagicCookiePortXor);
  if (xored_ip.family() == AF_INET) {
    in_addr v4;
    v4.s_addr = htonl(xored_ip.ipv4_host_order());
    buf->WriteBytes(reinterpret_cast<const char*>(&v4), sizeof(v4));
  } else {
    const in6_addr v6 = xored_ip.ipv6_address();
    buf->WriteBytes(reinterpret_cast<const char*>(&v6), sizeof(v6));
  }
  return true;
}

// Integers.

StunUInt32Attribute::StunUInt32Attribute(uint16_t type, uint32_t value)
    : StunAttribute(type, SIZE), bits_(value) {}

StunUInt32Attribute::StunUInt32Attribute(uint16_t type) : StunAttribute(type, SIZE), bits_(0) {}

bool StunUInt32Attribute::Read(rtc::ByteBufferReader* buf) {
  // The length is compared first, so an attribute that declares another size is refused without
  // taking bytes from the buffer. The 64-bit class works the same way with 8 bytes.
  return length() == SIZE && buf->ReadUInt32(&bits_);
}

bool StunUInt32Attribute::Write(rtc::ByteBufferWriter* buf) const {
  buf->WriteUInt32(bits_);
  return true;
}

StunUInt64Attribute::StunUInt64Attribute(uint16_t type, uint64_t value)
    : StunAttribute(type, SIZE), bits_(value) {}

StunUInt64Attribute::StunUInt64Attribute(uint16_t type) : StunAttribute(type, SIZE), bits_(0) {}

bool StunUInt64Attribute::Read(rtc::ByteBufferReader* buf) {
  return length() == SIZE && buf->ReadUInt64(&bits_);
}

bool StunUInt64Attribute::Write(rtc::ByteBufferWriter* buf) const {
  buf->WriteUInt64(bits_);
  return true;
}

// Byte strings.

StunByteStringAttribute::StunByteStringAttribute(uint16_t type) : StunAttribute(type, 0) {}

StunByteStringAttribute::StunByteStringAttribute(uint16_t type, const std::string& str)
    : StunAttribute(type, 0) {
  CopyBytes(str);
}

StunByteStringAttribute::StunByteStringAttribute(uint16_t type, const void* bytes, size_t length)
    : StunAttribute(type, 0) {
  CopyBytes(bytes, length);
}

// Used when reading: length() already holds the wire length while the value is still empty, and
// Read then takes that many bytes.
StunByteStringAttribute::StunByteStringAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

void StunByteStringAttribute::CopyBytes(const void* bytes, size_t length) {
  bytes_.assign(static_cast<const char*>(bytes), length);
  // Only the attribute's own length changes. A message that already holds the attribute keeps its
  // old total, so a replacement after AddAttribute has to be of the same size, as the HMAC in
  // AddMessageIntegrity is.
  SetLength(static_cast<uint16_t>(length));
}

bool StunByteStringAttribute::Read(rtc::ByteBufferReader* buf) {
  bytes_.clear();
  if (!buf->ReadString(&bytes_, length()))
    return false;
  ConsumePadding(buf);
  return true;
}

bool StunByteStringAttribute::Write(rtc::ByteBufferWriter* buf) const {
  buf->WriteBytes(bytes_.data(), bytes_.size());
  WritePadding(buf);
  return true;
}

// Error codes.

StunErrorCodeAttribute::StunErrorCodeAttribute(uint16_t type, int code,
                                               const std::string& reason)
    : StunAttribute(type, 0), error_class_(0), number_(0) {
  SetCode(code);
  SetReason(reason);
}

StunErrorCodeAttribute::StunErrorCodeAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length), error_class_(0), number_(0) {}

// Splits the code as the wire carries it: 487 becomes class 4 and number 87, and code() joins them
// again.
void StunErrorCodeAttribute::SetCode(int code) {
  error_class_ = static_cast<uint8_t>(code / 100);
  number_ = static_cast<uint8_t>(code % 100);
}

void StunErrorCodeAttribute::SetReason(const std::string& reason) {
  // The reason counts without its padding: "Bad Request" has 11 characters, so the length is 4 +
  // 11 = 15 and Write adds one zero byte.
  SetLength(static_cast<uint16_t>(MIN_SIZE + reason.size()));
  reason_ = reason;
}

bool StunErrorCodeAttribute::Read(rtc::ByteBufferReader* buf) {
  uint32_t val;
  if (length() < MIN_SIZE || !buf->ReadUInt32(&val))
    return false;
  // Nonzero reserved bits are logged but do not fail the read; the masks below drop them.
  if ((val >> 11) != 0)
    RTC_LOG(LS_ERROR) << "error-code bits not zero";
  // The class is the low 3 bits of the third byte and the number is the fourth byte, so 0x00000401
  // reads as class 4, number 1, code 401.
  error_class_ = static_cast<uint8_t>((val >> 8) & 0x7);
  number_ = static_cast<uint8_t>(val & 0xFF);
  reason_.clear();
  if (!buf->ReadString(&reason_, length() - MIN_SIZE))
    return false;
  ConsumePadding(buf);
  return true;
}

bool StunErrorCodeAttribute::Write(rtc::ByteBufferWriter* buf) const {
  buf->WriteUInt32((uint32_t{error_class_} << 8) | number_);
  buf->WriteString(reason_);
  WritePadding(buf);
  return true;
}

// 16-bit lists.

StunUInt16ListAttribute::StunUInt16ListAttribute(uint16_t type, uint16_t length)
    : StunAttribute(type, length) {}

// Each entry takes 2 bytes. Three entries make a length of 6, and Write then pads with 2 more.
void StunUInt16ListAttribute::AddType(uint16_t value) {
  attr_types_.push_back(value);
  SetLength(static_cast<uint16_t>(attr_types_.size() * 2));
}

bool StunUInt16ListAttribute::Read(rtc::ByteBufferReader* buf) {
  // An odd length cannot be a list of 16-bit values.
  if (length() % 2)
    return false;
  attr_types_.clear();
  for (size_t i = 0; i < length() / 2; ++i) {
    uint16_t attr;
    if (!buf->ReadUInt16(&attr))
      return false;
    attr_types_.push_back(attr);
  }
  ConsumePadding(buf);
  return true;
}

bool StunUInt16ListAttribute::Write(rtc::ByteBufferWriter* buf) const {
  for (uint16_t attr : attr_types_)
    buf->WriteUInt16(attr);
  WritePadding(buf);
  return true;
}

// Messages.

StunMessage::StunMessage() : type_(0), length_(0), transaction_id_(kInitialTransactionId) {}

StunMessage::~StunMessage() = default;

std::unique_ptr<StunMessage> StunMessage::CreateNew() const {
  return std::make_unique<StunMessage>();
}

// The size of the id also selects the wire form: 12 bytes are written after the cookie, 16 bytes
// take the place of cookie and id together. A refused id leaves the old one in force.
bool StunMessage::SetTransactionID(const std::string& id) {
  if (id.size() != kStunTransactionIdLength && id.size() != kStunLegacyTransactionIdLength)
    return false;
  transaction_id_ = id;
  return true;
}

// Takes ownership of a non-null attribute. Its length is read once, here, so value and size should
// be settled by now. An attribute with an 8-byte value adds 4 + 8 = 12, one with 5 bytes also 12
// because of padding.
void StunMessage::AddAttribute(std::unique_ptr<StunAttribute> attr) {
  attr->SetOwner(this);
  length_ = static_cast<uint16_t>(length_ + kStunAttributeHeaderSize + Padded(attr->length()));
  attrs_.push_back(std::move(attr));
}

// A linear search in message order, so a duplicate later in the message is not found.
const StunAttribute* StunMessage::GetAttribute(int type) const {
  for (const auto& attr : attrs_) {
    if (attr->type() == type)
      return attr.get();
  }
  return nullptr;
}

// A peer may send any class under any type, and AddAttribute does not check
// the class either, so a typed lookup never casts an attribute of another
// class: it answers null instead.
const StunAttribute* StunMessage::GetAttributeOfClass(int type,
                                                      StunAttributeValueType value_type) const {
  const StunAttribute* attr = GetAttribute(type);
  return attr && attr->value_type() == value_type ? attr : nullptr;
}

// Accepts plain and XOR addresses alike, as the XOR class derives from the plain one. A request
// for MAPPED-ADDRESS falls back to XOR-MAPPED-ADDRESS, but only if no attribute of the first type
// exists; one of another class gives null without the fallback.
const StunAddressAttribute* StunMessage::GetAddress(int type) const {
  if (type == STUN_ATTR_MAPPED_ADDRESS) {
    if (const StunAttribute* mapped = GetAttribute(STUN_ATTR_MAPPED_ADDRESS))
      return mapped->value_type() == STUN_VALUE_ADDRESS
                 ? static_cast<const StunAddressAttribute*>(mapped)
                 : nullptr;
    type = STUN_ATTR_XOR_MAPPED_ADDRESS;
  }
  const StunAttribute* attr = GetAttribute(type);
  if (!attr || (attr->value_type() != STUN_VALUE_ADDRESS &&
                attr->value_type() != STUN_VALUE_XOR_ADDRESS))
    return nullptr;
  return static_cast<const StunAddressAttribute*>(attr);
}

const StunUInt32Attribute* StunMessage::GetUInt32(int type) const {
  return static_cast<const StunUInt32Attribute*>(GetAttributeOfClass(type, STUN_VALUE_UINT32));
}

const StunUInt64Attribute* StunMessage::GetUInt64(int type) const {
  return static_cast<const StunUInt64Attribute*>(GetAttributeOfClass(type, STUN_VALUE_UINT64));
}

const StunByteStringAttribute* StunMessage::GetByteString(int type) const {
  return static_cast<const StunByteStringAttribute*>(
      GetAttributeOfClass(type, STUN_VALUE_BYTE_STRING));
}

const StunUInt16ListAttribute* StunMessage::GetUnknownAttributes() const {
  return static_cast<const StunUInt16ListAttribute*>(
      GetAttributeOfClass(STUN_ATTR_UNKNOWN_ATTRIBUTES, STUN_VALUE_UINT16_LIST));
}

const StunErrorCodeAttribute* StunMessage::GetErrorCode() const {
  return static_cast<const StunErrorCodeAttribute*>(
      GetAttributeOfClass(STUN_ATTR_ERROR_CODE, STUN_VALUE_ERROR_CODE));
}

int StunMessage::GetErrorCodeValue() const {
  const StunErrorCodeAttribute* error = GetErrorCode();
  return error ? error->code() : STUN_ERROR_GLOBAL_FAILURE;
}

bool StunMessage::AddMessageIntegrity(const std::string& key) {
  return AddMessageIntegrity(key.data(), key.size());
}

// Adds the attribute with filler bytes, serializes the whole message, hashes what comes before the
// attribute and puts the result in its place. Attributes to be covered must be added earlier; on
// failure the attribute stays in the message with its filler.
bool StunMessage::AddMessageIntegrity(const char* key, size_t keylen) {
  static const char kPlaceholder[kStunMessageIntegritySize + 1] = "00000000000000000000";
  auto integrity = std::make_unique<StunByteStringAttribute>(
      STUN_ATTR_MESSAGE_INTEGRITY, kPlaceholder, kStunMessageIntegritySize);
  // The raw pointer stays valid after the move, because the message owns the same heap object.
  StunByteStringAttribute* placeholder = integrity.get();
  AddAttribute(std::move(integrity));

  rtc::ByteBufferWriter buf;
  // The attribute is already in the message, so the header length being hashed counts its 24
  // bytes, as the receiver expects.
  if (!Write(&buf))
    return false;
  char hmac[kStunMessageIntegritySize];
  const size_t ret = rtc::ComputeHmac(rtc::DIGEST_SHA_1, key, keylen, buf.Data(),
                                      buf.Length() - kStunMessageIntegrityAttributeSize, hmac,
                                      sizeof(hmac));
  if (ret != sizeof(hmac)) {
    RTC_LOG(LS_ERROR) << "HMAC computation failed. Message-Integrity "
                      << "has dummy value.";
    return false;
  }
  placeholder->CopyBytes(hmac, sizeof(hmac));
  return true;
}

// Works on the raw bytes, not on a parsed message, since the HMAC covers the exact wire form. The
// size must be a multiple of 4 and equal the header's length field plus 20.
bool StunMessage::ValidateMessageIntegrity(const char* data, size_t size,
                                           const std::string& password) {
  if (size < kStunHeaderSize || (size % 4) != 0)
    return false;
  if (size != ReadBigEndian16(data + 2) + kStunHeaderSize)
    return false;

  // Every attribute header is inside `size` before it is read; the walk stops
  // at the first MESSAGE-INTEGRITY.
  size_t current_pos = kStunHeaderSize;
  bool found = false;
  while (current_pos + kStunAttributeHeaderSize <= size) {
    const uint16_t attr_type = ReadBigEndian16(data + current_pos);
    const uint16_t attr_length = ReadBigEndian16(data + current_pos + 2);
    if (attr_type == STUN_ATTR_MESSAGE_INTEGRITY) {
      if (attr_length != kStunMessageIntegritySize ||
          current_pos + kStunMessageIntegrityAttributeSize > size)
        return false;
      found = true;
      break;
    }
    // Moves on by at least 4 bytes, so the walk ends even with empty values. A length that points
    // past the end stops the loop with nothing found.
    current_pos += kStunAttributeHeaderSize + Padded(attr_length);
  }
  if (!found)
    return false;

  // A copy, because the length field may have to change and the caller's bytes are const. Say
  // integrity starts at 32 and an 8-byte FINGERPRINT follows: size is 64 and the header says 44,
  // but the hash needs 32 - 20 + 24 = 36.
  std::string temp(data, current_pos);
  if (size > current_pos + kStunMessageIntegrityAttributeSize) {
    // Attributes (FINGERPRINT) follow: hash with the length that ends with
    // the integrity attribute, as the sender did.
    WriteBigEndian16(&temp[2], static_cast<uint16_t>(current_pos - kStunHeaderSize +
                                                     kStunMessageIntegrityAttributeSize));
  }
  char hmac[kStunMessageIntegritySize];
  const size_t ret = rtc::ComputeHmac(rtc::DIGEST_SHA_1, password.data(), password.size(),
                                      temp.data(), temp.size(), hmac, sizeof(hmac));
  if (ret != sizeof(hmac))
    return false;
  return memcmp(data + current_pos + kStunAttributeHeaderSize, hmac, sizeof(hmac)) == 0;
}

// Has to be the last attribute added, since ValidateFingerprint looks for it only in the final 8
// bytes. Like the integrity attribute, it is added before the CRC is computed so that the header
// length already includes it.
bool StunMessage::AddFingerprint() {
  auto fingerprint = std::make_unique<StunUInt32Attribute>(STUN_ATTR_FINGERPRINT, 0);
  StunUInt32Attribute* placeholder = fingerprint.get();
  AddAttribute(std::move(fingerprint));

  rtc::ByteBufferWriter buf;
  if (!Write(&buf))
    return false;
  // Leaves out the 8 bytes of the fingerprint attribute itself, whose value is not known yet.
  const uint32_t crc =
      rtc::UpdateCrc32(0, buf.Data(), buf.Length() - kStunFingerprintAttributeSize);
  placeholder->SetValue(crc ^ kStunFingerprintXorValue);
  return true;
}

// Works without parsing the attributes. It needs the magic cookie at offset 4, so a message in
// legacy form does not pass.
bool StunMessage::ValidateFingerprint(const char* data, size_t size) {
  const size_t fingerprint_attr_size = kStunFingerprintAttributeSize;
  if (size % 4 != 0 || size < kStunHeaderSize + fingerprint_attr_size)
    return false;
  if (ReadBigEndian32(data + 4) != kStunMagicCookie)
    return false;
  const char* fingerprint_attr = data + size - fingerprint_attr_size;
  if (ReadBigEndian16(fingerprint_attr) != STUN_ATTR_FINGERPRINT ||
      ReadBigEndian16(fingerprint_attr + 2) != StunUInt32Attribute::SIZE)
    return false;
  const uint32_t fingerprint = ReadBigEndian32(fingerprint_attr + kStunAttributeHeaderSize);
  return (fingerprint ^ kStunFingerprintXorValue) ==
         rtc::UpdateCrc32(0, data, size - fingerprint_attr_size);
}

// Fills this message from the buffer. A false return can come after the type, length, id or some
// attributes were already replaced, so the content is meaningful only on true.
bool StunMessage::Read(rtc::ByteBufferReader* buf) {
  if (!buf->ReadUInt16(&type_))
    return false;
  if (type_ & 0x8000) {
    // The top bit of STUN is always 0: this is RTP or RTCP.
    return false;
  }
  if (!buf->ReadUInt16(&length_))
    return false;

  std::string magic_cookie;
  if (!buf->ReadString(&magic_cookie, 4))
    return false;
  std::string transaction_id;
  if (!buf->ReadString(&transaction_id, kStunTransactionIdLength))
    return false;
  uint32_t magic_cookie_int;
  memcpy(&magic_cookie_int, magic_cookie.data(), sizeof(magic_cookie_int));
  // Without the cookie those 4 bytes are the start of a legacy id, so they are put back in front:
  // 4 + 12 = 16 bytes, which makes IsLegacy true.
  if (ntohl(magic_cookie_int) != kStunMagicCookie)
    transaction_id.insert(0, magic_cookie);
  // Must come before the attribute loop, because XOR addresses read the id through their owner
  // pointer.
  transaction_id_ = transaction_id;

  // What is left after the 20-byte header must be exactly the declared length, so truncated input
  // and trailing bytes both fail.
  if (length_ != buf->Length())
    return false;

  attrs_.clear();
  while (buf->Length() > 0) {
    uint16_t attr_type;
    uint16_t attr_length;
    if (!buf->ReadUInt16(&attr_type) || !buf->ReadUInt16(&attr_length))
      return false;
    std::unique_ptr<StunAttribute> attr =
        StunAttribute::Create(GetAttributeValueType(attr_type), attr_type, attr_length, this);
    if (!attr) {
      // An attribute type outside the table is stepped over and not kept, and does not fail the
      // message. Its padding must be present here, unlike with the attributes that skip their own.
      if (!buf->Consume(Padded(attr_length)))
        return false;
      continue;
    }
    if (!attr->Read(buf))
      return false;
    attrs_.push_back(std::move(attr));
  }
  return true;
}

// Can be called repeatedly, as AddMessageIntegrity and AddFingerprint do before the final write.
// On false the buffer may already hold the header and earlier attributes.
bool StunMessage::Write(rtc::ByteBufferWriter* buf) const {
  buf->WriteUInt16(type_);
  buf->WriteUInt16(length_);
  // The header is 20 bytes either way: 2 + 2 + 4 + 12 with the cookie, 2 + 2 + 16 for a legacy id.
  if (!IsLegacy())
    buf->WriteUInt32(kStunMagicCookie);
  buf->WriteString(transaction_id_);
  for (const auto& attr : attrs_) {
    buf->WriteUInt16(static_cast<uint16_t>(attr->type()));
    buf->WriteUInt16(static_cast<uint16_t>(attr->length()));
    if (!attr->Write(buf))
      return false;
  }
  return true;
}

// The base table, which the derived kinds consult after their own. A type missing from both is
// skipped by Read, so a new attribute needs an entry here or in a derived table to be readable.
StunAttributeValueType StunMessage::GetAttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_MAPPED_ADDRESS:
    case STUN_ATTR_ALTERNATE_SERVER:
      return STUN_VALUE_ADDRESS;
    case STUN_ATTR_USERNAME:
    case STUN_ATTR_MESSAGE_INTEGRITY:
    case STUN_ATTR_REALM:
    case STUN_ATTR_NONCE:
    case 0x0101:
    case 0x0102:
    case 0x0103:
    case 0x0104:
    case 0x0105:
    case 0x0106:
    case 0x0107:
    case STUN_ATTR_ISLAND_CALL_ID:
    case STUN_ATTR_SOFTWARE:
    case STUN_ATTR_ORIGIN:
    case STUN_ATTR_MOBILITY_TICKET:
    case STUN_ATTR_PROBE_PADDING:
      return STUN_VALUE_BYTE_STRING;
    case STUN_ATTR_ERROR_CODE:
      return STUN_VALUE_ERROR_CODE;
    case STUN_ATTR_UNKNOWN_ATTRIBUTES:
      return STUN_VALUE_UINT16_LIST;
    case STUN_ATTR_XOR_MAPPED_ADDRESS:
    case 0x010C:
      return STUN_VALUE_XOR_ADDRESS;
    case STUN_ATTR_FINGERPRINT:
    case STUN_ATTR_RETRANSMIT_COUNT:
      return STUN_VALUE_UINT32;
    case STUN_ATTR_PROBE_ELAPSED:
    case STUN_ATTR_PROBE_ECHO:
    case STUN_ATTR_PROBE_LAST_RTT:
      return STUN_VALUE_UINT64;
  }
  return STUN_VALUE_NONE;
}

std::unique_ptr<StunMessage> IceMessage::CreateNew() const {
  return std::make_unique<IceMessage>();
}

StunAttributeValueType IceMessage::GetAttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_PRIORITY:
    case STUN_ATTR_NOMINATION:
    case STUN_ATTR_NETWORK_INFO:
      return STUN_VALUE_UINT32;
    // USE-CANDIDATE is a flag without a value, so it gets the class that demands no fixed size.
    case STUN_ATTR_USE_CANDIDATE:
      return STUN_VALUE_BYTE_STRING;
    case STUN_ATTR_ICE_CONTROLLED:
    case STUN_ATTR_ICE_CONTROLLING:
      return STUN_VALUE_UINT64;
  }
  return StunMessage::GetAttributeValueType(type);
}

std::unique_ptr<StunMessage> TurnMessage::CreateNew() const {
  return std::make_unique<TurnMessage>();
}

StunAttributeValueType TurnMessage::GetAttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_CHANNEL_NUMBER:
    case STUN_ATTR_LIFETIME:
    case STUN_ATTR_REQUESTED_TRANSPORT:
      return STUN_VALUE_UINT32;
    // The number 0x0012 is also STUN_ATTR_SOURCE_ADDRESS2, a plain address in RelayMessage.
    // Reading a message as the wrong kind would therefore decode this attribute differently.
    case STUN_ATTR_XOR_PEER_ADDRESS:
    case STUN_ATTR_XOR_RELAYED_ADDRESS:
      return STUN_VALUE_XOR_ADDRESS;
    case STUN_ATTR_DATA:
    case STUN_ATTR_EVEN_PORT:
    case STUN_ATTR_DONT_FRAGMENT:
    case STUN_ATTR_RESERVATION_TOKEN:
      return STUN_VALUE_BYTE_STRING;
  }
  return StunMessage::GetAttributeValueType(type);
}

std::unique_ptr<StunMessage> RelayMessage::CreateNew() const {
  return std::make_unique<RelayMessage>();
}

StunAttributeValueType RelayMessage::GetAttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_LIFETIME:
    case STUN_ATTR_BANDWIDTH:
    case STUN_ATTR_OPTIONS:
      return STUN_VALUE_UINT32;
    case STUN_ATTR_MAGIC_COOKIE:
    case STUN_ATTR_DATA:
      return STUN_VALUE_BYTE_STRING;
    case STUN_ATTR_DESTINATION_ADDRESS:
    case STUN_ATTR_SOURCE_ADDRESS2:
      return STUN_VALUE_ADDRESS;
  }
  return StunMessage::GetAttributeValueType(type);
}

// The bits 0x0100 and 0x0010 hold the message class, and both are clear in a request. Binding
// request 0x0001 gives 0x0101, while indication 0x0011 gives -1.
int GetStunSuccessResponseType(int request_type) {
  return (request_type & 0x0110) == 0 ? (request_type | 0x0100) : -1;
}

int GetStunErrorResponseType(int request_type) {
  return (request_type & 0x0110) == 0 ? (request_type | 0x0110) : -1;
}

bool IsStunSuccessResponseType(int msg_type) {
  // Both class bits are tested, because an error response such as 0x0111 has 0x0100 set as well.
  return (msg_type & 0x0110) == 0x0100;
}

// The result is raw digest bytes, not hex text, and may contain zeros, so it should be passed on
// with its size. `hash` is left untouched on failure.
bool ComputeStunCredentialHash(const std::string& username,
                               const std::string& realm,
                               const std::string& password,
                               std::string* hash) {
  const std::string input = username + ":" + realm + ":" + password;
  char digest[64];
  const size_t size =
      rtc::ComputeDigest(rtc::DIGEST_MD5, input.data(), input.size(), digest, sizeof(digest));
  if (size == 0)
    return false;
  hash->assign(digest, size);
  return true;
}

}  // namespace cricket
