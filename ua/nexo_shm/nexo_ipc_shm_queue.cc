/*
 * Creates or opens the shared memory objects behind the video, PCM and watermark queues, and
 * carries frames through them as rings without locks. The map functions lead to MapObject, which
 * checks the owner, sizes the object and reserves memory before mapping it. A ShmQueue then views
 * the mapping: the producer calls SlotToWrite, fills the slot with one of the Write functions and
 * calls CommitWrite; the consumer calls SlotToRead, checks the slot with the matching Read
 * function and calls CommitRead. Release stores and acquire loads of the indices order the slot
 * bytes between the two processes. A video queue mapped through MapShmVideoQueueObject also needs
 * ShmReserveVideoSlots before frames are written, and the capacity published there bounds them.
 */
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "webrtc/rtc_base/logging.h"

// These strings are part of the object names, so both processes must use the same spelling; a
// change on one side alone would make each map a different object.
const char kShmCameraQueuePrefix[] = "shm_external_camera_queue_";
const char kShmScreenQueuePrefix[] = "shm_external_screen_queue_";
const char kShmPcmQueuePrefix[] = "shm_external_pcm_queue_";
const char kShmWatermarkQueuePrefix[] = "shm_wartermak_queue_";

namespace {

// Whether the open object `fd` is ours and closed to others (logged when
// not); `info` gets its status.
bool IsOwnPrivateObject(int fd, const std::string& name, struct stat* info) {
  // The mask 077 covers all group and other permission bits: mode 0600 leaves 0 and passes, 0640
  // leaves 040 and is refused.
  if (fstat(fd, info) == 0 && info->st_uid == geteuid() && (info->st_mode & 077) == 0)
    return true;
  RTC_LOG(LS_ERROR) << "shm_open refused, not private to this user! filename: " << name;
  return false;
}

// Opens the object, creating it private to us (`created` says so); refuses
// one that is not.
int OpenOwnObject(const std::string& name, bool* created) {
  // O_EXCL lets exactly one process create the name, so `created` is true only for the maker.
  // MapObject relies on this to remove after a failure only what it made itself.
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  *created = fd != -1;
  // Only EEXIST leads on to the second open; another error goes back to the caller with errno
  // intact.
  if (fd != -1 || errno != EEXIST)
    return fd;
  fd = shm_open(name.c_str(), O_RDWR, 0);
  if (fd == -1)
    return -1;
  struct stat info;
  if (!IsOwnPrivateObject(fd, name, &info)) {
    close(fd);
    // Set last, because logging and close may change errno, and MapObject reads it to report the
    // cause.
    errno = EPERM;
    return -1;
  }
  return fd;
}

}  // namespace

namespace {

// Maps the named object of `size` bytes, creating it when missing; reserves
// the whole of it, or (`whole` false) only the indices of a video queue.
void* MapObject(const std::string& name, size_t size, bool whole, int* fd_out, int* error) {
  RTC_LOG(LS_INFO) << "shm map: " << name;
  bool created = false;
  const int fd = OpenOwnObject(name, &created);
  if (fd == -1) {
    // Taken before logging, which may change errno; the later failure paths save their cause first
    // for the same reason.
    if (error) *error = errno;
    RTC_LOG(LS_ERROR) << "shm_open failed! filename: " << name;
    return nullptr;
  }
  // An object made here that cannot be a queue is removed again: left
  // behind, a later map would take it for one, its memory not reserved.
  auto fail = [&](int cause) -> void* {
    if (error) *error = cause;
    close(fd);
    if (created) shm_unlink(name.c_str());
    return nullptr;
  };
  // A new object has length 0 and must be given its full size before the mapping is touched. An
  // existing object already of this size keeps its contents.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int cause = errno;
    RTC_LOG(LS_ERROR) << "ftruncate failed! filename: " << name
                      << ", shmfd: " << fd << ", size: " << size;
    return fail(cause);
  }
  // ftruncate alone leaves the object sparse: on a small /dev/shm a later
  // write into a page that cannot be had kills the process with SIGBUS. The
  // memory is reserved now, so that a queue that does not fit is refused here.
  const off_t from = whole ? 0 : static_cast<off_t>(kShmVideoQueueLayout.indices_offset);
  // posix_fallocate returns the error number instead of setting errno. For a video queue `from` is
  // 99534336, so only the 192 bytes of indices are reserved here.
  const int reserved = posix_fallocate(fd, from, static_cast<off_t>(size) - from);
  if (reserved != 0) {
    RTC_LOG(LS_ERROR) << "posix_fallocate failed! filename: " << name << ", size needed: "
                      << size - from << " bytes, error: " << reserved;
    return fail(reserved);
  }
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    const int cause = errno;
    RTC_LOG(LS_ERROR) << "mmap failed! filename: " << name << ", shmfd: " << fd
                      << ", size: " << size;
    return fail(cause);
  }
  if (fd_out != nullptr) {
    *fd_out = fd;
  } else {
    // The mapping stays valid after its descriptor is closed.
    close(fd);
  }
  return address;
}

}  // namespace

