#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"

#include <mxml.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_xml_text.h"

namespace {

constexpr int kSaveBufferBytes = 8192;
constexpr int kTextBytes = 1024;

template <typename Entry>
Entry* EntryOf(brx_list* node) {
  return reinterpret_cast<Entry*>(node);
}

void AddText(mxml_node_t* parent, const char* name, const char* text) {
  char value[kTextBytes];
  snprintf(value, sizeof(value), "%.*s", kTextBytes - 1, text ? text : "");
  mxmlNewOpaque(mxmlNewElement(parent, name), value);
}

void AddInt64(mxml_node_t* parent, const char* name, long long value) {
  char text[32];
  snprintf(text, sizeof(text), "%lld", value);
  AddText(parent, name, text);
}

void AddUint64(mxml_node_t* parent, const char* name,
               unsigned long long value) {
  char text[32];
  snprintf(text, sizeof(text), "%llu", value);
  AddText(parent, name, text);
}

// Saves a document; the heap form is used when the text needs more than
// the stack buffer holds.
char* Save(mxml_node_t* doc) {
  char buffer[kSaveBufferBytes];
  int bytes = mxmlSaveString(doc, buffer, sizeof(buffer), MXML_NO_CALLBACK);
  if (bytes <= 0) return nullptr;
  if (bytes <= kSaveBufferBytes - 2) return strdup(buffer);
  char* heap = static_cast<char*>(malloc(bytes + 1));
  if (!heap) return nullptr;
  mxmlSaveString(doc, heap, bytes + 1, MXML_NO_CALLBACK);
  return heap;
}

mxml_node_t* LoadBody(const brx_list* body) {
  if (!body || brx_buf_list_len(body) == 0) return nullptr;
  char* text = brx_buf_list_join(body);
  mxml_node_t* root = brx_xml_load(text);
  free(text);
  return root;
}

bool ReadInt64(mxml_node_t* node, const char* name, int64_t* out) {
  brx_str text = {0, nullptr};
  bool found = brx_xml_element_text(node, name, &text);
  if (found) *out = brx_parse_int64(text.data);
  brx_str_clear(&text);
  return found;
}

bool ReadInt32(mxml_node_t* node, const char* name, int32_t* out) {
  brx_str text = {0, nullptr};
  bool found = brx_xml_element_text(node, name, &text);
  if (found) *out = static_cast<int32_t>(strtol(text.data, nullptr, 10));
  brx_str_clear(&text);
  return found;
}

mxml_node_t* Child(mxml_node_t* node, const char* name) {
  return mxmlFindElement(node, node, name, nullptr, nullptr, MXML_DESCEND);
}

// "IsTruncated": set unless "false" (any case); 0 when missing.
int32_t ReadTruncated(mxml_node_t* root) {
  brx_str flag = {0, nullptr};
  int32_t truncated = brx_xml_element_text(root, "IsTruncated", &flag)
                          ? brx_strcasecmp(flag.data, "false") != 0
                          : 0;
  brx_str_clear(&flag);
  return truncated;
}

}  // namespace

brix_complete_part* brix_complete_part_create() {
  brix_complete_part* p =
      static_cast<brix_complete_part*>(calloc(1, sizeof(brix_complete_part)));
  if (p) p->node.next = p->node.prev = &p->node;
  return p;
}

brix_list_part* brix_list_part_create() {
  brix_list_part* p =
      static_cast<brix_list_part*>(calloc(1, sizeof(brix_list_part)));
  if (p) p->node.next = p->node.prev = &p->node;
  return p;
}

brix_list_multipart_upload* brix_list_multipart_upload_create() {
  brix_list_multipart_upload* p = static_cast<brix_list_multipart_upload*>(
      calloc(1, sizeof(brix_list_multipart_upload)));
  if (p) p->node.next = p->node.prev = &p->node;
  return p;
}

void brix_list_multipart_upload_list_free(brx_list* head) {
  while (head->next != head) {
    brix_list_multipart_upload* p =
        EntryOf<brix_list_multipart_upload>(head->next);
    head->next = p->node.next;
    brx_str_clear(&p->key);
    brx_str_clear(&p->upload_id);
    brx_str_clear(&p->initiated);
    free(p);
  }
  head->prev = head;
}

void brix_entry_list_append(brx_list* head, brx_list* node) {
  node->prev = head->prev;
  node->next = head;
  head->prev->next = node;
  head->prev = node;
}

bool brix_complete_part_append(brx_list* head, int number, const char* etag) {
  brix_complete_part* p = brix_complete_part_create();
  if (!p) return false;
  char text[16];
  snprintf(text, sizeof(text), "%d", number);
  brx_str_set(&p->part_number, text);
  brx_str_set(&p->etag, etag ? etag : "");
  brix_entry_list_append(head, &p->node);
  return true;
}

