#ifndef UA_NEXO_SHM_NEXO_IPC_SHM_QUEUE_H_
#define UA_NEXO_SHM_NEXO_IPC_SHM_QUEUE_H_

// The four frame queues between the engine library (producer) and the core
// service (consumer): single-producer, single-consumer rings of fixed-size
// slots in POSIX shared memory, named by a prefix and the service's pid.
// Layout of a queue: the slots back to back from offset 0, then
// ShmQueueIndices at the first multiple of 64 behind them. Little endian.
//
// Objects are private to our uid: created with mode 0600 by exclusive create;
// an existing one owned by another uid, or open to others, is refused.

#include <cstddef>
#include <cstdint>
#include <string>

// Indices run freely modulo 2^32; slot of index i is i mod slot count.
struct ShmQueueIndices {
  uint32_t write_index;  // Written by the producer only.
  // Video queues: the frame bytes at the start of each slot whose memory the
  // producer reserved (ShmReserveVideoSlots); the rest of a slot is a hole.
  // Written by the producer only, after the reservation; 0 in other queues.
  uint32_t reserved_frame_capacity;
  uint8_t padding0[56];
  uint32_t read_index;  // Written by the consumer only.
  uint8_t padding1[60];
  uint32_t cached_read_index;  // The producer's copy of read_index.
  uint8_t padding2[60];
};
static_assert(sizeof(ShmQueueIndices) == 192, "indices take three lines");

struct ShmQueueLayout {
  uint32_t slot_count;
  uint32_t slot_size;
  size_t indices_offset;
  size_t total_size;
};

constexpr size_t ShmIndicesOffset(uint32_t slots, uint32_t slot_size) {
  return (static_cast<size_t>(slots) * slot_size + 63) / 64 * 64;
}
constexpr ShmQueueLayout MakeShmQueueLayout(uint32_t slots, uint32_t slot_size) {
  return {slots, slot_size, ShmIndicesOffset(slots, slot_size),
          ShmIndicesOffset(slots, slot_size) + sizeof(ShmQueueIndices)};
}

// ---- Slots ----

constexpr uint32_t kShmVideoFrameHeadSize = 44;
constexpr uint32_t kShmVideoFrameCapacity = 3110404;  // 1920x1080 I420 fits.
constexpr uint32_t kShmPcmFrameHeadSize = 12;
constexpr uint32_t kShmPcmFrameCapacity = 32772;
constexpr uint32_t kShmWatermarkHeadSize = 4;
constexpr uint32_t kShmWatermarkCapacity = 2097152;

enum ShmVideoFormat : uint32_t {
  kShmVideoBGRA = 0,
  kShmVideoI420 = 1,
  kShmVideoNV21 = 2,
  kShmVideoNV12 = 3,
};

struct ShmVideoFrameSlot {
  uint32_t format;
  uint32_t buffer_type;
  uint32_t stride_y;
  uint32_t stride_u;
  uint32_t stride_v;
  uint32_t width;
  uint32_t height;
  uint32_t rotation;
  uint64_t timestamp;
  uint32_t data_length;
  uint8_t data[kShmVideoFrameCapacity];
};
static_assert(sizeof(ShmVideoFrameSlot) == 3110448, "video slot size");
static_assert(offsetof(ShmVideoFrameSlot, timestamp) == 32, "timestamp at 32");
static_assert(offsetof(ShmVideoFrameSlot, data) == kShmVideoFrameHeadSize, "data at 44");

struct ShmPcmFrameSlot {
  uint64_t value;  // The application's opaque value, passed on with the block.
  uint32_t data_length;
  uint8_t data[kShmPcmFrameCapacity];
};
static_assert(sizeof(ShmPcmFrameSlot) == 32784, "pcm slot size");
static_assert(offsetof(ShmPcmFrameSlot, data) == kShmPcmFrameHeadSize, "data at 12");

struct ShmWatermarkSlot {
  uint32_t image_length;  // 1 to kShmWatermarkCapacity.
  uint8_t data[kShmWatermarkCapacity];
};
static_assert(sizeof(ShmWatermarkSlot) == 2097156, "watermark slot size");

constexpr ShmQueueLayout kShmVideoQueueLayout =
    MakeShmQueueLayout(32, sizeof(ShmVideoFrameSlot));
