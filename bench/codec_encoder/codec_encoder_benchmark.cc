/*
 * Times the encoder's supporting work in five pairs, each with a bare libc or POSIX reference:
 * picture allocation, thread events, slice maps, NAL writing, and the making and teardown of a
 * whole instance. NalPayload and InstanceRecord give both halves of their pair the same input, so
 * results compare line by line at equal arguments. What a timed round allocates it also releases,
 * so memory does not build up over the iterations.
 */
#include <semaphore.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/common/memory_align.h"
#include "codec/common/thread_lib.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_lifecycle.h"
#include "codec/encoder/nal_encap.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/scripted_services.h"
#include "codec/encoder/slice_segment.h"

namespace wels {
namespace {

// A reference picture with its side information and half-sample planes
// (grey fill included), freed each round.
void AllocPictureGrey(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  CMemoryAlign memory(64);
  for (auto _ : state) {
    SPicture* picture = AllocPicture(&memory, width, height, true, 0, true);
    benchmark::DoNotOptimize(picture->pBuffer);
    FreePicture(&memory, &picture);
  }
  // Counts the pixel buffer only, not the side information or half-sample planes.
  // MallocMemsetReference counts the same way, so the two byte rates can be compared.
  state.SetBytesProcessed(state.iterations() * PictureGeometryOf(width, height).uiBufferSize);
}
BENCHMARK(AllocPictureGrey)->Args({1280, 720})->Args({1920, 1080});

// The same bytes from malloc, the pixel buffer filled grey.
void MallocMemsetReference(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const SPictureGeometry g = PictureGeometryOf(width, height);
  const size_t mbs = static_cast<size_t>(g.iMbCount);
  for (auto _ : state) {
    uint8_t* buffer = static_cast<uint8_t*>(malloc(g.uiBufferSize));
    memset(buffer, 128, g.uiBufferSize);
    // Room for three planes of luma size. They are never written here, so this costs the
    // allocation alone, unlike the grey-filled buffer above.
    void* sub_pel = malloc(3 * g.uiLumaSize);
    void* side = calloc(13, mbs);
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(sub_pel);
    benchmark::DoNotOptimize(side);
    free(side);
    free(sub_pel);
    free(buffer);
  }
  state.SetBytesProcessed(state.iterations() * g.uiBufferSize);
}
BENCHMARK(MallocMemsetReference)->Args({1280, 720})->Args({1920, 1080});

// One signal from a second thread and the wake-up it causes, through the
// counted event protocol.
void EventRoundTrip(benchmark::State& state) {
  WELS_EVENT request = nullptr;
  WELS_EVENT reply = nullptr;
  WelsSemaphoreOpen(&request, "request");
  WelsSemaphoreOpen(&reply, "reply");
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    for (;;) {
      WelsSemaphoreWait(&request, nullptr, nullptr);
      // Tested only after a wake-up, so the peer needs one more post to notice the flag, and it
      // sends no reply to that one.
      if (stop.load()) return;
      int32_t counter = 1;
      WelsSemaphorePost(&reply, nullptr, &counter);
    }
  });
  for (auto _ : state) {
    // Set to 1 afresh for each post, because the call gets the counter by pointer and may change
    // it.
    int32_t counter = 1;
    WelsSemaphorePost(&request, nullptr, &counter);
    WelsSemaphoreWait(&reply, nullptr, nullptr);
  }
  // The flag must be set before the last post. The other way round the peer could wake, still read
  // false, reply and wait again for good, and join would hang.
  stop.store(true);
  int32_t counter = 1;
  WelsSemaphorePost(&request, nullptr, &counter);
  peer.join();
  WelsSemaphoreClose(&request, "request");
  WelsSemaphoreClose(&reply, "reply");
}
// The main thread spends much of a round asleep, which its CPU time would not show, so the wall
// clock is used.
BENCHMARK(EventRoundTrip)->UseRealTime();

