#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"

#include <lz4.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    if (i) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

struct Pairs {
  std::vector<std::string> keys, values;
  void Add(const std::string& k, const std::string& v) {
    keys.push_back(k);
    values.push_back(v);
  }
  void AddTo(log_group_builder* builder, uint32_t time) const {
    std::vector<const char*> k, v;
    std::vector<size_t> kl, vl;
    for (size_t i = 0; i < keys.size(); ++i) {
      k.push_back(keys[i].data());
      kl.push_back(keys[i].size());
      v.push_back(values[i].data());
      vl.push_back(values[i].size());
    }
    add_log_full(builder, time, static_cast<int>(keys.size()), k.data(),
                 kl.data(), v.data(), vl.data());
  }
};

TEST(LogGroupBuilderTest, EncodesTimesAsFiveBytesFromTheFloor) {
  struct Case {
    uint32_t time;
    const char* bytes;
  } cases[] = {
      {1263563524, "0A 06 08 84 E6 C1 DA 04"},
      {1263563523, "0A 06 08 83 E6 C1 DA 04"},
      {100, "0A 06 08 83 E6 C1 DA 04"},
  };
  for (const Case& c : cases) {
    log_group_builder* builder = log_group_create(0);
    Pairs().AddTo(builder, c.time);
    EXPECT_EQ(Hex(builder->logs.data(), builder->logs.size()), c.bytes);
    EXPECT_EQ(builder->byte_count, kLogGroupBaseBytes + 8);
    EXPECT_EQ(builder->log_count, 1);
    log_group_destroy(builder);
  }
}

TEST(LogGroupBuilderTest, LongValuesTakeTwoByteLengths) {
  log_group_builder* builder = log_group_create(0);
  Pairs pairs;
  pairs.Add("k", std::string(200, 'v'));
  pairs.AddTo(builder, 1600000000);
  const uint8_t* b = builder->logs.data();
  // Content: 1 + 1 + 1 (key) + 1 + 2 + 200 (value) = 206 bytes = CE 01.
  // Log body: 6 + 206 + 2 + 1 = 215 = D7 01; encoded 215 + 2 + 1.
  ASSERT_EQ(builder->logs.size(), 218u);
  EXPECT_EQ(Hex(b, 3), "0A D7 01");
  EXPECT_EQ(Hex(b + 9, 3), "12 CE 01");
  EXPECT_EQ(Hex(b + 12, 3), "0A 01 6B");
  EXPECT_EQ(Hex(b + 15, 3), "12 C8 01");
  EXPECT_EQ(builder->byte_count, kLogGroupBaseBytes + 218);
  log_group_destroy(builder);
}

TEST(LogGroupBuilderTest, ByteCountGrowsByEveryEncodedPart) {
  log_group_builder* builder = log_group_create(0);
  Pairs pairs;
  pairs.Add("key", "value");
  pairs.AddTo(builder, 1600000000);
  size_t after_log = builder->byte_count;
  add_topic(builder, "topic", 5);
  EXPECT_EQ(builder->byte_count, after_log + 7);
  add_source(builder, "src", 3);
  EXPECT_EQ(builder->byte_count, after_log + 12);
  add_tag(builder, "a", 1, "b", 1);
  EXPECT_EQ(builder->byte_count, after_log + 12 + 8);
  log_group_destroy(builder);
}

TEST(LogGroupBuilderTest, PackIdIsPrefixAndUpperCaseHexIndex) {
  log_group_builder* builder = log_group_create(0);
  add_pack_id(builder, "0123456789ABCDEF", 26);
  std::string tags(reinterpret_cast<const char*>(builder->tags.data()),
                   builder->tags.size());
  EXPECT_NE(tags.find("__pack_id__"), std::string::npos);
  EXPECT_EQ(tags.substr(tags.size() - 19), "0123456789ABCDEF-1A");
  log_group_destroy(builder);
}

TEST(LogGroupBuilderTest, BufferGrowsByTheRule) {
  LogByteBuffer buffer;
  buffer.Append("abc", 3);
  EXPECT_EQ(buffer.capacity(), 12u);
  buffer.Append("0123456789", 10);
  EXPECT_EQ(buffer.capacity(), 24u);
  buffer.Append(std::string(100, 'x').data(), 100);
  EXPECT_EQ(buffer.capacity(), 113u);
}

