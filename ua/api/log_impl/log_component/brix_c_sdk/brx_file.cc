/*
 * Wraps stdio and POSIX file calls in BRX result codes and opens files as windows, each a handle
 * with a position and an end. The window functions open through brx_file_open and set the owner
 * bit only on success, which is what makes brx_file_buf_free close the handle later. Opening for
 * read leaves the handle standing at file_pos, so a reader can go on from there without seeking.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

int brx_file_open(const char* path, const char* mode, FILE** file) {
  // *file stays untouched on this path, whereas a failed fopen sets it to null.
  if (!path || !*path) {
    BRX_LOG(BRX_LOG_INFO, "brx_file_open, invaild param, file name: %s, mode: %s",
            path ? path : "", mode);
    return BRX_ERR_FILE_OPEN;
  }
  *file = fopen(path, mode);
  if (!*file) {
    BRX_LOG(BRX_LOG_INFO, "brx_file_open faile, file name: %s, mode: %s", path,
            mode);
    return BRX_ERR_FILE_OPEN;
  }
  return BRX_OK;
}

int brx_file_close(FILE* file) {
  if (!file) return BRX_ERR_FILE_INFO;
  return fclose(file);
}

brx_file_buf* brx_file_buf_create() {
  return static_cast<brx_file_buf*>(calloc(1, sizeof(brx_file_buf)));
}

int brx_file_buf_free(brx_file_buf* fb) {
  if (!fb) return BRX_ERR_BAD_ARGUMENT;
  int result = 0;
  // Without the owner bit the handle stays open for its holder. The record is freed even when the
  // close fails.
  if (fb->file && (fb->owner & kBrxFileOwner)) result = brx_file_close(fb->file);
  free(fb);
  return result;
}

int brx_file_size(FILE* file, int64_t* size) {
  if (!file) return BRX_ERR_FILE_INFO;
  if (fseeko(file, 0, SEEK_END) != 0) return BRX_ERR_FILE_INFO;
  *size = ftello(file);
  // Puts the handle back at 0, which brx_open_file_for_read relies on when it sets file_pos to 0.
  rewind(file);
  BRX_LOG(BRX_LOG_INFO, "brx_file_size, size is %ld", static_cast<long>(*size));
  return *size < 0 ? BRX_ERR_FILE_INFO : BRX_OK;
}

// End of file and a read error both show only as a short count, since the result is BRX_OK either
// way.
int brx_file_read(FILE* file, void* bytes, int64_t count, int64_t* read) {
  *read = (file && bytes && count > 0)
              ? static_cast<int64_t>(fread(bytes, 1, count, file))
              : 0;
  return BRX_OK;
}

int brx_file_seek(FILE* file, int64_t offset, int whence) {
  if (!file || fseeko(file, offset, whence) != 0) return BRX_ERR_FILE_INFO;
  return BRX_OK;
}

int brx_file_write(FILE* file, const void* bytes, int64_t length) {
  if (!file || !bytes) return BRX_ERR_FILE_INFO;
  size_t written = fwrite(bytes, 1, length, file);
  fflush(file);
  return written == static_cast<size_t>(length) ? BRX_OK : BRX_ERR_FILE_WRITE;
}

// Fractions of a second are dropped: an st_mtime of 5 gives 5000000. The outputs are written only
// on success.
int brx_file_stat(const char* path, int64_t* size, int64_t* mtime_us) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return BRX_ERR_FILE_INFO;
  *size = st.st_size;
  *mtime_us = static_cast<int64_t>(st.st_mtime) * 1000000;
  return BRX_OK;
}

int brx_file_truncate(const char* path, int64_t length) {
  if (!path || !*path) return BRX_ERR_BAD_ARGUMENT;
  return truncate(path, length) == 0 ? BRX_OK : BRX_ERR_FILE_WRITE;
}

int brx_open_file_for_read(const char* path, brx_file_buf* fb) {
  // "rb+" does not create a missing file, and it needs write permission as well as read
  // permission.
  int result = brx_file_open(path, "rb+", &fb->file);
  if (result != BRX_OK) return result;
  int64_t size = 0;
  if (brx_file_size(fb->file, &size) != BRX_OK) {
    brx_file_close(fb->file);
    // Cleared so that the closed handle cannot be used or closed again through the window.
    fb->file = nullptr;
    return BRX_ERR_FILE_INFO;
  }
  BRX_LOG(BRX_LOG_INFO, "brx_open_file_for_read, file size: %ld",
          static_cast<long>(size));
  fb->file_pos = 0;
  fb->file_last = size;
  fb->owner |= kBrxFileOwner;
  return BRX_OK;
}

int brx_open_file_range_for_read(const char* path, int64_t start, int64_t end,
                                 brx_file_buf* fb) {
  int result = brx_open_file_for_read(path, fb);
  if (result != BRX_OK) return result;
  const int64_t size = fb->file_last;
  // For a file of 100 bytes, start 20 and end 50 give [20, 50), while start 150 and end 200 give
  // the empty [100, 100). A negative start counts as 0.
  if (start > 0) fb->file_pos = start < size ? start : size;
  if (end < size) fb->file_last = end;
  BRX_LOG(BRX_LOG_INFO, "brx_file_size, file pos: %lld, file last: %lld",
          static_cast<long long>(fb->file_pos),
          static_cast<long long>(fb->file_last));
  // The handle has to follow file_pos, because reads go on from the handle's own position.
  fseeko(fb->file, fb->file_pos, SEEK_SET);
  return BRX_OK;
}

namespace {

int OpenOwned(const char* path, const char* mode, brx_file_buf* fb) {
  int result = brx_file_open(path, mode, &fb->file);
  if (result == BRX_OK) fb->owner |= kBrxFileOwner;
  return result;
}

}  // namespace

int brx_open_file_for_write(const char* path, brx_file_buf* fb) {
  return OpenOwned(path, "wb+", fb);
}

int brx_open_file_for_append(const char* path, brx_file_buf* fb) {
  // In append mode each write lands at the end of the file, wherever the handle was moved before.
  return OpenOwned(path, "ab+", fb);
}