// Bytes of an I420 picture of `width` x `height` with rows as wide as the
// picture; of a BGRA one. Both at most the full capacity (which is also
// what a size of 0, no bound, gives).
uint32_t ShmI420FrameCapacity(int32_t width, int32_t height);
uint32_t ShmBgraFrameCapacity(int32_t width, int32_t height);
constexpr ShmQueueLayout kShmPcmQueueLayout =
    MakeShmQueueLayout(512, sizeof(ShmPcmFrameSlot));
constexpr ShmQueueLayout kShmWatermarkQueueLayout =
    MakeShmQueueLayout(2, sizeof(ShmWatermarkSlot));
static_assert(kShmVideoQueueLayout.total_size == 99534528, "video queue size");
static_assert(kShmPcmQueueLayout.total_size == 16785600, "pcm queue size");
static_assert(kShmWatermarkQueueLayout.total_size == 4194560, "watermark queue size");

// ---- Names, map and unmap (pid: the core service's process id) ----

extern const char kShmCameraQueuePrefix[];     // "shm_external_camera_queue_"
extern const char kShmScreenQueuePrefix[];     // "shm_external_screen_queue_"
extern const char kShmPcmQueuePrefix[];        // "shm_external_pcm_queue_"
extern const char kShmWatermarkQueuePrefix[];  // "shm_wartermak_queue_"

// The prefix followed by `pid` in decimal.
std::string ShmQueueName(const char* prefix, int pid);

// Maps the named object of `size` bytes, creating it (zero-filled, so
// empty) when missing; an existing one keeps its slots and indices. Its
// memory is reserved (posix_fallocate), so that a mapped queue never faults
// for want of shared memory. Null on failure, `error` (when given) set to
// the errno (ENOSPC: /dev/shm has no room for `size` bytes).
void* MapShmQueueObject(const std::string& name, size_t size, int* error);

// The same for a video queue whose slots' memory is reserved only as far as
// ShmReserveVideoSlots takes it (the object sparse beyond): the indices are
// reserved here, no slot. `fd` (when given) gets the open descriptor, which
// the caller closes; else it is closed.
void* MapShmVideoQueueObject(const std::string& name, int* fd, int* error);
// Reserves, in the video queue object `fd` mapped at `base`, the memory of
// the first `frame_capacity` frame bytes of every slot (with its head), then
// publishes the capacity in the indices. Memory reserved before stays. 0, or
// the errno (ENOSPC: /dev/shm has no room; the capacity published before holds).
int ShmReserveVideoSlots(int fd, void* base, uint32_t frame_capacity);
// The frame capacity the producer of the video queue at `base` has reserved.
uint32_t ShmReservedVideoCapacity(const void* base);

// The map operations of each queue size (MapShmQueueObject without the error).
void* MapVideoQueueShm(const std::string& name);
void* MapPcmQueueShm(const std::string& name);
void* MapWatermarkQueueShm(const std::string& name);

void* MapExternalCameraQueue(int pid);
void* MapExternalScreenQueue(int pid);
void* MapExternalPcmQueue(int pid);
void* MapWatermarkQueue(int pid);

// Unmaps `address` (may be null) and removes the name; the other process
// keeps its mapping. The result of the removal: 0 or -1.
int UnmapExternalCameraQueue(int pid, void* address);
int UnmapExternalScreenQueue(int pid, void* address);
int UnmapExternalPcmQueue(int pid, void* address);
int UnmapWatermarkQueue(int pid, void* address);

// ---- The ring ----

// One side's view of a mapped queue. The producer uses SlotToWrite and
// CommitWrite, the consumer SlotToRead and CommitRead; each side from one
// thread. A slot is published (release) only after it was filled, and freed
// only after it was used.
class ShmQueue {
 public:
  ShmQueue(void* base, const ShmQueueLayout& layout);

  // The slot at the write index, or null when the ring is full (the read
  // index is reread only when the cached copy says full).
  uint8_t* SlotToWrite();
  // Publishes the slot returned by SlotToWrite.
  void CommitWrite();

  // The slot at the read index, or null when the ring is empty.
  const uint8_t* SlotToRead();
  // Frees the slot returned by SlotToRead. A consumer that declines a slot
  // does not call it and gets the same slot again.
  void CommitRead();

  // Slots written and not yet consumed, as the producer sees them.
  uint32_t OutstandingCount() const;
  ShmQueueIndices* indices() { return indices_; }

