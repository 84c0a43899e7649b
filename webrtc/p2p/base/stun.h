#ifndef WEBRTC_P2P_BASE_STUN_H_
#define WEBRTC_P2P_BASE_STUN_H_

// The STUN codec: messages with typed attributes in their RFC 5389 wire form
// (the 16-byte transaction id of RFC 3489 still read and written),
// MESSAGE-INTEGRITY, FINGERPRINT, the TURN long-term key and the response
// types of a request type. Nothing here keeps state between messages.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace cricket {

enum StunMessageType {
  STUN_BINDING_REQUEST = 0x0001,
  STUN_BINDING_INDICATION = 0x0011,
  STUN_BINDING_RESPONSE = 0x0101,
  STUN_BINDING_ERROR_RESPONSE = 0x0111,
};

enum StunAttributeType {
  STUN_ATTR_MAPPED_ADDRESS = 0x0001,
  STUN_ATTR_USERNAME = 0x0006,
  STUN_ATTR_MESSAGE_INTEGRITY = 0x0008,
  STUN_ATTR_ERROR_CODE = 0x0009,
  STUN_ATTR_UNKNOWN_ATTRIBUTES = 0x000A,
  STUN_ATTR_REALM = 0x0014,
  STUN_ATTR_NONCE = 0x0015,
  STUN_ATTR_XOR_MAPPED_ADDRESS = 0x0020,
  STUN_ATTR_ISLAND_CALL_ID = 0x0108,
  STUN_ATTR_SOFTWARE = 0x8022,
  STUN_ATTR_ALTERNATE_SERVER = 0x8023,
  STUN_ATTR_FINGERPRINT = 0x8028,
  STUN_ATTR_ORIGIN = 0x802F,
  STUN_ATTR_MOBILITY_TICKET = 0x8030,
  STUN_ATTR_PROBE_ELAPSED = 0x8040,
  STUN_ATTR_PROBE_ECHO = 0x8041,
  STUN_ATTR_PROBE_LAST_RTT = 0x8042,
  STUN_ATTR_PROBE_PADDING = 0x8043,
  STUN_ATTR_RETRANSMIT_COUNT = 0xFF00,
};

// Attributes of connectivity checks (IceMessage).
enum IceAttributeType {
  STUN_ATTR_PRIORITY = 0x0024,
  STUN_ATTR_USE_CANDIDATE = 0x0025,
  STUN_ATTR_ICE_CONTROLLED = 0x8029,
  STUN_ATTR_ICE_CONTROLLING = 0x802A,
  STUN_ATTR_NOMINATION = 0xC001,
  STUN_ATTR_NETWORK_INFO = 0xC057,
};

// Attributes of TURN (TurnMessage).
enum TurnAttributeType {
  STUN_ATTR_CHANNEL_NUMBER = 0x000C,
  STUN_ATTR_LIFETIME = 0x000D,
  STUN_ATTR_XOR_PEER_ADDRESS = 0x0012,
  STUN_ATTR_DATA = 0x0013,
  STUN_ATTR_XOR_RELAYED_ADDRESS = 0x0016,
  STUN_ATTR_EVEN_PORT = 0x0018,
  STUN_ATTR_REQUESTED_TRANSPORT = 0x0019,
  STUN_ATTR_DONT_FRAGMENT = 0x001A,
  STUN_ATTR_RESERVATION_TOKEN = 0x0022,
};

// Attributes of the legacy relay protocol (RelayMessage).
enum RelayAttributeType {
  STUN_ATTR_MAGIC_COOKIE = 0x000F,
  STUN_ATTR_BANDWIDTH = 0x0010,
  STUN_ATTR_DESTINATION_ADDRESS = 0x0011,
  STUN_ATTR_SOURCE_ADDRESS2 = 0x0012,
  STUN_ATTR_OPTIONS = 0x8001,
};

enum StunAttributeValueType {
  STUN_VALUE_NONE = 0,
  STUN_VALUE_ADDRESS = 1,
  STUN_VALUE_XOR_ADDRESS = 2,
  STUN_VALUE_UINT32 = 3,
  STUN_VALUE_UINT64 = 4,
  STUN_VALUE_BYTE_STRING = 5,
  STUN_VALUE_ERROR_CODE = 6,
  STUN_VALUE_UINT16_LIST = 7,
};

enum StunAddressFamily {
  STUN_ADDRESS_UNDEF = 0,
  STUN_ADDRESS_IPV4 = 1,
  STUN_ADDRESS_IPV6 = 2,
};

