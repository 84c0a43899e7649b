// Reads slots whose heads and indices come from the fuzzer, as a consumer
// would read what a broken or hostile producer wrote. Every slot lives in an
// allocation of exactly its size, so a read past it is caught.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ua/nexo_shm/nexo_ipc_shm_queue.h"

namespace {

uint8_t Touch(const uint8_t* data, uint64_t length) {
  uint8_t sum = 0;
  if (length > 0)
    sum = data[0] + data[length - 1];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t* const video = new uint8_t[sizeof(ShmVideoFrameSlot)];
  static uint8_t* const pcm = new uint8_t[sizeof(ShmPcmFrameSlot)];
  static uint8_t* const watermark = new uint8_t[sizeof(ShmWatermarkSlot)];
  static uint8_t* const pcm_queue = new uint8_t[kShmPcmQueueLayout.total_size];
  const size_t head = std::min<size_t>(size, kShmVideoFrameHeadSize);
  std::memcpy(video, data, head);
  std::memcpy(pcm, data, std::min<size_t>(size, kShmPcmFrameHeadSize));
  std::memcpy(watermark, data, std::min<size_t>(size, kShmWatermarkHeadSize));
  volatile uint8_t sink = 0;

  ShmVideoFrame frame;
  if (ReadShmVideoFrameSlot(video, &frame)) {
    const uint64_t needed =
        ShmVideoFrameBytesNeeded(frame.format, frame.width, frame.height, frame.stride_y,
                                 frame.stride_u, frame.stride_v);
    if (needed > frame.data_length || frame.data_length > kShmVideoFrameCapacity)
      std::abort();
    sink = sink + Touch(frame.data, frame.data_length);
  }
  ShmPcmFrame block;
  if (ReadShmPcmFrameSlot(pcm, &block))
    sink = sink + Touch(block.data, block.data_length);
  ShmWatermarkImage image;
  if (ReadShmWatermarkSlot(watermark, &image))
    sink = sink + Touch(image.data, image.image_length);

  // Indices from the input: every slot handed out lies inside the queue.
  if (size >= 12) {
    ShmQueue queue(pcm_queue, kShmPcmQueueLayout);
    std::memcpy(&queue.indices()->write_index, data, 4);
    std::memcpy(&queue.indices()->read_index, data + 4, 4);
    std::memcpy(&queue.indices()->cached_read_index, data + 8, 4);
    const uint8_t* slots[] = {queue.SlotToRead(), queue.SlotToWrite()};
    for (const uint8_t* slot : slots) {
      if (slot != nullptr &&
          (slot < pcm_queue ||
           slot + sizeof(ShmPcmFrameSlot) > pcm_queue + kShmPcmQueueLayout.indices_offset)) {
        std::abort();
      }
    }
  }
  return 0;
}