void* MapShmQueueObject(const std::string& name, size_t size, int* error) {
  return MapObject(name, size, /*whole=*/true, nullptr, error);
}

void* MapShmVideoQueueObject(const std::string& name, int* fd, int* error) {
  return MapObject(name, kShmVideoQueueLayout.total_size, /*whole=*/false, fd, error);
}

int ShmReserveVideoSlots(int fd, void* base, uint32_t frame_capacity) {
  frame_capacity = std::min(frame_capacity, kShmVideoFrameCapacity);
  ShmQueueIndices* indices = reinterpret_cast<ShmQueueIndices*>(
      static_cast<uint8_t*>(base) + kShmVideoQueueLayout.indices_offset);
  const uint32_t held = indices->reserved_frame_capacity;
  // The capacity only grows: a request at or below the published value succeeds without work and
  // leaves that value as it is.
  if (frame_capacity <= held) return 0;
  // Each slot's head and first bytes; ranges reserved before cost nothing.
  for (uint32_t slot = 0; slot < kShmVideoQueueLayout.slot_count; ++slot) {
    const off_t start = static_cast<off_t>(slot) * kShmVideoQueueLayout.slot_size;
    // For a 1280x720 I420 capacity of 1382400, slot 1 is reserved from offset 3110448 for 44 +
    // 1382400 bytes; the rest of the slot stays a hole.
    const int reserved =
        posix_fallocate(fd, start, static_cast<off_t>(kShmVideoFrameHeadSize) + frame_capacity);
    if (reserved == 0) continue;
    RTC_LOG(LS_ERROR) << "posix_fallocate failed for video slots of " << frame_capacity
                      << " frame bytes, error: " << reserved;
    // The slots reserved further here are given back: the queue holds what
    // it held, and /dev/shm keeps the room for others.
    for (uint32_t taken = 0; taken < slot; ++taken) {
      // The hole starts behind the head and the bytes already held. With 1000 held, 5000 asked for
      // and slot 3 failing, slots 0 to 2 each give back the 4000 bytes from frame byte 1000 on, so
      // frames waiting within the held part are not touched.
      const off_t from = static_cast<off_t>(taken) * kShmVideoQueueLayout.slot_size +
                         kShmVideoFrameHeadSize + held;
      fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, frame_capacity - held);
    }
    return reserved;
  }
  // Published only after every slot was reserved, so a reader that sees the new capacity can count
  // on it in all slots.
  __atomic_store_n(&indices->reserved_frame_capacity, frame_capacity, __ATOMIC_RELEASE);
  return 0;
}

uint32_t ShmReservedVideoCapacity(const void* base) {
  const ShmQueueIndices* indices = reinterpret_cast<const ShmQueueIndices*>(
      static_cast<const uint8_t*>(base) + kShmVideoQueueLayout.indices_offset);
  // The value lies in memory the other process can write, so it is capped to keep a caller's bound
  // within one slot.
  return std::min(__atomic_load_n(&indices->reserved_frame_capacity, __ATOMIC_ACQUIRE),
                  kShmVideoFrameCapacity);
}

