#ifndef CODEC_COMMON_MEMORY_ALIGN_H_
#define CODEC_COMMON_MEMORY_ALIGN_H_

// The codec's aligned allocator: every working block of an encoder or decoder
// comes from one, which counts the bytes it holds. Before each block lie its
// length (4 bytes at p - 12) and the raw block pointer (8 bytes at p - 8).

#include <stddef.h>
#include <stdint.h>

namespace wels {

class CMemoryAlign {
 public:
  // A non-zero multiple of 16, else 16.
  explicit CMemoryAlign(uint32_t alignment);
  virtual ~CMemoryAlign();

  // Null when the heap is exhausted or the raw size passes 32 bits.
  void* AllocAligned(uint32_t len, const char* tag);
  void* AllocAlignedZeroed(uint32_t len, const char* tag);
  // Null is ignored.
  void FreeAligned(void* p, const char* tag);

  uint32_t GetMemoryUsage() const { return memory_usage_; }
  uint32_t GetAlignment() const { return alignment_; }

  // Told the tag of every block handed out and given back, in order; for
  // checks of what a set-up allocates. Null: nobody is told.
  typedef void (*PTagObserver)(void* observer, bool allocated, const char* tag);
  void SetTagObserver(PTagObserver observer, void* context) {
    observer_ = observer;
    observer_context_ = context;
  }

 private:
  void* Hand(uint32_t len, const char* tag, bool zeroed);

  uint32_t alignment_;
  uint32_t memory_usage_ = 0;
  PTagObserver observer_ = nullptr;
  void* observer_context_ = nullptr;
};

// A zeroed block aligned to 16 bytes, laid out as the allocator's but
// counted by none: for records that outlive an allocator (the decoder's
// context holds its own). Null when the heap is exhausted.
void* AlignedAllocZeroed16(uint32_t len, const char* tag);
// Frees a block of AlignedAllocZeroed16; null is ignored.
void AlignedFree(void* p, const char* tag);

// Asks the kernel to map at once the whole pages of a block that is about
// to be written in full (MADV_POPULATE_WRITE), which costs less than taking
// the first-write fault of each page; a kernel without it leaves them to
// fault as before. Nothing observable changes.
void PrefaultForWrite(void* block, size_t bytes);

}  // namespace wels

#endif  // CODEC_COMMON_MEMORY_ALIGN_H_