// Topic and source sit behind the logs and before the tags whatever the
// order they were set in; protoc reads the group on its own.
TEST(LogGroupBuilderTest, ProtocDecodesTheGroupsFields) {
  log_group_builder* builder = log_group_create(0);
  Pairs pairs;
  pairs.Add("Event Name", "join room");
  pairs.AddTo(builder, 1700000000);
  add_tag(builder, "__client_ip__", 13, "127.0.0.1 here", 14);
  add_source(builder, "source 1", 8);
  add_topic(builder, "Event Track", 11);
  Pairs().AddTo(builder, 1700000001);
  std::unique_ptr<log_send_buffer> raw =
      serialize_to_proto_buf_with_malloc(builder);
  log_group_destroy(builder);
  ASSERT_EQ(raw->raw_length, raw->packed_length);

  kiv_test::ChildProcess protoc({"protoc", "--decode_raw"});
  ASSERT_TRUE(protoc.Write(std::string(raw->data.begin(), raw->data.end())));
  protoc.CloseStdin();
  std::string decoded = protoc.ReadAll();
  EXPECT_EQ(protoc.Wait(), 0);
  EXPECT_EQ(decoded,
            "1 {\n"
            "  1: 1700000000\n"
            "  2 {\n"
            "    1: \"Event Name\"\n"
            "    2: \"join room\"\n"
            "  }\n"
            "}\n"
            "1 {\n"
            "  1: 1700000001\n"
            "}\n"
            "3: \"Event Track\"\n"
            "4: \"source 1\"\n"
            "6 {\n"
            "  1: \"__client_ip__\"\n"
            "  2: \"127.0.0.1 here\"\n"
            "}\n");
}

TEST(LogGroupBuilderTest, Lz4BufferOpensToTheRawGroup) {
  log_group_builder* builder = log_group_create(0);
  EXPECT_EQ(serialize_to_proto_buf_with_malloc_lz4(builder), nullptr);
  Pairs pairs;
  pairs.Add("k", std::string(1000, 'a'));
  pairs.AddTo(builder, 1700000000);
  std::unique_ptr<log_send_buffer> packed =
      serialize_to_proto_buf_with_malloc_lz4(builder);
  ASSERT_NE(packed, nullptr);
  EXPECT_LT(packed->packed_length, packed->raw_length);
  std::string opened(packed->raw_length, '\0');
  EXPECT_EQ(LZ4_decompress_safe(
                reinterpret_cast<const char*>(packed->data.data()),
                &opened[0], static_cast<int>(packed->packed_length),
                static_cast<int>(opened.size())),
            static_cast<int>(packed->raw_length));
  // Body 6 + 1006 + 2 + 1 = 1015.
  EXPECT_EQ(opened.substr(0, 3), "\x0A\xF7\x07");
  log_group_destroy(builder);
}

// Restamped, a group equals the same group built at the new time: same
// length, every byte but the times kept.
TEST(LogGroupBuilderTest, RestampChangesOnlyTimeBytes) {
  auto build = [](uint32_t first_time) {
    log_group_builder* builder = log_group_create(0);
    for (int i = 0; i < 3; ++i) {
      Pairs pairs;
      pairs.Add("n", std::string(i * 100, 'x'));
      pairs.AddTo(builder, first_time + (first_time > 1600000000 ? 0 : i));
    }
    // A topic that starts like a log must not be touched.
    add_topic(builder, "\x0A\x06\x08topic", 8);
    add_tag(builder, "t", 1, "v", 1);
    std::unique_ptr<log_send_buffer> raw =
        serialize_to_proto_buf_with_malloc(builder);
    log_group_destroy(builder);
    return raw->data;
  };
  std::vector<uint8_t> old_group = build(1500000000);
  std::vector<uint8_t> new_group = build(1700000000);
  ASSERT_NE(old_group, new_group);
  ASSERT_TRUE(fix_log_group_time(old_group.data(), old_group.size(),
                                 1700000000));
  EXPECT_EQ(old_group, new_group);
  // Below the floor nothing changes.
  ASSERT_TRUE(fix_log_group_time(old_group.data(), old_group.size(), 1000));
  EXPECT_EQ(old_group, new_group);
}

TEST(LogGroupBuilderTest, RestampStopsAtALengthPastTheEnd) {
  uint8_t group[] = {0x0A, 0x06, 0x08, 1, 2, 3, 4, 5, 0x0A, 0x7F, 0x08, 1};
  EXPECT_FALSE(fix_log_group_time(group, sizeof(group), 1700000000));
  EXPECT_EQ(Hex(group + 8, 4), "0A 7F 08 01");
  uint8_t endless[] = {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(fix_log_group_time(endless, sizeof(endless), 1700000000));
}

}  // namespace
