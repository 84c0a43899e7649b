/*
 * Builds and reads the XML of multipart uploads and of the checkpoint that lets a transfer resume.
 * Writers build an mxml tree, save it to heap text and delete the tree; parsers load a tree, read
 * its elements into caller-owned strings, lists or a checkpoint record, and delete it before
 * returning. List entries are linked through their embedded node into circular lists whose head is
 * not an entry, so an empty list is a head that points to itself. The checkpoint writer and reader
 * must agree on element names and nesting.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"

#include <mxml.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_xml_text.h"


brix_complete_part* brix_complete_part_create() {
  return brx_entry_new<brix_complete_part>();
}

brix_list_part* brix_list_part_create() { return brx_entry_new<brix_list_part>(); }

brix_list_multipart_upload* brix_list_multipart_upload_create() {
  return brx_entry_new<brix_list_multipart_upload>();
}

void brix_list_multipart_upload_list_free(brx_list* head) {
  // Unlinks the first entry before freeing it, so the loop never reads freed memory. The back
  // links are left stale meanwhile, and only the head's is reset at the end, which leaves an empty
  // list ready for reuse.
  while (head->next != head) {
    brix_list_multipart_upload* p =
        brx_entry_of<brix_list_multipart_upload>(head->next);
    head->next = p->node.next;
    brx_str_clear(&p->key);
    brx_str_clear(&p->upload_id);
    brx_str_clear(&p->initiated);
    free(p);
  }
  head->prev = head;
}

void brix_entry_list_append(brx_list* head, brx_list* node) {
  // The old tail has to be read from head->prev before the last line overwrites it. In an empty
  // list head->prev is head itself, so the same four steps also set head->next.
  node->prev = head->prev;
  node->next = head;
  head->prev->next = node;
  head->prev = node;
}

bool brix_complete_part_append(brx_list* head, int number, const char* etag) {
  brix_complete_part* p = brix_complete_part_create();
  if (!p) return false;
  // The longest int, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  snprintf(text, sizeof(text), "%d", number);
  brx_str_set(&p->part_number, text);
  // A null etag is stored as empty text. The entry is linked only after both strings are set.
  brx_str_set(&p->etag, etag ? etag : "");
  brix_entry_list_append(head, &p->node);
  return true;
}

void brix_complete_part_list_free(brx_list* head) {
  while (head->next != head) {
    brix_complete_part* p = brx_entry_of<brix_complete_part>(head->next);
    // The successor is saved in the head first, because p->node disappears with the entry.
    head->next = p->node.next;
    brx_str_clear(&p->part_number);
    brx_str_clear(&p->etag);
    free(p);
  }
  head->prev = head;
}

void brix_list_part_list_free(brx_list* head) {
  while (head->next != head) {
    brix_list_part* p = brx_entry_of<brix_list_part>(head->next);
    head->next = p->node.next;
    // The strings hold their own memory, so they are cleared before the entry around them is
    // freed.
    brx_str_clear(&p->part_number);
    brx_str_clear(&p->size);
    brx_str_clear(&p->etag);
    brx_str_clear(&p->last_modified);
    free(p);
  }
  head->prev = head;
}

brix_checkpoint* brix_checkpoint_create() {
  // The record embeds all kBrixMaxParts part slots, which is a lot for a stack. Zeroing makes
  // every string start empty, so brix_checkpoint_free works on a record that was filled only in
  // part or not at all.
  return static_cast<brix_checkpoint*>(calloc(1, sizeof(brix_checkpoint)));
}

void brix_checkpoint_free(brix_checkpoint* cp) {
  if (!cp) return;
  brx_str* texts[] = {&cp->md5, &cp->file_path, &cp->file_md5,
                      &cp->object_name, &cp->object_last_modified,
                      &cp->object_etag, &cp->upload_id};
  for (brx_str* s : texts) brx_str_clear(s);
  // Walks all slots rather than the first part_num, because brix_checkpoint_from_xml may store an
  // etag at any index below kBrixMaxParts.
  for (brix_checkpoint_part& part : cp->parts) brx_str_clear(&part.etag);
  free(cp);
}

char* brix_build_complete_multipart_upload_body(const brx_list* parts) {
  mxml_node_t* doc = mxmlNewXML("1.0");
  mxml_node_t* root = mxmlNewElement(doc, "CompleteMultipartUpload");
  // Parts are written in list order and are not sorted here, so the caller's append order is the
  // order in the document.
  for (brx_list* n = parts->next; n != parts; n = n->next) {
    brix_complete_part* p = brx_entry_of<brix_complete_part>(n);
    mxml_node_t* part = mxmlNewElement(root, "Part");
    brx_xml_add_text(part, "PartNumber", p->part_number.data);
    brx_xml_add_text(part, "ETag", p->etag.data);
  }
  // The text is saved while the tree exists; deleting doc then frees root and the nodes below it
  // as well.
  char* text = brx_xml_save(doc);
  mxmlDelete(doc);
  return text;
}

int brix_xml_body_list(char* text, brx_list* body) {
  if (!text) return BRX_ERR_XML;
  brx_buf* b = brx_buf_create_copy(text, strlen(text));
  // The text is released before the allocation check, so the caller gives it up whether or not the
  // buffer could be made.
  free(text);
  if (!b) return BRX_ERR_NO_MEMORY;
  brx_list_add_tail(body, b);
  return BRX_OK;
}

int brix_build_complete_multipart_upload_body_list(const brx_list* parts,
                                                   brx_list* body) {
  // A failed save arrives as null text, which brix_xml_body_list reports as BRX_ERR_XML.
  return brix_xml_body_list(brix_build_complete_multipart_upload_body(parts), body);
}

int brix_parse_initiate_multipart_result(const brx_list* body,
                                         brx_str* upload_id) {
  mxml_node_t* root = brx_xml_load_body(body);
  if (!root) return BRX_ERR_XML;
  // The outcome of this lookup is not passed on: BRX_OK says that the body parsed, not that an
  // UploadId was present.
  brx_xml_element_text(root, "UploadId", upload_id);
  mxmlDelete(root);
  return BRX_OK;
}

int brix_parse_list_parts_result(const brx_list* body, brx_list* parts,
                                 brx_str* next_marker, int32_t* truncated) {
  mxml_node_t* root = brx_xml_load_body(body);
  if (!root) return BRX_ERR_XML;
  // The marker and the truncated flag describe the page as a whole, so they are read from the
  // root, outside the per-part callback.
  brx_xml_element_text(root, "NextPartNumberMarker", next_marker);
  *truncated = brx_xml_truncated(root);
  brx_xml_append_each<brix_list_part>(root, "Part", parts,
                                      [](mxml_node_t* node, brix_list_part* p) {
                                        // Values stay as text, numbers included; nothing here
                                        // checks that PartNumber or Size is numeric.
                                        brx_xml_element_text(node, "PartNumber", &p->part_number);
                                        brx_xml_element_text(node, "Size", &p->size);
                                        brx_xml_element_text(node, "ETag", &p->etag);
                                        brx_xml_element_text(node, "LastModified",
                                                             &p->last_modified);
                                      });
  mxmlDelete(root);
  return BRX_OK;
}

int brix_parse_list_multipart_upload_result(const brx_list* body,
                                            brx_list* uploads,
                                            brx_str* next_key_marker,
                                            brx_str* next_upload_id_marker,
                                            int32_t* truncated) {
  mxml_node_t* root = brx_xml_load_body(body);
  if (!root) return BRX_ERR_XML;
  brx_xml_element_text(root, "NextKeyMarker", next_key_marker);
  brx_xml_element_text(root, "NextUploadIdMarker", next_upload_id_marker);
  *truncated = brx_xml_truncated(root);
  // Runs the callback on an entry for each "Upload" element, before the tree that the nodes belong
  // to is deleted.
  brx_xml_append_each<brix_list_multipart_upload>(
      root, "Upload", uploads, [](mxml_node_t* node, brix_list_multipart_upload* u) {
        brx_xml_element_text(node, "Key", &u->key);
        brx_xml_element_text(node, "UploadId", &u->upload_id);
        brx_xml_element_text(node, "Initiated", &u->initiated);
      });
  mxmlDelete(root);
  return BRX_OK;
}

char* brix_checkpoint_to_xml(const brix_checkpoint* cp) {
  // The count is checked before anything is allocated, since it bounds the loop over the fixed
  // parts array below.
  if (!cp || cp->part_num < 0 || cp->part_num > kBrixMaxParts) return nullptr;
  mxml_node_t* doc = mxmlNewXML("1.0");
  mxml_node_t* root = mxmlNewElement(doc, "Checkpoint");
  brx_xml_add_text(root, "MD5", cp->md5.data);
  brx_xml_add_int64(root, "Type", cp->cp_type);
  // "Size", "LastModified" and "MD5" recur under different parents, so the nesting is what tells
  // the file's values from the object's.
  mxml_node_t* local = mxmlNewElement(root, "LocalFile");
  brx_xml_add_text(local, "Path", cp->file_path.data);
  brx_xml_add_int64(local, "Size", cp->file_size);
  brx_xml_add_int64(local, "LastModified", cp->file_last_modified);
  brx_xml_add_text(local, "MD5", cp->file_md5.data);
  mxml_node_t* object = mxmlNewElement(root, "Object");
  brx_xml_add_text(object, "Key", cp->object_name.data);
  brx_xml_add_int64(object, "Size", cp->object_size);
  brx_xml_add_text(object, "LastModified", cp->object_last_modified.data);
  brx_xml_add_text(object, "ETag", cp->object_etag.data);
  brx_xml_add_text(root, "UploadId", cp->upload_id.data);
  mxml_node_t* cp_parts = mxmlNewElement(root, "CPParts");
  brx_xml_add_int64(cp_parts, "Number", cp->part_num);
  brx_xml_add_int64(cp_parts, "Size", cp->part_size);
  mxml_node_t* parts = mxmlNewElement(cp_parts, "Parts");
  for (int i = 0; i < cp->part_num; ++i) {
    const brix_checkpoint_part& p = cp->parts[i];
    mxml_node_t* part = mxmlNewElement(parts, "Part");
    brx_xml_add_int64(part, "Index", p.index);
    brx_xml_add_int64(part, "Offset", p.offset);
    brx_xml_add_int64(part, "Size", p.size);
    brx_xml_add_int64(part, "Completed", p.completed);
    brx_xml_add_text(part, "ETag", p.etag.data);
    // Written as unsigned, because a CRC-64 can exceed INT64_MAX.
    brx_xml_add_uint64(part, "Crc64", p.crc64);
  }
  char* text = brx_xml_save(doc);
  mxmlDelete(doc);
  return text;
}

int brix_checkpoint_from_xml(const char* text, brix_checkpoint* cp) {
  mxml_node_t* root = brx_xml_load(text);
  // Either one may be missing, so a tree that did load is deleted here before failing.
  if (!root || !cp) {
    if (root) mxmlDelete(root);
    return BRX_ERR_XML;
  }
  // The record holds 10,000 parts: a larger count would run past them.
  int32_t part_num = cp->part_num;
  mxml_node_t* cp_parts = brx_xml_child(root, "CPParts");
  // The count goes into a local and is checked before any field of cp is written, so a refused
  // text leaves the record as it was. Without a CPParts element the record keeps its present
  // count.
  if (cp_parts && brx_xml_element_int32(cp_parts, "Number", &part_num) &&
      (part_num < 0 || part_num > kBrixMaxParts)) {
    mxmlDelete(root);
    return BRX_ERR_XML;
  }
  // mxmlFindElement looks below its start node and not at the node itself, so when root already is
  // the Checkpoint element nothing is found and root serves as the head.
  mxml_node_t* head = mxmlFindElement(root, root, "Checkpoint", nullptr,
                                      nullptr, MXML_DESCEND);
  if (!head) head = root;
  brx_xml_element_text(head, "MD5", &cp->md5);
  brx_xml_element_int32(head, "Type", &cp->cp_type);
  if (mxml_node_t* local = brx_xml_child(head, "LocalFile")) {
    brx_xml_element_text(local, "Path", &cp->file_path);
    brx_xml_element_int64(local, "Size", &cp->file_size);
    brx_xml_element_int64(local, "LastModified", &cp->file_last_modified);
    brx_xml_element_text(local, "MD5", &cp->file_md5);
  }
  if (mxml_node_t* object = brx_xml_child(head, "Object")) {
    brx_xml_element_text(object, "Key", &cp->object_name);
    brx_xml_element_int64(object, "Size", &cp->object_size);
    brx_xml_element_text(object, "LastModified", &cp->object_last_modified);
    brx_xml_element_text(object, "ETag", &cp->object_etag);
  }
  brx_xml_element_text(head, "UploadId", &cp->upload_id);
  cp->part_num = part_num;
  if (cp_parts) brx_xml_element_int64(cp_parts, "Size", &cp->part_size);
  int32_t index = 0;
  // The first search descends from the root to reach the first Part. Later ones use
  // MXML_NO_DESCEND to step on without entering a part's own children.
  for (mxml_node_t* node =
           mxmlFindElement(root, root, "Part", nullptr, nullptr, MXML_DESCEND);
       node; node = mxmlFindElement(node, root, "Part", nullptr, nullptr,
                                    MXML_NO_DESCEND)) {
    brx_xml_element_int32(node, "Index", &index);
    // An index outside the array skips that part alone; the rest of the checkpoint still loads.
    if (index < 0 || index >= kBrixMaxParts) continue;
    // The slot is chosen by the Index element and not by document order, so parts may come in any
    // order and a repeated index writes to the same slot again.
    brix_checkpoint_part& p = cp->parts[index];
    p.index = index;
    brx_xml_element_int64(node, "Offset", &p.offset);
    brx_xml_element_int64(node, "Size", &p.size);
    brx_xml_element_int32(node, "Completed", &p.completed);
    brx_xml_element_text(node, "ETag", &p.etag);
    // Read as text and parsed unsigned to keep the full 64-bit range that the writer emits. The
    // temporary starts empty and is cleared on every pass, so clearing is right even when Crc64 is
    // absent, in which case the slot keeps its old value.
    brx_str crc = {0, nullptr};
    if (brx_xml_element_text(node, "Crc64", &crc)) {
      p.crc64 = brx_parse_uint64(crc.data);
    }
    brx_str_clear(&crc);
  }
  mxmlDelete(root);
  return BRX_OK;
}
