#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_GROUP_BUILDER_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_GROUP_BUILDER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

// A log group in its Protocol Buffers form, written by hand: logs (field 1,
// each with a 5-byte time so that it can be restamped in place and its
// key/value contents), then topic (3), source (4) and tags (6).

// Times at or below this one are written as it.
constexpr uint32_t kLogGroupMinTime = 1263563523;
// Bytes counted for an empty group.
constexpr size_t kLogGroupBaseBytes = 104;

// Bytes that grow to 4 x n on the first append of n and then to the larger
// of twice the room and the used length + n.
class LogByteBuffer {
 public:
  void Append(const void* bytes, size_t length);
  void AppendByte(uint8_t byte) { Append(&byte, 1); }
  void AppendVarint(uint32_t value);
  // Makes room for `length` bytes in all.
  void Reserve(size_t length);
  // Makes room for `length` more bytes by the growth rule.
  void EnsureRoom(size_t length);
  // Room for `length` more bytes, counted as used; the caller fills it.
  uint8_t* Claim(size_t length);
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return used_; }
  size_t capacity() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
};

// One serialised group as it goes on the wire: packed (LZ4 or raw) bytes and
// the serialised length before compression.
struct log_send_buffer {
  size_t packed_length = 0;
  size_t raw_length = 0;
  std::vector<uint8_t> data;
};

struct log_group_builder {
  LogByteBuffer logs;
  int log_count = 0;
  LogByteBuffer tags;
  std::unique_ptr<std::string> topic;
  std::unique_ptr<std::string> source;
  size_t byte_count = kLogGroupBaseBytes;
  int64_t create_time_sec = 0;
  void* owner = nullptr;
};

// Size of `value` as a varint: 1 to 5 bytes.
int log_varint_size(uint32_t value);

log_group_builder* log_group_create(int64_t now_sec);
void log_group_destroy(log_group_builder* builder);
void add_log_full(log_group_builder* builder, uint32_t time, int pair_count,
                  const char* const* keys, const size_t* key_lengths,
                  const char* const* values, const size_t* value_lengths);
void add_source(log_group_builder* builder, const char* source, size_t length);
void add_topic(log_group_builder* builder, const char* topic, size_t length);
void add_tag(log_group_builder* builder, const char* key, size_t key_length,
             const char* value, size_t value_length);
// The tag "__pack_id__" = prefix + "-" + upper-case hex index.
void add_pack_id(log_group_builder* builder, const char* prefix,
                 uint64_t index);

// The serialised group, raw: packed and raw lengths equal.
std::unique_ptr<log_send_buffer> serialize_to_proto_buf_with_malloc(
    log_group_builder* builder);
// The serialised group, LZ4 block-compressed; none for a group without logs
// or a failed compression.
std::unique_ptr<log_send_buffer> serialize_to_proto_buf_with_malloc_lz4(
    log_group_builder* builder);

// Rewrites the time of every log of a serialised group to `time` (nothing
// below kLogGroupMinTime). Every length read is bounded by the buffer: the
// walk stops at a length that runs past the end and answers false then.
bool fix_log_group_time(uint8_t* group, size_t length, uint32_t time);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_NIMBRA_LOG_C_SDK_LOG_GROUP_BUILDER_H_