void brix_complete_part_list_free(brx_list* head) {
  while (head->next != head) {
    brix_complete_part* p = EntryOf<brix_complete_part>(head->next);
    head->next = p->node.next;
    brx_str_clear(&p->part_number);
    brx_str_clear(&p->etag);
    free(p);
  }
  head->prev = head;
}

void brix_list_part_list_free(brx_list* head) {
  while (head->next != head) {
    brix_list_part* p = EntryOf<brix_list_part>(head->next);
    head->next = p->node.next;
    brx_str_clear(&p->part_number);
    brx_str_clear(&p->size);
    brx_str_clear(&p->etag);
    brx_str_clear(&p->last_modified);
    free(p);
  }
  head->prev = head;
}

brix_checkpoint* brix_checkpoint_create() {
  return static_cast<brix_checkpoint*>(calloc(1, sizeof(brix_checkpoint)));
}

void brix_checkpoint_free(brix_checkpoint* cp) {
  if (!cp) return;
  brx_str* texts[] = {&cp->md5, &cp->file_path, &cp->file_md5,
                      &cp->object_name, &cp->object_last_modified,
                      &cp->object_etag, &cp->upload_id};
  for (brx_str* s : texts) brx_str_clear(s);
  for (brix_checkpoint_part& part : cp->parts) brx_str_clear(&part.etag);
  free(cp);
}

char* brix_build_complete_multipart_upload_body(const brx_list* parts) {
  mxml_node_t* doc = mxmlNewXML("1.0");
  mxml_node_t* root = mxmlNewElement(doc, "CompleteMultipartUpload");
  for (brx_list* n = parts->next; n != parts; n = n->next) {
    brix_complete_part* p = EntryOf<brix_complete_part>(n);
    mxml_node_t* part = mxmlNewElement(root, "Part");
    AddText(part, "PartNumber", p->part_number.data);
    AddText(part, "ETag", p->etag.data);
  }
  char* text = Save(doc);
  mxmlDelete(doc);
  return text;
}

int brix_build_complete_multipart_upload_body_list(const brx_list* parts,
                                                   brx_list* body) {
  char* text = brix_build_complete_multipart_upload_body(parts);
  if (!text) return BRX_ERR_XML;
  brx_buf* b = brx_buf_create_copy(text, strlen(text));
  free(text);
  if (!b) return BRX_ERR_NO_MEMORY;
  brx_list_add_tail(body, b);
  return BRX_OK;
}

int brix_parse_initiate_multipart_result(const brx_list* body,
                                         brx_str* upload_id) {
  mxml_node_t* root = LoadBody(body);
  if (!root) return BRX_ERR_XML;
  brx_xml_element_text(root, "UploadId", upload_id);
  mxmlDelete(root);
  return BRX_OK;
}

int brix_parse_list_parts_result(const brx_list* body, brx_list* parts,
                                 brx_str* next_marker, int32_t* truncated) {
  mxml_node_t* root = LoadBody(body);
  if (!root) return BRX_ERR_XML;
  brx_xml_element_text(root, "NextPartNumberMarker", next_marker);
  *truncated = ReadTruncated(root);
  for (mxml_node_t* node =
           mxmlFindElement(root, root, "Part", nullptr, nullptr, MXML_DESCEND);
       node; node = mxmlFindElement(node, root, "Part", nullptr, nullptr,
                                    MXML_NO_DESCEND)) {
    brix_list_part* p = brix_list_part_create();
    if (!p) break;
    brx_xml_element_text(node, "PartNumber", &p->part_number);
    brx_xml_element_text(node, "Size", &p->size);
    brx_xml_element_text(node, "ETag", &p->etag);
    brx_xml_element_text(node, "LastModified", &p->last_modified);
    brix_entry_list_append(parts, &p->node);
  }
  mxmlDelete(root);
  return BRX_OK;
}

int brix_parse_list_multipart_upload_result(const brx_list* body,
                                            brx_list* uploads,
                                            brx_str* next_key_marker,
                                            brx_str* next_upload_id_marker,
                                            int32_t* truncated) {
  mxml_node_t* root = LoadBody(body);
  if (!root) return BRX_ERR_XML;
  brx_xml_element_text(root, "NextKeyMarker", next_key_marker);
  brx_xml_element_text(root, "NextUploadIdMarker", next_upload_id_marker);
  *truncated = ReadTruncated(root);
  for (mxml_node_t* node = mxmlFindElement(root, root, "Upload", nullptr,
                                           nullptr, MXML_DESCEND);
       node; node = mxmlFindElement(node, root, "Upload", nullptr, nullptr,
                                    MXML_NO_DESCEND)) {
    brix_list_multipart_upload* u = brix_list_multipart_upload_create();
    if (!u) break;
    brx_xml_element_text(node, "Key", &u->key);
    brx_xml_element_text(node, "UploadId", &u->upload_id);
    brx_xml_element_text(node, "Initiated", &u->initiated);
    brix_entry_list_append(uploads, &u->node);
  }
  mxmlDelete(root);
  return BRX_OK;
}

