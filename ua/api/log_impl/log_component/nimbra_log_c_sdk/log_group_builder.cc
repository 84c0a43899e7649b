#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"

#include <lz4.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

constexpr uint8_t kTagLog = 0x0A;       // LogGroup field 1
constexpr uint8_t kTagTime = 0x08;      // Log field 1
constexpr uint8_t kTagContent = 0x12;   // Log field 2
constexpr uint8_t kTagKey = 0x0A;       // Content/LogTag field 1
constexpr uint8_t kTagValue = 0x12;     // Content/LogTag field 2
constexpr uint8_t kTagTopic = 0x1A;     // LogGroup field 3
constexpr uint8_t kTagSource = 0x22;    // LogGroup field 4
constexpr uint8_t kTagLogTag = 0x32;    // LogGroup field 6
constexpr int kTimeBytes = 5;
constexpr int kMaxPackIdChars = 127;

void WriteFixedTime(uint8_t* out, uint32_t time) {
  out[0] = static_cast<uint8_t>((time & 0x7F) | 0x80);
  out[1] = static_cast<uint8_t>(((time >> 7) & 0x7F) | 0x80);
  out[2] = static_cast<uint8_t>(((time >> 14) & 0x7F) | 0x80);
  out[3] = static_cast<uint8_t>(((time >> 21) & 0x7F) | 0x80);
  out[4] = static_cast<uint8_t>((time >> 28) & 0x0F);
}

uint8_t* WriteVarint(uint8_t* out, uint32_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<uint8_t>(value);
  return out;
}

// Bytes of one key/value entry's body: both fields with their tags.
uint32_t PairLength(size_t key_length, size_t value_length) {
  return static_cast<uint32_t>(
      key_length + log_varint_size(static_cast<uint32_t>(key_length)) +
      value_length + log_varint_size(static_cast<uint32_t>(value_length)) + 2);
}

void AppendPair(LogByteBuffer* out, uint8_t tag, uint32_t pair_length,
                const char* key, size_t key_length, const char* value,
                size_t value_length) {
  out->AppendByte(tag);
  out->AppendVarint(pair_length);
  out->AppendByte(kTagKey);
  out->AppendVarint(static_cast<uint32_t>(key_length));
  out->Append(key, key_length);
  out->AppendByte(kTagValue);
  out->AppendVarint(static_cast<uint32_t>(value_length));
  out->Append(value, value_length);
}

void AppendText(LogByteBuffer* out, uint8_t tag, const std::string& text) {
  out->AppendByte(tag);
  out->AppendVarint(static_cast<uint32_t>(text.size()));
  out->Append(text.data(), text.size());
}

void Serialize(log_group_builder* builder) {
  LogByteBuffer& out = builder->logs;
  out.Reserve(builder->byte_count);
  if (builder->topic) AppendText(&out, kTagTopic, *builder->topic);
  if (builder->source) AppendText(&out, kTagSource, *builder->source);
  out.Append(builder->tags.data(), builder->tags.size());
}

}  // namespace

void LogByteBuffer::Reserve(size_t length) {
  if (length > bytes_.size()) bytes_.resize(length);
}

void LogByteBuffer::EnsureRoom(size_t length) {
  if (used_ + length > bytes_.size()) {
    Reserve(bytes_.empty() ? 4 * length
                           : std::max(2 * bytes_.size(), used_ + length));
  }
}

uint8_t* LogByteBuffer::Claim(size_t length) {
  EnsureRoom(length);
  uint8_t* at = bytes_.data() + used_;
  used_ += length;
  return at;
}

void LogByteBuffer::Append(const void* bytes, size_t length) {
  EnsureRoom(length);
  if (length > 0) memcpy(bytes_.data() + used_, bytes, length);
  used_ += length;
}

void LogByteBuffer::AppendVarint(uint32_t value) {
  uint8_t bytes[5];
  Append(bytes, WriteVarint(bytes, value) - bytes);
}

int log_varint_size(uint32_t value) {
  if (value < (1u << 7)) return 1;
  if (value < (1u << 14)) return 2;
  if (value < (1u << 21)) return 3;
  if (value < (1u << 28)) return 4;
  return 5;
}

log_group_builder* log_group_create(int64_t now_sec) {
  log_group_builder* builder = new log_group_builder;
  builder->create_time_sec = now_sec;
  return builder;
}

void log_group_destroy(log_group_builder* builder) { delete builder; }