void BareSemaphoreRoundTrip(benchmark::State& state) {
  sem_t request;
  sem_t reply;
  // The first 0 keeps the semaphore within this process; the second is the starting count, so the
  // first wait blocks until a post.
  sem_init(&request, 0, 0);
  sem_init(&reply, 0, 0);
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    for (;;) {
      sem_wait(&request);
      if (stop.load()) return;
      sem_post(&reply);
    }
  });
  for (auto _ : state) {
    sem_post(&request);
    sem_wait(&reply);
  }
  stop.store(true);
  sem_post(&request);
  // The peer must be gone before the semaphores are destroyed, since destroying one that a thread
  // still waits on is undefined.
  peer.join();
  sem_destroy(&request);
  sem_destroy(&reply);
}
BENCHMARK(BareSemaphoreRoundTrip)->UseRealTime();

// The map of a 1080p layer (120 x 68 macroblocks) built afresh in each mode.
void BuildSliceSegment1080p(benchmark::State& state) {
  SSliceArgument argument = {};
  argument.uiSliceMode = static_cast<int32_t>(state.range(0));
  argument.uiSliceNum = argument.uiSliceMode == SM_RASTER_SLICE ? 34 : 8;
  argument.uiSliceSizeConstraint = 1200;
  // Shares out 120 x 68 = 8160 macroblocks evenly: 34 raster slices get 240 each, two full rows,
  // and 8 slices get 1020 each, eight and a half rows. Both divisions are exact; another count
  // could leave a remainder unassigned.
  for (int32_t i = 0; i < argument.uiSliceNum; ++i) argument.uiSliceMbNum[i] = 8160 / argument.uiSliceNum;
  if (argument.uiSliceMode == SM_SINGLE_SLICE) argument.uiSliceNum = 1;
  CMemoryAlign memory(64);
  // One struct serves all rounds, so ReleaseSliceSegment has to leave it in a state that
  // BuildSliceSegment accepts again.
  SSliceCtx segment = {};
  for (auto _ : state) {
    BuildSliceSegment(&segment, &memory, &argument, 120, 68);
    benchmark::DoNotOptimize(segment.pOverallMbMap);
    ReleaseSliceSegment(&segment, &memory);
  }
  state.SetLabel(argument.uiSliceMode == SM_SINGLE_SLICE        ? "single"
                 : argument.uiSliceMode == SM_FIXEDSLCNUM_SLICE ? "fixed count"
                 : argument.uiSliceMode == SM_RASTER_SLICE      ? "raster list"
                                                                : "size-limited");
}
// DenseRange includes both ends and steps by 1, so every value between the two constants is run. A
// mode the label does not name would show up as size-limited.
BENCHMARK(BuildSliceSegment1080p)->DenseRange(SM_SINGLE_SLICE, SM_SIZELIMITED_SLICE);

// Reference: the map's bytes from malloc, zeroed.
void SliceMapMemsetReference(benchmark::State& state) {
  for (auto _ : state) {
    uint16_t* map = static_cast<uint16_t*>(malloc(8160 * sizeof(uint16_t)));
    memset(map, 0, 8160 * sizeof(uint16_t));
    benchmark::DoNotOptimize(map);
    free(map);
  }
}
BENCHMARK(SliceMapMemsetReference);

// A 1080p picture's worth of macroblock bytes as one RBSP: random (argument 0)
// or all zeros (argument 1, one inserted byte per two).
std::vector<uint8_t> NalPayload(int64_t zeros) {
  // 391680 bytes, all zero from the constructor, so any argument other than 0 returns them as they
  // are.
  std::vector<uint8_t> rbsp(8160 * 48);
  // The fixed seed gives EncodeNal and its memcpy reference the same random bytes in every run.
  std::mt19937 rng(3);
  if (zeros == 0) {
    for (uint8_t& b : rbsp) b = static_cast<uint8_t>(rng());
  }
  return rbsp;
}

