#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_FILE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_FILE_H_

#include <stdint.h>
#include <stdio.h>

// A window of a file: read/write position, end, the handle and whether
// the window owns (and closes) it.
constexpr uint32_t kBrxFileOwner = 1;

struct brx_file_buf {
  int64_t file_pos;
  int64_t file_last;
  FILE* file;
  uint32_t owner;
};

brx_file_buf* brx_file_buf_create();
// Closes an owned open handle; returns the close result.
int brx_file_buf_free(brx_file_buf* fb);
// Opens with mode "rb+"; position 0, end = size.
int brx_open_file_for_read(const char* path, brx_file_buf* fb);
// As above, then the window narrows to [min(start, size), end < size ? end
// : size).
int brx_open_file_range_for_read(const char* path, int64_t start, int64_t end,
                                 brx_file_buf* fb);
// Opens with mode "wb+"; position and end stay 0.
int brx_open_file_for_write(const char* path, brx_file_buf* fb);
int brx_file_size(FILE* file, int64_t* size);
int brx_file_write(FILE* file, const void* bytes, int64_t length);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_FILE_H_
