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
// Opens with mode "ab+"; position and end stay 0.
int brx_open_file_for_append(const char* path, brx_file_buf* fb);

// Plain handle helpers. brx_file_open gives BRX_ERR_FILE_OPEN for a missing
// path or a failed open; brx_file_close gives the close result
// (BRX_ERR_FILE_INFO for a missing handle).
int brx_file_open(const char* path, const char* mode, FILE** file);
int brx_file_close(FILE* file);
// Seeks to the end, tells and rewinds.
int brx_file_size(FILE* file, int64_t* size);
// Reads up to `count` bytes and stores the count read in `*read`; returns 0.
int brx_file_read(FILE* file, void* bytes, int64_t count, int64_t* read);
// Seeks to `offset` from `whence`; BRX_ERR_FILE_INFO on a missing handle or
// a failure.
int brx_file_seek(FILE* file, int64_t offset, int whence);
// Writes and flushes; BRX_ERR_FILE_WRITE when fewer bytes were written.
int brx_file_write(FILE* file, const void* bytes, int64_t length);
// Size and modification time in microseconds; BRX_ERR_FILE_INFO when the
// path is missing or cannot be read.
int brx_file_stat(const char* path, int64_t* size, int64_t* mtime_us);
// Cuts or extends the file to `length` bytes; BRX_ERR_FILE_WRITE when that
// fails, BRX_ERR_BAD_ARGUMENT for a missing path.
int brx_file_truncate(const char* path, int64_t length);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_FILE_H_