void EncodeNal(benchmark::State& state) {
  std::vector<uint8_t> rbsp = NalPayload(state.range(0));
  // Twice the payload covers the worst case: all zeros gain one byte per two, 391680 + 195840 =
  // 587520, and 783360 leaves room for the start code and header.
  std::vector<uint8_t> out(rbsp.size() * 2);
  const SNalListEntry nal{rbsp.data(), static_cast<int32_t>(rbsp.size()), 0, 3, 5, 0};
  for (auto _ : state) {
    int32_t written = 0;
    WelsEncodeNal(&nal, nullptr, static_cast<int32_t>(out.size()), out.data(), &written);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rbsp.size()));
  // MB here means macroblocks: 8160 per iteration, divided by the elapsed time. The rate in bytes
  // comes from SetBytesProcessed.
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 8160,
                                              benchmark::Counter::kIsRate);
  state.SetLabel(state.range(0) == 0 ? "random" : "all zero");
}
BENCHMARK(EncodeNal)->Arg(0)->Arg(1);

// Reference: memcpy of the same bytes.
void EncodeNalMemcpyReference(benchmark::State& state) {
  std::vector<uint8_t> rbsp = NalPayload(state.range(0));
  std::vector<uint8_t> out(rbsp.size() * 2);
  for (auto _ : state) {
    memcpy(out.data(), rbsp.data(), rbsp.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rbsp.size()));
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 8160,
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(EncodeNalMemcpyReference)->Arg(0)->Arg(1);

// An encoder instance made and torn down (the stages still to come
// scripted), at 720p and 1080p (coded as 1088 rows), camera (0) and screen
// content (1).
SWelsSvcCodingParam InstanceRecord(const benchmark::State& state) {
  SWelsSvcCodingParam p = wels_test::DefaultCodingParam(static_cast<int>(state.range(0)),
                                                        static_cast<int>(state.range(1)), 30.0f, 2000000);
  p.iUsageType = static_cast<int>(state.range(2));
  return p;
}

void EncoderInitTeardown(benchmark::State& state) {
  wels_test::ScriptedServices services;
  SLogContext quiet = {};
  uint32_t bytes = 0;
  for (auto _ : state) {
    // Built anew each round because initialisation takes the record by pointer and may alter it.
    SWelsSvcCodingParam p = InstanceRecord(state);
    services.calls.clear();
    sWelsEncCtx* context = nullptr;
    if (WelsInitEncoderExt(&context, &p, &quiet, nullptr, &services) != 0) {
      // SkipWithError only marks the run as failed; the break is what leaves the loop before the
      // null or unfinished context is used.
      state.SkipWithError("initialisation failed");
      break;
    }
    // Read before the teardown, which takes the context and its allocator away. The value reported
    // is that of the last round.
    bytes = context->pMemAlign->GetMemoryUsage();
    WelsUninitEncoderExt(&context);
  }
  state.counters["allocator_bytes"] = bytes;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(EncoderInitTeardown)->Args({1280, 720, 0})->Args({1280, 720, 1})->Args({1920, 1088, 0})->Args({1920, 1088, 1});

// malloc and memset of the bytes the allocator held for the same instance.
void EncoderInitTeardownMallocReference(benchmark::State& state) {
  wels_test::ScriptedServices services;
  SLogContext quiet = {};
  SWelsSvcCodingParam p = InstanceRecord(state);
  sWelsEncCtx* context = nullptr;
  // One instance is made outside the timed loop, only to learn how many bytes the allocator holds
  // for these arguments.
  if (WelsInitEncoderExt(&context, &p, &quiet, nullptr, &services) != 0) {
    state.SkipWithError("initialisation failed");
    return;
  }
  const size_t bytes = context->pMemAlign->GetMemoryUsage();
  WelsUninitEncoderExt(&context);
  for (auto _ : state) {
    void* block = malloc(bytes);
    benchmark::DoNotOptimize(block);
    memset(block, 0, bytes);
    // Makes the compiler treat the zeroed bytes as read. Without it the memset could be dropped,
    // as the block is freed straight after.
    benchmark::ClobberMemory();
    free(block);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(EncoderInitTeardownMallocReference)
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({1920, 1088, 0})
    ->Args({1920, 1088, 1});

}  // namespace
}  // namespace wels