 private:
  uint8_t* Slot(uint32_t index) {
    return base_ + static_cast<size_t>(index % layout_.slot_count) * layout_.slot_size;
  }

  uint8_t* base_;
  ShmQueueLayout layout_;
  ShmQueueIndices* indices_;
};

// ---- Slot contents ----

// A video frame as taken from a slot: the head fields copied once, the bytes
// in place. Valid: a known format, a size and strides that fit the data.
struct ShmVideoFrame {
  uint32_t format;
  uint32_t buffer_type;
  uint32_t stride_y;
  uint32_t stride_u;
  uint32_t stride_v;
  uint32_t width;
  uint32_t height;
  uint32_t rotation;
  uint64_t timestamp;
  uint32_t data_length;
  const uint8_t* data;
};

// Bytes a frame of this format, size and strides covers: the planes one after
// another (Y, then U and V, or the interleaved chroma plane), each of rows ×
// stride, the last row only as long as the plane is wide. A stride below the
// row width counts as the row width. 0 for an unknown format or empty size.
uint64_t ShmVideoFrameBytesNeeded(uint32_t format, uint32_t width, uint32_t height,
                                  uint32_t stride_y, uint32_t stride_u,
                                  uint32_t stride_v);

// Why `frame` cannot be a frame of its format and size, or null when it can:
// the format is known, width and height are 1 or more, and the data length,
// within the full slot capacity, covers the planes (ShmVideoFrameBytesNeeded).
// The library checks with it before writing a slot, the service again after
// reading one, before any media code sees the bytes.
const char* ShmVideoFrameProblem(const ShmVideoFrame& frame);

// Fills a video slot whose first `slot_capacity` frame bytes are reserved;
// false (nothing written) for a frame that ShmVideoFrameProblem refuses or
// that is longer. `frame.data` holds the bytes.
bool WriteShmVideoFrameSlot(uint8_t* slot, const ShmVideoFrame& frame,
                            uint32_t slot_capacity = kShmVideoFrameCapacity);
// Reads a video slot whose first `slot_capacity` frame bytes are reserved,
// its head copied once, and checks it; false for a head that cannot be a
// frame or claims more bytes than that, its reason in `problem` when given.
bool ReadShmVideoFrameSlot(const uint8_t* slot, ShmVideoFrame* frame,
                           const char** problem = nullptr,
                           uint32_t slot_capacity = kShmVideoFrameCapacity);

// External audio is 16-bit PCM, channels interleaved. Whether a source of
// `sample_rate` Hz and `channels` can be taken: 8000, 11025, 12000, 16000,
// 22050, 24000, 32000, 44100, 48000 or 96000 Hz, 1 or 2 channels (what the
// external PCM streams convert). The one rule of the library, the service
// and the stream managers.
bool IsUsableShmPcmFormat(uint32_t sample_rate, uint32_t channels);
// Why a PCM block of `length` bytes cannot be a block of `channels`, or null
// when it can: whole sample frames, at least one, within the slot's capacity.
const char* ShmPcmBlockProblem(uint32_t length, uint32_t channels);

struct ShmPcmFrame {
  uint64_t value;
  uint32_t data_length;
  const uint8_t* data;
};
bool WriteShmPcmFrameSlot(uint8_t* slot, uint64_t value, const void* data,
                          uint32_t length);
bool ReadShmPcmFrameSlot(const uint8_t* slot, ShmPcmFrame* frame);

// Refusals of one kind in a row, so that a burst is logged once: the first
// refusal opens it, the next acceptance ends it.
class ShmRefusalBurst {
 public:
  // True for the refusal that opens a burst (the caller logs that one).
  bool Refuse() { return refused_++ == 0; }
  // Ends the burst; how many refusals it held (0 when there was none).
  uint32_t End() {
    const uint32_t refused = refused_;
    refused_ = 0;
    return refused;
  }

 private:
  uint32_t refused_ = 0;
};

struct ShmWatermarkImage {
  uint32_t image_length;
  const uint8_t* data;
};
bool WriteShmWatermarkSlot(uint8_t* slot, const void* data, uint32_t length);
bool ReadShmWatermarkSlot(const uint8_t* slot, ShmWatermarkImage* image);

#endif  // UA_NEXO_SHM_NEXO_IPC_SHM_QUEUE_H_