enum StunErrorCode {
  STUN_ERROR_BAD_REQUEST = 400,
  STUN_ERROR_UNAUTHORIZED = 401,
  STUN_ERROR_FORBIDDEN = 403,
  STUN_ERROR_NOT_FOUND = 404,
  STUN_ERROR_UNKNOWN_ATTRIBUTE = 420,
  STUN_ERROR_STALE_CREDENTIALS = 430,
  STUN_ERROR_ROLE_CONFLICT = 487,
  STUN_ERROR_SERVER_ERROR = 500,
  STUN_ERROR_INSUFFICIENT_CAPACITY = 611,
  // The code of a message without ERROR-CODE.
  STUN_ERROR_GLOBAL_FAILURE = 600,
};

extern const char STUN_ERROR_REASON_BAD_REQUEST[];
extern const char STUN_ERROR_REASON_UNAUTHORIZED[];
extern const char STUN_ERROR_REASON_ROLE_CONFLICT[];
extern const char STUN_ERROR_REASON_SERVER_ERROR[];

const uint32_t kStunMagicCookie = 0x2112A442;
const size_t kStunHeaderSize = 20;
const size_t kStunAttributeHeaderSize = 4;
const size_t kStunTransactionIdLength = 12;
const size_t kStunLegacyTransactionIdLength = 16;
const size_t kStunMessageIntegritySize = 20;
const uint32_t kStunFingerprintXorValue = 0x5354554E;

class StunMessage;

// One attribute: its type, its value length (padding not counted) and a value
// whose class follows the attribute type's value type.
class StunAttribute {
 public:
  virtual ~StunAttribute() = default;
  StunAttribute(const StunAttribute&) = delete;
  StunAttribute& operator=(const StunAttribute&) = delete;

  int type() const { return type_; }
  size_t length() const { return length_; }

  virtual StunAttributeValueType value_type() const = 0;
  // The message the attribute was added to; only XOR addresses keep it.
  virtual void SetOwner(StunMessage* /*owner*/) {}
  // The value of length() bytes (and its padding) from `buf`.
  virtual bool Read(rtc::ByteBufferReader* buf) = 0;
  virtual bool Write(rtc::ByteBufferWriter* buf) const = 0;

  // An empty attribute of the class of `value_type`, as reading makes it;
  // null for STUN_VALUE_NONE.
  static std::unique_ptr<StunAttribute> Create(StunAttributeValueType value_type,
                                               uint16_t type,
                                               uint16_t length,
                                               StunMessage* owner);
  static std::unique_ptr<class StunAddressAttribute> CreateAddress(uint16_t type);
  static std::unique_ptr<class StunXorAddressAttribute> CreateXorAddress(uint16_t type);
  static std::unique_ptr<class StunUInt32Attribute> CreateUInt32(uint16_t type);
  static std::unique_ptr<class StunUInt64Attribute> CreateUInt64(uint16_t type);
  static std::unique_ptr<class StunByteStringAttribute> CreateByteString(uint16_t type);
  static std::unique_ptr<class StunErrorCodeAttribute> CreateErrorCode();
  static std::unique_ptr<class StunUInt16ListAttribute> CreateUnknownAttributes();

 protected:
  StunAttribute(uint16_t type, uint16_t length) : type_(type), length_(length) {}
  void SetLength(uint16_t length) { length_ = length; }
  // Skips the 0 to 3 padding bytes after a value, as many as the reader has.
  void ConsumePadding(rtc::ByteBufferReader* buf) const;
  void WritePadding(rtc::ByteBufferWriter* buf) const;

 private:
  uint16_t type_;
  uint16_t length_;
};

// MAPPED-ADDRESS and the other plain addresses.
class StunAddressAttribute : public StunAttribute {
 public:
  static constexpr uint16_t SIZE_UNDEF = 0;
  static constexpr uint16_t SIZE_IP4 = 8;
  static constexpr uint16_t SIZE_IP6 = 20;

  StunAddressAttribute(uint16_t type, const rtc::SocketAddress& addr);
  StunAddressAttribute(uint16_t type, uint16_t length);

  StunAttributeValueType value_type() const override { return STUN_VALUE_ADDRESS; }
  StunAddressFamily family() const;
  const rtc::SocketAddress& GetAddress() const { return address_; }
  const rtc::IPAddress& ipaddr() const { return address_.ipaddr(); }
  uint16_t port() const { return address_.port(); }
  // Sets the length by the address's family.
  void SetAddress(const rtc::SocketAddress& addr);
  void SetIP(const rtc::IPAddress& ip);
  void SetPort(uint16_t port) { address_.SetPort(port); }