namespace {

void* MapQueue(const std::string& name, size_t size) {
  return MapShmQueueObject(name, size, nullptr);
}

// `size` must be the size the queue was mapped with. The name is removed even when `address` is
// null, so a caller that never mapped the queue can still clear it.
int UnmapQueue(const char* prefix, int pid, void* address, size_t size) {
  if (address != nullptr) {
    RTC_LOG(LS_INFO) << "shmunmap: " << address;
    munmap(address, size);
  }
  const std::string name = ShmQueueName(prefix, pid);
  RTC_LOG(LS_INFO) << "shm unlink: " << name;
  return shm_unlink(name.c_str());
}

// The fields in front of the bytes of a slot, in slot order.
struct VideoHead {
  uint32_t format, buffer_type, stride_y, stride_u, stride_v, width, height,
      rotation;
  uint64_t timestamp;
  uint32_t data_length;
};
// Since data_length is the last field, equal offsets mean the head can be copied with
// kShmVideoFrameHeadSize bytes. sizeof(VideoHead) must not be used for that: with 8-byte alignment
// it is 48, not 44.
static_assert(offsetof(VideoHead, data_length) ==
                  offsetof(ShmVideoFrameSlot, data_length),
              "head mirrors the slot");
struct PcmHead {
  uint64_t value;
  uint32_t data_length;
};
static_assert(offsetof(PcmHead, data_length) == offsetof(ShmPcmFrameSlot, data_length),
              "head mirrors the slot");

// Pairs with StoreRelease in the other process: what was written before the store is visible after
// a load that sees its value.
uint32_t LoadAcquire(const uint32_t* cell) {
  return __atomic_load_n(cell, __ATOMIC_ACQUIRE);
}
void StoreRelease(uint32_t* cell, uint32_t value) {
  __atomic_store_n(cell, value, __ATOMIC_RELEASE);
}

// Extent of one plane: rows of `stride`, the last one `row_bytes` long.
uint64_t PlaneBytes(uint64_t rows, uint64_t row_bytes, uint64_t stride) {
  stride = std::max(stride, row_bytes);
  // `rows` must be at least 1, or the subtraction wraps. Three rows of 100 bytes at stride 128
  // take 2 * 128 + 100 = 356 bytes.
  return (rows - 1) * stride + row_bytes;
}
// For a plane with another behind it: the next one starts after the full stride of the last row,
// so three rows of 100 bytes at stride 128 take 384 bytes.
uint64_t PlaneSpan(uint64_t rows, uint64_t row_bytes, uint64_t stride) {
  return rows * std::max(stride, row_bytes);
}

}  // namespace

namespace {

// Zero means no bound was given and yields the full capacity, the same as a picture too large for
// a slot.
uint32_t CappedFrameCapacity(uint64_t bytes) {
  return bytes == 0 || bytes > kShmVideoFrameCapacity ? kShmVideoFrameCapacity
                                                      : static_cast<uint32_t>(bytes);
}

uint64_t PixelCount(int32_t width, int32_t height) {
  // Widened before multiplying, since a product such as 65536 x 65536 does not fit 32 bits.
  return width <= 0 || height <= 0 ? 0 : static_cast<uint64_t>(width) * height;
}

}  // namespace

uint32_t ShmI420FrameCapacity(int32_t width, int32_t height) {
  // Sizes of zero or less stop here; a negative side cast to unsigned would otherwise count as a
  // huge picture.
  if (PixelCount(width, height) == 0) return kShmVideoFrameCapacity;
  return CappedFrameCapacity(ShmVideoFrameBytesNeeded(
      kShmVideoI420, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0, 0, 0));
}

uint32_t ShmBgraFrameCapacity(int32_t width, int32_t height) {
  // 640x480 gives 1228800 bytes; 1920x1080 would need 8294400 and is capped at 3110404. Even the
  // largest int32_t sides stay within 64 bits.
  return CappedFrameCapacity(4 * PixelCount(width, height));
}

std::string ShmQueueName(const char* prefix, int pid) {
  return std::string(prefix) + std::to_string(pid);
}

