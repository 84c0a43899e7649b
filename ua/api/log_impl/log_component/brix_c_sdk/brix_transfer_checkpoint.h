#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_TRANSFER_CHECKPOINT_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_TRANSFER_CHECKPOINT_H_

#include <stdint.h>
#include <stdio.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"

// What a resumable transfer does with its checkpoint record and file.

enum brix_checkpoint_type {
  BRIX_CP_UPLOAD = 1,
  BRIX_CP_DOWNLOAD = 2,
};

// Splits `total` bytes into parts of `part_size` (the last one shorter),
// none completed; false when that needs more than 10,000 parts.
bool brix_checkpoint_build_parts(brix_checkpoint* cp, int64_t total,
                                 int64_t part_size);
void brix_checkpoint_init_upload(brix_checkpoint* cp, const char* file_path,
                                 int64_t file_size, int64_t file_mtime_us,
                                 const char* upload_id, int64_t part_size);
void brix_checkpoint_init_download(brix_checkpoint* cp, const char* file_path,
                                   const char* key, int64_t object_size,
                                   const char* last_modified, const char* etag,
                                   int64_t part_size);
// Whether the parts cover [0, size) in order, end to end, each non-empty.
bool brix_checkpoint_parts_tile(const brix_checkpoint* cp, int64_t size);
// Valid for the same unchanged local file (type, size, time, tiling, id).
bool brix_checkpoint_valid_for_upload(const brix_checkpoint* cp,
                                      int64_t file_size, int64_t file_mtime_us);
// Valid for the same object version (type, size, Last-Modified, ETag,
// tiling); the caller checks the temporary file.
bool brix_checkpoint_valid_for_download(const brix_checkpoint* cp,
                                        int64_t object_size,
                                        const char* last_modified,
                                        const char* etag);
void brix_checkpoint_mark_completed(brix_checkpoint* cp, int index,
                                    const char* etag, uint64_t crc64);
// Indexes of the parts not completed; their count.
int brix_checkpoint_todo_parts(const brix_checkpoint* cp, int* indexes);

// Replaces the file's content with the checkpoint text and flushes:
// BRX_ERR_NO_MEMORY, BRX_ERR_FILE_INFO (no file), BRX_ERR_FILE_WRITE,
// BRX_ERR_FILE_FLUSH or 0.
int brix_checkpoint_dump(FILE* file, const brix_checkpoint* cp);
// Reads and parses a checkpoint file: BRX_ERR_FILE_OPEN, BRX_ERR_FILE_INFO,
// BRX_ERR_FILE_READ, BRX_ERR_NO_MEMORY, or the parse result.
int brix_checkpoint_load(const char* path, brix_checkpoint* cp);
// The parameters' path, else `file_path` + ".ucp" / ".dcp".
void brix_checkpoint_path(const char* given, const char* file_path,
                          int type, brx_str* out);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_TRANSFER_CHECKPOINT_H_
