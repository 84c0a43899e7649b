#include "ua/api/log_impl/log_component/brix_c_sdk/brix_transfer_checkpoint.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_file.h"

namespace {

void ResetParts(brix_checkpoint* cp) {
  for (int i = 0; i < kBrixMaxParts; ++i) brx_str_clear(&cp->parts[i].etag);
  cp->part_num = 0;
}

}  // namespace

bool brix_checkpoint_build_parts(brix_checkpoint* cp, int64_t total,
                                 int64_t part_size) {
  ResetParts(cp);
  if (part_size < 1 || total < 0) return false;
  const int64_t count = (total + part_size - 1) / part_size;
  if (count > kBrixMaxParts) return false;
  cp->part_size = part_size;
  cp->part_num = static_cast<int32_t>(count);
  for (int i = 0; i < cp->part_num; ++i) {
    brix_checkpoint_part& p = cp->parts[i];
    p.index = i;
    p.offset = i * part_size;
    p.size = total - p.offset < part_size ? total - p.offset : part_size;
    p.completed = 0;
    p.crc64 = 0;
  }
  return true;
}

void brix_checkpoint_init_upload(brix_checkpoint* cp, const char* file_path,
                                 int64_t file_size, int64_t file_mtime_us,
                                 const char* upload_id, int64_t part_size) {
  cp->cp_type = BRIX_CP_UPLOAD;
  brx_str_set(&cp->md5, "");
  brx_str_set(&cp->file_md5, "");
  brx_str_set(&cp->file_path, file_path);
  cp->file_size = file_size;
  cp->file_last_modified = file_mtime_us;
  brx_str_set(&cp->upload_id, upload_id);
  brix_checkpoint_build_parts(cp, file_size, part_size);
}

void brix_checkpoint_init_download(brix_checkpoint* cp, const char* file_path,
                                   const char* key, int64_t object_size,
                                   const char* last_modified, const char* etag,
                                   int64_t part_size) {
  cp->cp_type = BRIX_CP_DOWNLOAD;
  brx_str_set(&cp->file_path, file_path);
  brx_str_set(&cp->object_name, key);
  cp->object_size = object_size;
  brx_str_set(&cp->object_last_modified, last_modified);
  brx_str_set(&cp->object_etag, etag);
  brix_checkpoint_build_parts(cp, object_size, part_size);
}

bool brix_checkpoint_parts_tile(const brix_checkpoint* cp, int64_t size) {
  if (cp->part_num < 0 || cp->part_num > kBrixMaxParts) return false;
  int64_t end = 0;
  for (int i = 0; i < cp->part_num; ++i) {
    const brix_checkpoint_part& p = cp->parts[i];
    if (p.index != i || p.offset != end || p.size <= 0 || p.size > size - end) {
      return false;
    }
    end += p.size;
  }
  return end == size;
}

bool brix_checkpoint_valid_for_upload(const brix_checkpoint* cp,
                                      int64_t file_size, int64_t file_mtime_us) {
  return cp->cp_type == BRIX_CP_UPLOAD && cp->file_size == file_size &&
         cp->file_last_modified == file_mtime_us &&
         !brx_str_is_empty(&cp->upload_id) &&
         brix_checkpoint_parts_tile(cp, file_size);
}

bool brix_checkpoint_valid_for_download(const brix_checkpoint* cp,
                                        int64_t object_size,
                                        const char* last_modified,
                                        const char* etag) {
  return cp->cp_type == BRIX_CP_DOWNLOAD && cp->object_size == object_size &&
         brx_str_data(&cp->object_last_modified) &&
         strcmp(cp->object_last_modified.data, last_modified) == 0 &&
         brx_str_data(&cp->object_etag) &&
         brx_strcasecmp(cp->object_etag.data, etag) == 0 &&
         brix_checkpoint_parts_tile(cp, object_size);
}

void brix_checkpoint_mark_completed(brix_checkpoint* cp, int index,
                                    const char* etag, uint64_t crc64) {
  brix_checkpoint_part& p = cp->parts[index];
  p.completed = 1;
  brx_str_set(&p.etag, etag ? etag : "");
  p.crc64 = crc64;
}

int brix_checkpoint_todo_parts(const brix_checkpoint* cp, int* indexes) {
  int count = 0;
  for (int i = 0; i < cp->part_num; ++i) {
    if (!cp->parts[i].completed) indexes[count++] = i;
  }
  return count;
}

int brix_checkpoint_dump(FILE* file, const brix_checkpoint* cp) {
  char* text = brix_checkpoint_to_xml(cp);
  if (!text) return BRX_ERR_NO_MEMORY;
  int result = BRX_OK;
  if (!file) {
    result = BRX_ERR_FILE_INFO;
  } else {
    const size_t length = strlen(text);
    rewind(file);
    if (fwrite(text, 1, length, file) != length) {
      result = BRX_ERR_FILE_WRITE;
    } else if (fflush(file) != 0) {
      result = BRX_ERR_FILE_FLUSH;
    } else if (ftruncate(fileno(file), static_cast<off_t>(length)) != 0) {
      result = BRX_ERR_FILE_WRITE;
    }
  }
  free(text);
  return result;
}

int brix_checkpoint_load(const char* path, brix_checkpoint* cp) {
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) return BRX_ERR_FILE_OPEN;
  int64_t size = 0;
  int result = brx_file_size(file, &size);
  char* text = nullptr;
  if (result != BRX_OK) {
    result = BRX_ERR_FILE_INFO;
  } else if (!(text = static_cast<char*>(malloc(size + 1)))) {
    result = BRX_ERR_NO_MEMORY;
  } else if (fread(text, 1, size, file) != static_cast<size_t>(size)) {
    result = BRX_ERR_FILE_READ;
  } else {
    text[size] = '\0';
    result = brix_checkpoint_from_xml(text, cp);
  }
  free(text);
  fclose(file);
  return result;
}

void brix_checkpoint_path(const char* given, const char* file_path, int type,
                          brx_str* out) {
  if (given && *given) {
    brx_str_set(out, given);
    return;
  }
  char* text = brx_format("%s%s", file_path,
                          type == BRIX_CP_UPLOAD ? ".ucp" : ".dcp");
  brx_str_set(out, text ? text : "");
  free(text);
}