// Reserves the whole object but publishes no capacity: on a newly created queue
// ShmReservedVideoCapacity gives 0 until ShmReserveVideoSlots has run.
void* MapVideoQueueShm(const std::string& name) {
  return MapQueue(name, kShmVideoQueueLayout.total_size);
}
void* MapPcmQueueShm(const std::string& name) {
  return MapQueue(name, kShmPcmQueueLayout.total_size);
}
void* MapWatermarkQueueShm(const std::string& name) {
  return MapQueue(name, kShmWatermarkQueueLayout.total_size);
}

void* MapExternalCameraQueue(int pid) {
  return MapVideoQueueShm(ShmQueueName(kShmCameraQueuePrefix, pid));
}
void* MapExternalScreenQueue(int pid) {
  return MapVideoQueueShm(ShmQueueName(kShmScreenQueuePrefix, pid));
}
void* MapExternalPcmQueue(int pid) {
  return MapPcmQueueShm(ShmQueueName(kShmPcmQueuePrefix, pid));
}
void* MapWatermarkQueue(int pid) {
  return MapWatermarkQueueShm(ShmQueueName(kShmWatermarkQueuePrefix, pid));
}

int UnmapExternalCameraQueue(int pid, void* address) {
  return UnmapQueue(kShmCameraQueuePrefix, pid, address,
                    kShmVideoQueueLayout.total_size);
}
int UnmapExternalScreenQueue(int pid, void* address) {
  return UnmapQueue(kShmScreenQueuePrefix, pid, address,
                    kShmVideoQueueLayout.total_size);
}
int UnmapExternalPcmQueue(int pid, void* address) {
  return UnmapQueue(kShmPcmQueuePrefix, pid, address, kShmPcmQueueLayout.total_size);
}
int UnmapWatermarkQueue(int pid, void* address) {
  return UnmapQueue(kShmWatermarkQueuePrefix, pid, address,
                    kShmWatermarkQueueLayout.total_size);
}

// The queue does not own the mapping: `base` must stay mapped while it is in use, and `layout`
// must be the one the object was mapped for.
ShmQueue::ShmQueue(void* base, const ShmQueueLayout& layout)
    : base_(static_cast<uint8_t*>(base)),
      layout_(layout),
      indices_(reinterpret_cast<ShmQueueIndices*>(base_ + layout.indices_offset)) {}

uint8_t* ShmQueue::SlotToWrite() {
  // A plain read is enough, as the producer alone writes this index. Calling again without
  // CommitWrite gives the same slot.
  const uint32_t write = indices_->write_index;
  // A read index ahead of the write index (a broken consumer) also reads as
  // full: nothing is overwritten.
  if (write - indices_->cached_read_index >= layout_.slot_count) {
    // With 32 slots, write index 40 and cached copy 8, the difference of 32 looks full. If the
    // consumer has meanwhile reached 10, the reread gives 30 and slot 40 % 32 = 8 is handed out.
    indices_->cached_read_index = LoadAcquire(&indices_->read_index);
    if (write - indices_->cached_read_index >= layout_.slot_count)
      return nullptr;
  }
  return Slot(write);
}

void ShmQueue::CommitWrite() {
  // There is no check for a full ring here, so call this only after SlotToWrite returned a slot
  // and its bytes are complete.
  StoreRelease(&indices_->write_index, indices_->write_index + 1);
}

const uint8_t* ShmQueue::SlotToRead() {
  const uint32_t read = indices_->read_index;
  // The acquire load makes the slot's bytes visible once the write index has moved past it.
  if (read == LoadAcquire(&indices_->write_index))
    return nullptr;
  return Slot(read);
}

void ShmQueue::CommitRead() {
  // From here on the producer may overwrite the slot, so pointers into it, such as the `data` of a
  // frame read from it, must no longer be used.
  StoreRelease(&indices_->read_index, indices_->read_index + 1);
}

uint32_t ShmQueue::OutstandingCount() const {
  // Unsigned subtraction stays right across the wrap: write index 3 and read index 4294967294 give
  // 5. The consumer may advance right after the load, so the true count can already be lower.
  return indices_->write_index - LoadAcquire(&indices_->read_index);
}