  bool Read(rtc::ByteBufferReader* buf) override;
  bool Write(rtc::ByteBufferWriter* buf) const override;

 protected:
  rtc::SocketAddress address_;
};

// XOR-MAPPED-ADDRESS and the other XOR addresses: the address XOR the magic
// cookie (IPv6: the cookie and the owner's transaction id), the port XOR 0x2112.
class StunXorAddressAttribute : public StunAddressAttribute {
 public:
  StunXorAddressAttribute(uint16_t type, const rtc::SocketAddress& addr);
  StunXorAddressAttribute(uint16_t type, uint16_t length, StunMessage* owner);

  StunAttributeValueType value_type() const override { return STUN_VALUE_XOR_ADDRESS; }
  void SetOwner(StunMessage* owner) override { owner_ = owner; }
  bool Read(rtc::ByteBufferReader* buf) override;
  bool Write(rtc::ByteBufferWriter* buf) const override;

 private:
  // The transformed IP; without family when it cannot be made.
  rtc::IPAddress GetXoredIP() const;

  StunMessage* owner_;
};

class StunUInt32Attribute : public StunAttribute {
 public:
  static constexpr uint16_t SIZE = 4;
  StunUInt32Attribute(uint16_t type, uint32_t value);
  explicit StunUInt32Attribute(uint16_t type);

  StunAttributeValueType value_type() const override { return STUN_VALUE_UINT32; }
  uint32_t value() const { return bits_; }
  void SetValue(uint32_t bits) { bits_ = bits; }

  bool Read(rtc::ByteBufferReader* buf) override;
  bool Write(rtc::ByteBufferWriter* buf) const override;

 private:
  uint32_t bits_;
};

class StunUInt64Attribute : public StunAttribute {
 public:
  static constexpr uint16_t SIZE = 8;
  StunUInt64Attribute(uint16_t type, uint64_t value);
  explicit StunUInt64Attribute(uint16_t type);

  StunAttributeValueType value_type() const override { return STUN_VALUE_UINT64; }
  uint64_t value() const { return bits_; }
  void SetValue(uint64_t bits) { bits_ = bits; }

  bool Read(rtc::ByteBufferReader* buf) override;
  bool Write(rtc::ByteBufferWriter* buf) const override;

 private:
  uint64_t bits_;
};

// Any bytes, zeros included.
class StunByteStringAttribute : public StunAttribute {
 public:
  explicit StunByteStringAttribute(uint16_t type);
  StunByteStringAttribute(uint16_t type, const std::string& str);
  StunByteStringAttribute(uint16_t type, const void* bytes, size_t length);
  StunByteStringAttribute(uint16_t type, uint16_t length);

  StunAttributeValueType value_type() const override { return STUN_VALUE_BYTE_STRING; }
  const char* bytes() const { return bytes_.data(); }
  const std::string& GetString() const { return bytes_; }
  // Replaces the value and sets the length.
  void CopyBytes(const void* bytes, size_t length);
  void CopyBytes(const std::string& str) { CopyBytes(str.data(), str.size()); }

  bool Read(rtc::ByteBufferReader* buf) override;
  bool Write(rtc::ByteBufferWriter* buf) const override;

 private:
  std::string bytes_;
};

// ERROR-CODE: class, number and reason.
class StunErrorCodeAttribute : public StunAttribute {
 public:
  static constexpr uint16_t MIN_SIZE = 4;
  StunErrorCodeAttribute(uint16_t type, int code, const std::string& reason);
  StunErrorCodeAttribute(uint16_t type, uint16_t length);

  StunAttributeValueType value_type() const override { return STUN_VALUE_ERROR_CODE; }
  // class x 100 + number.
  int code() const { return error_class_ * 100 + number_; }
  void SetCode(int code);
  int eclass() const { return error_class_; }
  int number() const { return number_; }
  const std::string& reason() const { return reason_; }
  void SetReason(const std::string& reason);

  bool Read(rtc::ByteBufferReader* buf) override;
  bool Write(rtc::ByteBufferWriter* buf) const override;

 private:
  uint8_t error_class_;
  uint8_t number_;
  std::string reason_;
};

// UNKNOWN-ATTRIBUTES: a list of 16-bit values.
class StunUInt16ListAttribute : public StunAttribute {
 public:
  StunUInt16ListAttribute(uint16_t type, uint16_t length);

