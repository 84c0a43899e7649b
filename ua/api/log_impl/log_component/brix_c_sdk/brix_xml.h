#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_XML_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_XML_H_

#include <stdint.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

// XML bodies of multipart uploads and the resumable transfer's checkpoint.

// One entry of a completion list (a list of these through `node`).
struct brix_complete_part {
  brx_list node;
  brx_str part_number;
  brx_str etag;
};

// One entry of a part listing.
struct brix_list_part {
  brx_list node;
  brx_str part_number;
  brx_str size;
  brx_str etag;
  brx_str last_modified;
};

// One entry of a multipart-upload listing.
struct brix_list_multipart_upload {
  brx_list node;
  brx_str key;
  brx_str upload_id;
  brx_str initiated;
};

constexpr int kBrixMaxParts = 10000;

struct brix_checkpoint_part {
  int32_t index;
  int64_t offset;
  int64_t size;
  int32_t completed;
  brx_str etag;
  uint64_t crc64;
};

struct brix_checkpoint {
  brx_str md5;
  int32_t cp_type;
  brx_str file_path;
  int64_t file_size;
  int64_t file_last_modified;
  brx_str file_md5;
  brx_str object_name;
  int64_t object_size;
  brx_str object_last_modified;
  brx_str object_etag;
  brx_str upload_id;
  int32_t part_num;
  int64_t part_size;
  brix_checkpoint_part parts[kBrixMaxParts];
};

brix_complete_part* brix_complete_part_create();
brix_list_part* brix_list_part_create();
// Appends a new completion entry of `number` and `etag`; false without
// memory.
bool brix_complete_part_append(brx_list* head, int number, const char* etag);
// Links an entry's node at the end of a list.
void brix_entry_list_append(brx_list* head, brx_list* node);
// Frees every entry of a list of completion or listing entries.
void brix_complete_part_list_free(brx_list* head);
void brix_list_part_list_free(brx_list* head);
brix_list_multipart_upload* brix_list_multipart_upload_create();
void brix_list_multipart_upload_list_free(brx_list* head);
brix_checkpoint* brix_checkpoint_create();
void brix_checkpoint_free(brix_checkpoint* cp);

// Puts a body writer's text (taken over and freed) into `body` as one
// buffer: BRX_ERR_XML when the writer gave none.
int brix_xml_body_list(char* text, brx_list* body);

// "CompleteMultipartUpload" with one "Part" per entry; null when it cannot
// be saved. Free with free().
char* brix_build_complete_multipart_upload_body(const brx_list* parts);
// The same text as a one-buffer body list.
int brix_build_complete_multipart_upload_body_list(const brx_list* parts,
                                                   brx_list* body);
int brix_parse_initiate_multipart_result(const brx_list* body,
                                         brx_str* upload_id);
int brix_parse_list_parts_result(const brx_list* body, brx_list* parts,
                                 brx_str* next_marker, int32_t* truncated);
// "NextKeyMarker", "NextUploadIdMarker", "IsTruncated" and one entry per
// "Upload" (Key, UploadId, Initiated).
int brix_parse_list_multipart_upload_result(const brx_list* body,
                                            brx_list* uploads,
                                            brx_str* next_key_marker,
                                            brx_str* next_upload_id_marker,
                                            int32_t* truncated);
char* brix_checkpoint_to_xml(const brix_checkpoint* cp);
// Fills `cp` from a checkpoint text; BRX_ERR_XML for text that does not
// parse or a part count outside 0 to 10,000.
int brix_checkpoint_from_xml(const char* text, brix_checkpoint* cp);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_XML_H_