uint64_t ShmVideoFrameBytesNeeded(uint32_t format, uint32_t width, uint32_t height,
                                  uint32_t stride_y, uint32_t stride_u,
                                  uint32_t stride_v) {
  if (width == 0 || height == 0)
    return 0;
  // Halves are rounded up, so an odd side still has chroma for its last column or row: 641x361 has
  // chroma planes of 321x181. The sum is made in 64 bits so that adding 1 cannot wrap.
  const uint64_t chroma_width = (static_cast<uint64_t>(width) + 1) / 2;
  const uint64_t chroma_height = (static_cast<uint64_t>(height) + 1) / 2;
  switch (format) {
    case kShmVideoBGRA:
      return PlaneBytes(height, 4ull * width, stride_y);
    case kShmVideoI420:
      // Y and U count with full strides because a plane follows each; only V may end short. A 4x4
      // picture with strides 8, 4 and 4 needs 32 + 8 + 6 = 46 bytes.
      return PlaneSpan(height, width, stride_y) +
             PlaneSpan(chroma_height, chroma_width, stride_u) +
             PlaneBytes(chroma_height, chroma_width, stride_v);
    // Both formats cover the same bytes, as only the order within a chroma pair differs.
    // `stride_u` is the stride of the interleaved plane, and `stride_v` is ignored.
    case kShmVideoNV21:
    case kShmVideoNV12:
      return PlaneSpan(height, width, stride_y) +
             PlaneBytes(chroma_height, 2 * chroma_width, stride_u);
    default:
      return 0;
  }
}

const char* ShmVideoFrameProblem(const ShmVideoFrame& frame) {
  // Format and size come first because ShmVideoFrameBytesNeeded gives 0 for a bad one, which would
  // pass the length comparison below.
  if (frame.format > kShmVideoNV12)
    return "unknown format";
  if (frame.width == 0 || frame.height == 0)
    return "empty size";
  if (frame.data_length > kShmVideoFrameCapacity)
    return "more bytes than a slot holds";
  // Sides or strides beyond the capacity cannot fit (and would overflow the
  // sum of the planes).
  const uint32_t largest = std::max({frame.width, frame.height, frame.stride_y,
                                     frame.stride_u, frame.stride_v});
  // The order matters: the byte count is computed only once all sides and strides are bounded.
  // Data longer than the planes need is accepted.
  if (largest > kShmVideoFrameCapacity ||
      ShmVideoFrameBytesNeeded(frame.format, frame.width, frame.height,
                               frame.stride_y, frame.stride_u,
                               frame.stride_v) > frame.data_length) {
    return "size and strides need more bytes than the frame has";
  }
  return nullptr;
}

bool WriteShmVideoFrameSlot(uint8_t* slot, const ShmVideoFrame& frame,
                            uint32_t slot_capacity) {
  // Everything is checked before the first store. `slot_capacity` keeps the copy inside the
  // reserved part of the slot, as touching a page beyond it could fail for want of shared memory.
  if (ShmVideoFrameProblem(frame) != nullptr || frame.data == nullptr ||
      frame.data_length > slot_capacity) {
    return false;
  }
  ShmVideoFrameSlot* out = reinterpret_cast<ShmVideoFrameSlot*>(slot);
  out->format = frame.format;
  out->buffer_type = frame.buffer_type;
  out->stride_y = frame.stride_y;
  out->stride_u = frame.stride_u;
  out->stride_v = frame.stride_v;
  out->width = frame.width;
  out->height = frame.height;
  out->rotation = frame.rotation;
  out->timestamp = frame.timestamp;
  out->data_length = frame.data_length;
  std::memcpy(out->data, frame.data, frame.data_length);
  return true;
}