  StunAttributeValueType value_type() const override { return STUN_VALUE_UINT16_LIST; }
  size_t Size() const { return attr_types_.size(); }
  uint16_t GetType(size_t index) const { return attr_types_[index]; }
  void AddType(uint16_t value);

  bool Read(rtc::ByteBufferReader* buf) override;
  bool Write(rtc::ByteBufferWriter* buf) const override;

 private:
  std::vector<uint16_t> attr_types_;
};

// A STUN message of the base kind; IceMessage, TurnMessage and RelayMessage
// differ only in their attribute-type tables.
class StunMessage {
 public:
  StunMessage();
  virtual ~StunMessage();
  StunMessage(const StunMessage&) = delete;
  StunMessage& operator=(const StunMessage&) = delete;

  // A new empty message of the same kind.
  virtual std::unique_ptr<StunMessage> CreateNew() const;

  int type() const { return type_; }
  void SetType(int type) { type_ = static_cast<uint16_t>(type); }
  // The running total of the attributes added, or the value read.
  size_t length() const { return length_; }
  const std::string& transaction_id() const { return transaction_id_; }
  // Takes an id of 12 or 16 bytes; refuses any other.
  bool SetTransactionID(const std::string& id);
  bool IsLegacy() const { return transaction_id_.size() == kStunLegacyTransactionIdLength; }
  const std::vector<std::unique_ptr<StunAttribute>>& attributes() const { return attrs_; }

  // Appends the attribute; the length grows by its header and padded value.
  void AddAttribute(std::unique_ptr<StunAttribute> attr);

  // The first attribute of that type, or null.
  const StunAttribute* GetAttribute(int type) const;
  // The typed lookups: null also when the first attribute of that type has
  // another class.
  const StunAddressAttribute* GetAddress(int type) const;
  const StunUInt32Attribute* GetUInt32(int type) const;
  const StunUInt64Attribute* GetUInt64(int type) const;
  const StunByteStringAttribute* GetByteString(int type) const;
  const StunUInt16ListAttribute* GetUnknownAttributes() const;
  const StunErrorCodeAttribute* GetErrorCode() const;
  // The error code, or 600 without ERROR-CODE.
  int GetErrorCodeValue() const;

  // Appends MESSAGE-INTEGRITY (HMAC-SHA1 keyed with `key`) over the message.
  bool AddMessageIntegrity(const std::string& key);
  bool AddMessageIntegrity(const char* key, size_t keylen);
  // Appends FINGERPRINT (CRC-32 XOR 0x5354554E) over the message.
  bool AddFingerprint();

  // Validates the MESSAGE-INTEGRITY of received bytes.
  static bool ValidateMessageIntegrity(const char* data, size_t size,
                                       const std::string& password);
  // Validates the FINGERPRINT of received bytes.
  static bool ValidateFingerprint(const char* data, size_t size);

  // Reads exactly one message: the reader must hold nothing after it.
  bool Read(rtc::ByteBufferReader* buf);
  bool Write(rtc::ByteBufferWriter* buf) const;

  // The attribute type's value type in this kind's table.
  virtual StunAttributeValueType GetAttributeValueType(int type) const;

 private:
  const StunAttribute* GetAttributeOfClass(int type, StunAttributeValueType value_type) const;

  uint16_t type_;
  uint16_t length_;
  std::string transaction_id_;
  std::vector<std::unique_ptr<StunAttribute>> attrs_;
};

// Connectivity checks.
class IceMessage : public StunMessage {
 public:
  std::unique_ptr<StunMessage> CreateNew() const override;
  StunAttributeValueType GetAttributeValueType(int type) const override;
};

// TURN.
class TurnMessage : public StunMessage {
 public:
  std::unique_ptr<StunMessage> CreateNew() const override;
  StunAttributeValueType GetAttributeValueType(int type) const override;
};

// The legacy relay protocol.
class RelayMessage : public StunMessage {
 public:
  std::unique_ptr<StunMessage> CreateNew() const override;
  StunAttributeValueType GetAttributeValueType(int type) const override;
};

// t | 0x0100 for a request type t, else -1.
int GetStunSuccessResponseType(int request_type);
// t | 0x0110 for a request type t, else -1.
int GetStunErrorResponseType(int request_type);
bool IsStunSuccessResponseType(int msg_type);
// The TURN long-term key: the 16 raw bytes of MD5("user:realm:password").
bool ComputeStunCredentialHash(const std::string& username,
                               const std::string& realm,
                               const std::string& password,
                               std::string* hash);

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_STUN_H_
