#include "webrtc/rtc_base/heap_policy.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/process_memory.h"

namespace rtc {
namespace {

// What the video encoder does to the heap: its first buffers, sized for
// 1920x1920, are freed once the camera's size is known, and then its picture
// buffers are freed and zero-allocated again at each change of the picture
// size (640x480, 480x368, 640x480, ...). Returns how many KiB stayed resident
// after the last buffers were freed.
long ResidentAfterSizeChanges() {
  const size_t kFirstBytes = 1920 * 1920 * 3 / 2 + 64 * 1024;
  char* first = static_cast<char*>(malloc(kFirstBytes));
  if (first == nullptr) abort();
  memset(first, 1, kFirstBytes);
  free(first);
  const long before = kiv_test::ResidentKib(getpid());
  for (int change = 0; change < 6; ++change) {
    const size_t plane_bytes = change % 2 == 0 ? 640 * 480 * 3 / 2 : 480 * 368 * 3 / 2;
    std::vector<char*> planes;
    for (int i = 0; i < 6; ++i) {
      planes.push_back(static_cast<char*>(calloc(plane_bytes, 1)));
      if (planes.back() == nullptr) abort();
      memset(planes.back(), 2, plane_bytes);
    }
    for (char* plane : planes) free(plane);
  }
  return kiv_test::ResidentKib(getpid()) - before;
}

// In a new process of the test program (gtest's threadsafe style runs it
// again up to this test): a heap that earlier tests have fragmented would
// hand the buffers out of its free chunks whatever the threshold.
TEST(HeapPolicyDeathTest, FreedPictureBuffersLeaveTheResidentSetAfterTheFirstLargeOnesAreFreed) {
#if defined(KIV_SANITIZED_BUILD)
  GTEST_SKIP() << "a sanitizer's heap takes no mmap threshold";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!KeepLargeBlocksMapped()) {
          fprintf(stderr, "the C library refused the threshold\n");
          _exit(1);
        }
        const long stayed = ResidentAfterSizeChanges();
        fprintf(stderr, "resident after the last free: %+ld KiB (each size held about 2.7 MB)\n", stayed);
        _exit(stayed < 512 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "resident after the last free");
}

}  // namespace
}  // namespace rtc
