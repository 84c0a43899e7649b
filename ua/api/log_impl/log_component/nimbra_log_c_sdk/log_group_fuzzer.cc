// Fuzzer bytes through the log group code: the restamp walk over any
// buffer, the LZ4 time rebuild of any packed bytes, and the builder over
// any pairs, whose own output must restamp cleanly.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "test/support/fuzz_reader.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_sender.h"

namespace {

constexpr uint32_t kTime = 1700000000;

void BuildFromPairs(kiv_test::FuzzReader* in) {
  log_group_builder* builder = log_group_create(0);
  int logs = in->Byte() % 8;
  for (int l = 0; l < logs; ++l) {
    int pairs = in->Byte() % 6;
    std::vector<std::string> texts;
    for (int p = 0; p < 2 * pairs; ++p) {
      std::string text(in->Word() % 300, '\0');
      for (char& c : text) c = static_cast<char>(in->Byte());
      texts.push_back(text);
    }
    std::vector<const char*> keys, values;
    std::vector<size_t> key_lengths, value_lengths;
    for (int p = 0; p < pairs; ++p) {
      keys.push_back(texts[2 * p].data());
      key_lengths.push_back(texts[2 * p].size());
      values.push_back(texts[2 * p + 1].data());
      value_lengths.push_back(texts[2 * p + 1].size());
    }
    add_log_full(builder, in->Value<uint32_t>(), pairs, keys.data(),
                 key_lengths.data(), values.data(), value_lengths.data());
  }
  if (in->Byte() & 1) add_topic(builder, "topic", 5);
  if (in->Byte() & 1) add_source(builder, "\x0A\x06\x08", 3);
  add_pack_id(builder, "PREFIX", in->Value<uint64_t>());
  std::unique_ptr<log_send_buffer> raw =
      serialize_to_proto_buf_with_malloc(builder);
  log_group_destroy(builder);
  std::vector<uint8_t> group = raw->data;
  if (!fix_log_group_time(group.data(), group.size(), kTime) ||
      group.size() != raw->data.size()) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_log_client_console_level(1);
  if (size == 0) return 0;
  kiv_test::FuzzReader in(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      std::vector<uint8_t> group(data + 1, data + size);
      fix_log_group_time(group.data(), group.size(), kTime);
      break;
    }
    case 1: {
      // Two bytes of raw length (in units of 4), then the packed bytes.
      if (size < 3) break;
      log_send_buffer packed;
      packed.raw_length = (data[1] << 8 | data[2]) * 4;
      packed.data.assign(data + 3, data + size);
      packed.packed_length = packed.data.size();
      _rebuild_time(packed, 1, kTime);
      break;
    }
    default:
      BuildFromPairs(&in);
      break;
  }
  return 0;
}
