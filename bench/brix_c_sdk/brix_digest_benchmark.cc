/*
 * Measures the throughput of the client's own CRC-64 and MD5 over one 64 MiB buffer, beside zlib's
 * CRC-32, OpenSSL's MD5 and a plain memcpy as references. All five read the same shared, constant
 * data and report bytes per second, so their rates can be compared directly.
 */
#include <openssl/md5.h>
#include <string.h>
#include <zlib.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_crc64.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_md5.h"

namespace {

constexpr size_t kBytes = 64 << 20;

const std::vector<unsigned char>& Data() {
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> d(kBytes);
    // The product alone repeats every 256 bytes; adding i >> 9 shifts the pattern by one every 512
    // bytes, so byte 0 is 0 and byte 512 is 1.
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<unsigned char>(i * 131 + (i >> 9));
    return d;
  }();
  return data;
}

void BM_Crc64(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(brx_crc64(0, Data().data(), kBytes));
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ZlibCrc32(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(0, Data().data(), kBytes));
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<unsigned char> out(kBytes);
  for (auto _ : state) {
    memcpy(out.data(), Data().data(), kBytes);
    // Tells the compiler that memory may be read here, so it cannot drop the copy into a buffer
    // nobody looks at.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Md5(benchmark::State& state) {
  uint8_t digest[kBrxMd5Size];
  for (auto _ : state) {
    brx_md5_digest(Data().data(), kBytes, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_OpensslMd5(benchmark::State& state) {
  unsigned char digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
    MD5(Data().data(), kBytes, digest);  // the deprecated one-shot is the reference
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(BM_Crc64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpensslMd5)->Unit(benchmark::kMillisecond);

}  // namespace