void add_log_full(log_group_builder* builder, uint32_t time, int pair_count,
                  const char* const* keys, const size_t* key_lengths,
                  const char* const* values, const size_t* value_lengths) {
  ++builder->log_count;
  uint32_t body = 1 + kTimeBytes;
  for (int i = 0; i < pair_count; ++i) {
    uint32_t pair = PairLength(key_lengths[i], value_lengths[i]);
    body += pair + log_varint_size(pair) + 1;
  }
  size_t encoded = body + log_varint_size(body) + 1;
  uint8_t* w = builder->logs.Claim(encoded);
  builder->byte_count += encoded;
  *w++ = kTagLog;
  w = WriteVarint(w, body);
  *w++ = kTagTime;
  WriteFixedTime(w, std::max(time, kLogGroupMinTime));
  w += kTimeBytes;
  for (int i = 0; i < pair_count; ++i) {
    *w++ = kTagContent;
    w = WriteVarint(w, PairLength(key_lengths[i], value_lengths[i]));
    *w++ = kTagKey;
    w = WriteVarint(w, static_cast<uint32_t>(key_lengths[i]));
    memcpy(w, keys[i], key_lengths[i]);
    w += key_lengths[i];
    *w++ = kTagValue;
    w = WriteVarint(w, static_cast<uint32_t>(value_lengths[i]));
    memcpy(w, values[i], value_lengths[i]);
    w += value_lengths[i];
  }
}

void add_source(log_group_builder* builder, const char* source,
                size_t length) {
  builder->byte_count += length + log_varint_size(length) + 1;
  builder->source = std::make_unique<std::string>(source, length);
}

void add_topic(log_group_builder* builder, const char* topic, size_t length) {
  builder->byte_count += length + log_varint_size(length) + 1;
  builder->topic = std::make_unique<std::string>(topic, length);
}

void add_tag(log_group_builder* builder, const char* key, size_t key_length,
             const char* value, size_t value_length) {
  uint32_t pair = PairLength(key_length, value_length);
  builder->byte_count += pair + log_varint_size(pair) + 1;
  AppendPair(&builder->tags, kTagLogTag, pair, key, key_length, value,
             value_length);
}

void add_pack_id(log_group_builder* builder, const char* prefix,
                 uint64_t index) {
  char value[kMaxPackIdChars + 1];
  snprintf(value, sizeof(value), "%s-%llX", prefix,
           static_cast<unsigned long long>(index));
  static const char kKey[] = "__pack_id__";
  add_tag(builder, kKey, sizeof(kKey) - 1, value, strlen(value));
}

std::unique_ptr<log_send_buffer> serialize_to_proto_buf_with_malloc(
    log_group_builder* builder) {
  auto buffer = std::make_unique<log_send_buffer>();
  if (builder->log_count == 0 && builder->logs.size() == 0) return buffer;
  Serialize(builder);
  const uint8_t* bytes = builder->logs.data();
  buffer->data.assign(bytes, bytes + builder->logs.size());
  buffer->packed_length = buffer->raw_length = buffer->data.size();
  return buffer;
}

std::unique_ptr<log_send_buffer> serialize_to_proto_buf_with_malloc_lz4(
    log_group_builder* builder) {
  if (builder->log_count == 0) return nullptr;
  Serialize(builder);
  int raw_length = static_cast<int>(builder->logs.size());
  auto buffer = std::make_unique<log_send_buffer>();
  buffer->data.resize(LZ4_compressBound(raw_length));
  int packed = LZ4_compress_default(
      reinterpret_cast<const char*>(builder->logs.data()),
      reinterpret_cast<char*>(buffer->data.data()), raw_length,
      static_cast<int>(buffer->data.size()));
  if (packed <= 0) return nullptr;
  buffer->data.resize(packed);
  buffer->packed_length = packed;
  buffer->raw_length = raw_length;
  return buffer;
}

bool fix_log_group_time(uint8_t* group, size_t length, uint32_t time) {
  if (time < kLogGroupMinTime) return true;
  size_t pos = 0;
  while (pos < length && group[pos] == kTagLog) {
    ++pos;
    uint64_t body = 0;
    int shift = 0;
    for (;;) {
      if (pos >= length || shift > 28) return false;
      uint8_t byte = group[pos++];
      body |= static_cast<uint64_t>(byte & 0x7F) << shift;
      shift += 7;
      if (!(byte & 0x80)) break;
    }
    if (body > length - pos) return false;
    if (body >= 1 + kTimeBytes && group[pos] == kTagTime) {
      WriteFixedTime(group + pos + 1, time);
    }
    pos += body;
  }
  return true;
}
