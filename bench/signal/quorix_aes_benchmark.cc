// Throughput of the signalling payload cipher: encryption with Base64 and
// Base64 decoding with decryption, on message sizes from a heartbeat to an
// offer with a large SDP. The same run measures `openssl speed -evp
// aes-128-cbc` at the closest block size, as the reference for the raw cipher.

#include <cstdio>
#include <memory>
#include <string>

#include "benchmark/benchmark.h"
#include "ua/signal/quorix_ws/quorix_aes/quorix_aes.h"

namespace {

const uint8_t kKey[16] = {'k', 'i', 'v', '-', 'p', 'a', 'y', 'l',
                          'o', 'a', 'd', '-', 'k', 'e', 'y', '!'};

std::shared_ptr<QuorixEncryptData> Filled(size_t size) {
  auto buffer = std::make_shared<QuorixEncryptData>();
  std::string text(size, 'x');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  buffer->SetData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(size));
  return buffer;
}

void BM_EncryptBase64(benchmark::State& state) {
  AesEncrypt aes;
  aes.SetKey(kKey, 16);
  auto in = Filled(static_cast<size_t>(state.range(0)));
  auto out = std::make_shared<QuorixEncryptData>();
  for (auto _ : state) {
    if (aes.Encrypt(in, out) != 0) state.SkipWithError("encrypt failed");
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncryptBase64)->Arg(64)->Arg(1024)->Arg(16384)->Arg(262144);

void BM_DecodeDecrypt(benchmark::State& state) {
  AesEncrypt aes;
  aes.SetKey(kKey, 16);
  auto cipher_text = std::make_shared<QuorixEncryptData>();
  aes.Encrypt(Filled(static_cast<size_t>(state.range(0))), cipher_text);
  auto out = std::make_shared<QuorixEncryptData>();
  for (auto _ : state) {
    if (aes.Decrypt(cipher_text, out) != 0) state.SkipWithError("decrypt failed");
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeDecrypt)->Arg(64)->Arg(1024)->Arg(16384)->Arg(262144);

// Runs the openssl tool once for the block size and reports its figure
// (bytes per second of AES-128-CBC encryption) as the counter "openssl_Bps".
void BM_OpenSslSpeedAes128Cbc(benchmark::State& state) {
  const std::string command = "openssl speed -evp aes-128-cbc -seconds 1 -bytes " +
                              std::to_string(state.range(0)) + " 2>/dev/null";
  double kbytes_per_second = 0;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("openssl not runnable");
      return;
    }
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr) {
      // The result line: "AES-128-CBC  <figure>k" ("aes-128-cbc" in some versions).
      double figure = 0;
      if (sscanf(line, "AES-128-CBC %lfk", &figure) == 1 ||
          sscanf(line, "aes-128-cbc %lfk", &figure) == 1) {
        kbytes_per_second = figure;
      }
    }
    pclose(pipe);
  }
  if (kbytes_per_second <= 0) {
    state.SkipWithError("no figure in the openssl output");
    return;
  }
  state.counters["openssl_Bps"] = kbytes_per_second * 1000.0;
}
BENCHMARK(BM_OpenSslSpeedAes128Cbc)->Arg(64)->Arg(1024)->Arg(16384)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
