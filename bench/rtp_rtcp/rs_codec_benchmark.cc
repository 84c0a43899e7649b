// Reed-Solomon encode and decode throughput over GF(2^16) for the block
// shapes the generator makes (k media packets, m = 1.5 k FEC packets) at
// 1200 bytes, beside a plain XOR parity loop over the same buffers (what one
// XOR parity per FEC packet would cost). MB/s counts the media bytes of a
// block. Decoding rebuilds every media buffer from parity, the most work a
// block can ask for.
//
// For a repeatable figure, count instructions per block with callgrind:
//   valgrind --tool=callgrind rs_codec_benchmark --benchmark_filter=BM_Encode/10/15
//       --benchmark_min_time=0.01
// and divide the inclusive instructions of RsCodec::Encode (RsCodec::Decode,
// XorParity) by its calls.

#include <stdint.h>

#include <memory>
#include <random>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/rtp_rtcp/source/rs_codec.h"

namespace {

constexpr int kLength = 1200;
constexpr int kCapacity = 1500;

struct Block {
  Block(int k, int m) : k(k), m(m), generator(webrtc::RsCodec::kMatrixRows *
                                              webrtc::RsCodec::kMatrixStride) {
    webrtc::RsCodec::BuildGenerator(generator.data(), webrtc::RsCodec::kMaxParityBuffers,
                                    webrtc::RsCodec::kMatrixStride);
    std::mt19937 rng(k * 1000 + m);
    for (int j = 0; j < k; ++j) {
      media.emplace_back(new webrtc::RsSymbolBuffer(kCapacity));
      media.back()->SetRange(0, kLength);
      for (int p = 0; p < kLength; ++p)
        media.back()->data()[p] = static_cast<uint8_t>(rng());
    }
    parity_bytes.assign(m, std::vector<uint8_t>(kCapacity + 4));
  }

  void Encode() {
    std::vector<std::unique_ptr<webrtc::RsSymbolBuffer>> views;
    std::vector<webrtc::RsSymbolBuffer*> parity;
    for (int i = 0; i < m; ++i) {
      views.emplace_back(new webrtc::RsSymbolBuffer(parity_bytes[i].data(), 0, 0));
      parity.push_back(views.back().get());
    }
    std::vector<webrtc::RsSymbolBuffer*> in;
    for (auto& b : media)
      in.push_back(b.get());
    webrtc::RsCodec::Encode(generator.data(), in.data(), k, parity.data(), m);
  }

  const int k;
  const int m;
  std::vector<uint16_t> generator;
  std::vector<std::unique_ptr<webrtc::RsSymbolBuffer>> media;
  std::vector<std::vector<uint8_t>> parity_bytes;
};

void BM_Encode(benchmark::State& state) {
  Block block(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    block.Encode();
    benchmark::DoNotOptimize(block.parity_bytes[0].data());
  }
  state.SetBytesProcessed(state.iterations() * block.k * kLength);
}

void BM_Decode(benchmark::State& state) {
  Block block(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  block.Encode();
  const int k = block.k;
  const int m = block.m;
  // Every media buffer lost; the first k parity buffers received.
  std::vector<std::unique_ptr<webrtc::RsSymbolBuffer>> received;
  for (int i = 0; i < k; ++i)
    received.emplace_back(new webrtc::RsSymbolBuffer(kCapacity));
  std::vector<std::unique_ptr<webrtc::RsSymbolBuffer>> outputs;
  std::vector<webrtc::RsSymbolBuffer*> output_pointers;
  for (int j = 0; j < k; ++j) {
    outputs.emplace_back(new webrtc::RsSymbolBuffer(kCapacity));
    output_pointers.push_back(outputs.back().get());
  }
  std::vector<webrtc::RsSymbolBuffer*> slots(k + m, nullptr);
  const int parity_length = kLength + 2;
  for (auto _ : state) {
    for (int i = 0; i < k; ++i) {
      // Decoding narrows the parity buffers; give them back whole.
      received[i]->SetRange(0, parity_length);
      std::copy(block.parity_bytes[i].begin(), block.parity_bytes[i].begin() + parity_length,
                received[i]->data());
      slots[k + i] = received[i].get();
    }
    if (webrtc::RsCodec::Decode(block.generator.data(), slots.data(), k + m, m,
                                output_pointers.data()) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(outputs[0]->data());
  }
  state.SetBytesProcessed(state.iterations() * k * kLength);
}

// The reference: m parity buffers, each the XOR of the k media buffers.
// Out of line so that callgrind counts its calls.
__attribute__((noinline)) void XorParity(Block* block) {
  for (int i = 0; i < block->m; ++i) {
    uint8_t* out = block->parity_bytes[i].data();
    std::fill(out, out + kLength, 0);
    for (const auto& media : block->media) {
      const uint8_t* in = media->data();
      for (int p = 0; p < kLength; ++p)
        out[p] ^= in[p];
    }
  }
}

void BM_XorParity(benchmark::State& state) {
  Block block(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    XorParity(&block);
    benchmark::DoNotOptimize(block.parity_bytes[0].data());
  }
  state.SetBytesProcessed(state.iterations() * block.k * kLength);
}

BENCHMARK(BM_Encode)->Args({10, 15})->Args({24, 36});
BENCHMARK(BM_Decode)->Args({10, 15})->Args({24, 36});
BENCHMARK(BM_XorParity)->Args({10, 15})->Args({24, 36});

}  // namespace