bool ReadShmVideoFrameSlot(const uint8_t* slot, ShmVideoFrame* frame,
                           const char** problem, uint32_t slot_capacity) {
  // The head is copied once: the other process cannot change what was checked.
  VideoHead head;
  std::memcpy(&head, slot, kShmVideoFrameHeadSize);
  frame->format = head.format;
  frame->buffer_type = head.buffer_type;
  frame->stride_y = head.stride_y;
  frame->stride_u = head.stride_u;
  frame->stride_v = head.stride_v;
  frame->width = head.width;
  frame->height = head.height;
  frame->rotation = head.rotation;
  frame->timestamp = head.timestamp;
  frame->data_length = head.data_length;
  // The bytes are not copied: `data` points into the slot and holds only until CommitRead. The
  // fields are filled in even when the result is false.
  frame->data = slot + kShmVideoFrameHeadSize;
  const char* found = ShmVideoFrameProblem(*frame);
  if (found == nullptr && frame->data_length > slot_capacity)
    found = "more bytes than the slot's reserved part holds";
  // Set on success too, to null, so the caller need not clear it first.
  if (problem != nullptr)
    *problem = found;
  return found == nullptr;
}

bool IsUsableShmPcmFormat(uint32_t sample_rate, uint32_t channels) {
  static const uint32_t kRates[] = {8000,  11025, 12000, 16000, 22050,
                                    24000, 32000, 44100, 48000, 96000};
  return (channels == 1 || channels == 2) &&
         std::find(std::begin(kRates), std::end(kRates), sample_rate) !=
             std::end(kRates);
}

const char* ShmPcmBlockProblem(uint32_t length, uint32_t channels) {
  // Must come before the modulo below, which would divide by zero.
  if (channels == 0)
    return "no channels";
  if (length == 0)
    return "empty block";
  if (length > kShmPcmFrameCapacity)
    return "more bytes than a slot holds";
  // Two channels make a sample frame of 4 bytes: 960 bytes are 240 frames, while 6 bytes leave a
  // remainder of 2 and are refused.
  if (length % (2 * channels) != 0)
    return "not a whole number of 16-bit sample frames";
  return nullptr;
}

bool WriteShmPcmFrameSlot(uint8_t* slot, uint64_t value, const void* data,
                          uint32_t length) {
  // An empty block is accepted here, with or without `data`; whole sample frames are the concern
  // of ShmPcmBlockProblem.
  if (length > kShmPcmFrameCapacity || (data == nullptr && length > 0))
    return false;
  ShmPcmFrameSlot* out = reinterpret_cast<ShmPcmFrameSlot*>(slot);
  out->value = value;
  out->data_length = length;
  if (length > 0)
    std::memcpy(out->data, data, length);
  return true;
}

bool ReadShmPcmFrameSlot(const uint8_t* slot, ShmPcmFrame* frame) {
  PcmHead head;
  // Copied once, so that the length checked below is the length the caller gets, whatever the
  // other process writes later.
  std::memcpy(&head, slot, kShmPcmFrameHeadSize);
  frame->value = head.value;
  frame->data_length = head.data_length;
  frame->data = slot + kShmPcmFrameHeadSize;
  if (head.data_length > kShmPcmFrameCapacity) {
    RTC_LOG(LS_ERROR) << "shm pcm slot dropped, data length: " << head.data_length;
    // A refused slot stays at the read index; unless the consumer calls CommitRead for it,
    // SlotToRead returns it again.
    return false;
  }
  return true;
}

bool WriteShmWatermarkSlot(uint8_t* slot, const void* data, uint32_t length) {
  // Unlike a PCM block, an image may not be empty, which matches the check on the reading side.
  if (length < 1 || length > kShmWatermarkCapacity || data == nullptr)
    return false;
  ShmWatermarkSlot* out = reinterpret_cast<ShmWatermarkSlot*>(slot);
  out->image_length = length;
  std::memcpy(out->data, data, length);
  return true;
}

bool ReadShmWatermarkSlot(const uint8_t* slot, ShmWatermarkImage* image) {
  uint32_t length;
  // The length is read from shared memory just this once; the check and the result both use the
  // local copy.
  std::memcpy(&length, slot, sizeof(length));
  image->image_length = length;
  image->data = slot + kShmWatermarkHeadSize;
  if (length < 1 || length > kShmWatermarkCapacity) {
    RTC_LOG(LS_ERROR) << "shm watermark slot dropped, image length: " << length;
    return false;
  }
  return true;
}