char* brix_checkpoint_to_xml(const brix_checkpoint* cp) {
  if (!cp || cp->part_num < 0 || cp->part_num > kBrixMaxParts) return nullptr;
  mxml_node_t* doc = mxmlNewXML("1.0");
  mxml_node_t* root = mxmlNewElement(doc, "Checkpoint");
  AddText(root, "MD5", cp->md5.data);
  AddInt64(root, "Type", cp->cp_type);
  mxml_node_t* local = mxmlNewElement(root, "LocalFile");
  AddText(local, "Path", cp->file_path.data);
  AddInt64(local, "Size", cp->file_size);
  AddInt64(local, "LastModified", cp->file_last_modified);
  AddText(local, "MD5", cp->file_md5.data);
  mxml_node_t* object = mxmlNewElement(root, "Object");
  AddText(object, "Key", cp->object_name.data);
  AddInt64(object, "Size", cp->object_size);
  AddText(object, "LastModified", cp->object_last_modified.data);
  AddText(object, "ETag", cp->object_etag.data);
  AddText(root, "UploadId", cp->upload_id.data);
  mxml_node_t* cp_parts = mxmlNewElement(root, "CPParts");
  AddInt64(cp_parts, "Number", cp->part_num);
  AddInt64(cp_parts, "Size", cp->part_size);
  mxml_node_t* parts = mxmlNewElement(cp_parts, "Parts");
  for (int i = 0; i < cp->part_num; ++i) {
    const brix_checkpoint_part& p = cp->parts[i];
    mxml_node_t* part = mxmlNewElement(parts, "Part");
    AddInt64(part, "Index", p.index);
    AddInt64(part, "Offset", p.offset);
    AddInt64(part, "Size", p.size);
    AddInt64(part, "Completed", p.completed);
    AddText(part, "ETag", p.etag.data);
    AddUint64(part, "Crc64", p.crc64);
  }
  char* text = Save(doc);
  mxmlDelete(doc);
  return text;
}

int brix_checkpoint_from_xml(const char* text, brix_checkpoint* cp) {
  mxml_node_t* root = brx_xml_load(text);
  if (!root || !cp) {
    if (root) mxmlDelete(root);
    return BRX_ERR_XML;
  }
  // The record holds 10,000 parts: a larger count would run past them.
  int32_t part_num = cp->part_num;
  mxml_node_t* cp_parts = Child(root, "CPParts");
  if (cp_parts && ReadInt32(cp_parts, "Number", &part_num) &&
      (part_num < 0 || part_num > kBrixMaxParts)) {
    mxmlDelete(root);
    return BRX_ERR_XML;
  }
  mxml_node_t* head = mxmlFindElement(root, root, "Checkpoint", nullptr,
                                      nullptr, MXML_DESCEND);
  if (!head) head = root;
  brx_xml_element_text(head, "MD5", &cp->md5);
  ReadInt32(head, "Type", &cp->cp_type);
  if (mxml_node_t* local = Child(head, "LocalFile")) {
    brx_xml_element_text(local, "Path", &cp->file_path);
    ReadInt64(local, "Size", &cp->file_size);
    ReadInt64(local, "LastModified", &cp->file_last_modified);
    brx_xml_element_text(local, "MD5", &cp->file_md5);
  }
  if (mxml_node_t* object = Child(head, "Object")) {
    brx_xml_element_text(object, "Key", &cp->object_name);
    ReadInt64(object, "Size", &cp->object_size);
    brx_xml_element_text(object, "LastModified", &cp->object_last_modified);
    brx_xml_element_text(object, "ETag", &cp->object_etag);
  }
  brx_xml_element_text(head, "UploadId", &cp->upload_id);
  cp->part_num = part_num;
  if (cp_parts) ReadInt64(cp_parts, "Size", &cp->part_size);
  int32_t index = 0;
  for (mxml_node_t* node =
           mxmlFindElement(root, root, "Part", nullptr, nullptr, MXML_DESCEND);
       node; node = mxmlFindElement(node, root, "Part", nullptr, nullptr,
                                    MXML_NO_DESCEND)) {
    ReadInt32(node, "Index", &index);
    if (index < 0 || index >= kBrixMaxParts) continue;
    brix_checkpoint_part& p = cp->parts[index];
    p.index = index;
    ReadInt64(node, "Offset", &p.offset);
    ReadInt64(node, "Size", &p.size);
    ReadInt32(node, "Completed", &p.completed);
    brx_xml_element_text(node, "ETag", &p.etag);
    brx_str crc = {0, nullptr};
    if (brx_xml_element_text(node, "Crc64", &crc)) {
      p.crc64 = brx_parse_uint64(crc.data);
    }
    brx_str_clear(&crc);
  }
  mxmlDelete(root);
  return BRX_OK;
}
