/*
 * Times three steps of the log producer, each beside a bare reference for its main cost: adding a
 * record beside memcpy, sealing a group of about 3 MiB beside LZ4, and posting a small group
 * beside plain libcurl. Record supplies the same key and value pairs throughout, so the steps and
 * their references work on like data. Groups are filled in a log_group_builder, serialized into a
 * log_send_buffer and posted from there. The add and post benchmarks share one server object,
 * which must know the same key pair as the clients.
 */
#include <curl/curl.h>
#include <lz4.h>
#include <string.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/log_service_standin.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_console.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_group_builder.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_put_logs.h"

namespace {

constexpr char kKeyId[] = "LTAI-bench";
constexpr char kSecret[] = "bench-secret";
// Both the number of entries Record builds and the count passed with its arrays, so the two cannot
// drift apart.
constexpr int kPairs = 20;

// Created at the first call and kept until the process exits, so the endpoint stays the same
// across benchmarks. Callers first reach it before their timed loop, which keeps its start out of
// the results.
kiv_test::LogServiceStandin& TheStandin() {
  static kiv_test::LogServiceStandin standin(kKeyId, kSecret);
  return standin;
}

// One statistics-like record: 20 keys with short values.
struct Record {
  Record() {
    for (int i = 0; i < kPairs; ++i) {
      key_texts.push_back("key_" + std::to_string(i));
      value_texts.push_back("value of field " + std::to_string(i * 7919));
    }
    // Pointers are taken only once all strings are in place. A push_back that reallocates moves
    // the strings, and short ones such as "key_0" usually keep their characters inside the object,
    // so earlier pointers would dangle. Copying a Record would leave the copy pointing into the
    // original.
    for (int i = 0; i < kPairs; ++i) {
      keys.push_back(key_texts[i].c_str());
      key_lengths.push_back(key_texts[i].size());
      values.push_back(value_texts[i].c_str());
      value_lengths.push_back(value_texts[i].size());
    }
  }
  void AddTo(log_group_builder* builder) const {
    // The fixed time makes every record encode alike, so groups and runs stay comparable.
    add_log_full(builder, 1700000000, kPairs, keys.data(), key_lengths.data(),
                 values.data(), value_lengths.data());
  }
  std::vector<std::string> key_texts, value_texts;
  std::vector<const char*> keys, values;
  std::vector<size_t> key_lengths, value_lengths;
};

log_producer_config* BenchConfig() {
  log_producer_config* config = new_log_producer_config();
  log_producer_config_set_endpoint(config, TheStandin().endpoint().c_str());
  log_producer_config_set_project(config, "proj");
  log_producer_config_set_logstore(config, "bench");
  log_producer_config_set_access_id(config, kKeyId);
  log_producer_config_set_access_key(config, kSecret);
  // Leaves room for the whole run: a record has 110 bytes of keys and 402 of values, so 200000 of
  // them hold about 102 MB of text, far below 4 GiB. The LL matters, as 4 << 30 does not fit an
  // int.
  log_producer_config_set_max_buffer_limit(config, 4LL << 30);
  return config;
}

void BM_AddLogArrays(benchmark::State& state) {
  set_log_client_console_level(1);
  vesk_log_init();
  Record record;
  log_producer* producer = create_log_producer(BenchConfig(), nullptr, nullptr);
  log_producer_client* client = get_log_producer_client(producer);
  for (auto _ : state) {
    if (log_producer_client_add_log_arrays(
            client, kPairs, record.keys.data(), record.key_lengths.data(),
            record.values.data(), record.value_lengths.data(), 0) != 0) {
      state.SkipWithError("add refused");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  destroy_log_producer(producer);
  vesk_log_destroy();
}

// The reference: copying one record's encoded bytes.
void BM_MemcpyEncodedRecord(benchmark::State& state) {
  Record record;
  log_group_builder* builder = log_group_create(0);
  record.AddTo(builder);
  std::vector<uint8_t> encoded(builder->logs.data(),
                               builder->logs.data() + builder->logs.size());
  log_group_destroy(builder);
  std::vector<uint8_t> out(encoded.size() * 1024);
  size_t at = 0;
  for (auto _ : state) {
    memcpy(out.data() + at, encoded.data(), encoded.size());
    // Walks through the output instead of rewriting one spot. With room for 1024 records the
    // offset wraps after 1023, so a copy never runs past the end.
    at = (at + encoded.size()) % (out.size() - encoded.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["record_bytes"] = encoded.size();
}

// Stops at the first record that brings byte_count to 3145728 or more, so the group ends slightly
// above 3 MiB. The caller must destroy the builder.
log_group_builder* FullGroup() {
  Record record;
  log_group_builder* builder = log_group_create(0);
  while (builder->byte_count < (3u << 20)) record.AddTo(builder);
  return builder;
}

void BM_SealGroup3MiB(benchmark::State& state) {
  log_group_builder* full = FullGroup();
  for (auto _ : state) {
    state.PauseTiming();
    log_group_builder* builder = log_group_create(0);
    // Sealing adds to the builder, so each iteration starts from a new one filled from full while
    // the clock is paused. The two counts are set along with the bytes because no add call has run
    // to update them.
    builder->logs = full->logs;
    builder->log_count = full->log_count;
    builder->byte_count = full->byte_count;
    state.ResumeTiming();
    // The numbers after the topic and the source are the lengths of the texts and must change with
    // them.
    add_topic(builder, "Event Track", 11);
    add_source(builder, "undefined", 9);
    add_pack_id(builder, "0123456789ABCDEF", 1);
    // The returned buffer is freed at the end of this statement, so its release is timed too.
    benchmark::DoNotOptimize(serialize_to_proto_buf_with_malloc_lz4(builder));
    state.PauseTiming();
    log_group_destroy(builder);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * full->logs.size());
  log_group_destroy(full);
}

void BM_Lz4CompressDefault3MiB(benchmark::State& state) {
  log_group_builder* full = FullGroup();
  std::unique_ptr<log_send_buffer> raw =
      serialize_to_proto_buf_with_malloc(full);
  // With LZ4_compressBound bytes of output the compression cannot fail for lack of space, even on
  // data that does not shrink.
  std::vector<char> out(LZ4_compressBound(static_cast<int>(raw->raw_length)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LZ4_compress_default(
        reinterpret_cast<const char*>(raw->data.data()), out.data(),
        static_cast<int>(raw->raw_length), static_cast<int>(out.size())));
  }
  state.SetBytesProcessed(state.iterations() * raw->raw_length);
  log_group_destroy(full);
}

// Ten records, about 5 KB of text before framing and compression. The buffer outlives the builder
// it was made from.
std::unique_ptr<log_send_buffer> SmallGroup() {
  Record record;
  log_group_builder* builder = log_group_create(0);
  for (int i = 0; i < 10; ++i) record.AddTo(builder);
  auto buffer = serialize_to_proto_buf_with_malloc_lz4(builder);
  log_group_destroy(builder);
  return buffer;
}

void BM_PutLogsRoundTrip(benchmark::State& state) {
  vesk_log_init();
  std::unique_ptr<log_send_buffer> buffer = SmallGroup();
  log_put_target target{TheStandin().endpoint(), "proj", "bench"};
  for (auto _ : state) {
    log_post_result result = post_logs_from_lz4buf(
        target, {kKeyId, kSecret, ""}, *buffer, log_put_settings());
    // Any other status ends the run, so that quick refusals are not reported as round trips.
    if (result.status != 200) {
      state.SkipWithError("the stand-in refused the group");
      break;
    }
  }
  vesk_log_destroy();
}

// libcurl aborts the transfer unless the callback returns the full byte count, and with no
// callback it would print the response body to stdout.
size_t Discard(void*, size_t size, size_t count, void*) { return size * count; }

// The reference: a bare libcurl POST of the same bytes with the same
// (signed once, outside the loop) header lines.
void BM_CurlPostRoundTrip(benchmark::State& state) {
  curl_global_init(CURL_GLOBAL_ALL);
  std::unique_ptr<log_send_buffer> buffer = SmallGroup();
  log_put_target target{TheStandin().endpoint(), "proj", "bench"};
  std::string url = "http://proj." + TheStandin().endpoint() +
                    "/logstores/bench/shards/lb";
  for (auto _ : state) {
    state.PauseTiming();
    // Built for each iteration with the current time, while the clock is paused, so the reference
    // does not pay for signing.
    log_put_request request = build_put_logs_request(
        target, {kKeyId, kSecret, ""}, *buffer, log_put_settings(),
        time(nullptr));
    struct curl_slist* headers = nullptr;
    for (const std::string& line : request.headers) {
      headers = curl_slist_append(headers, line.c_str());
    }
    state.ResumeTiming();
    // A new handle per iteration starts with no cached connection, so connecting is part of the
    // measured time.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer, so buffer has to live until the transfer ends. The explicit
    // size is needed because compressed data may contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, buffer->data.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE,
                     static_cast<long>(buffer->packed_length));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 200) {
      state.SkipWithError("the stand-in refused the POST");
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    // status is still 0 when the transfer itself failed, so this catches both failures, and only
    // after the handle and the headers are freed.
    if (status != 200) break;
  }
  curl_global_cleanup();
}

BENCHMARK(BM_AddLogArrays)->Iterations(200000);
BENCHMARK(BM_MemcpyEncodedRecord);
BENCHMARK(BM_SealGroup3MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4CompressDefault3MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutLogsRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurlPostRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
