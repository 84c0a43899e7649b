#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_XML_TEXT_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_XML_TEXT_H_

#include <mxml.h>
#include <stdint.h>
#include <stdlib.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

// The tree of a NUL-terminated XML text, every text node kept whole; null
// for a missing, empty or unparsable text. Free with mxmlDelete.
mxml_node_t* brx_xml_load(const char* text);
// Copies the text of the first `name` element below `node` (any depth)
// into `out`; 1 when found with a child, else 0 and `out` unchanged.
int brx_xml_element_text(mxml_node_t* node, const char* name, brx_str* out);
// The same for numbers (strtol base 10, or the 64-bit parse); true when
// found, else `out` unchanged.
bool brx_xml_element_int32(mxml_node_t* node, const char* name, int32_t* out);
bool brx_xml_element_int64(mxml_node_t* node, const char* name, int64_t* out);
// The first `name` element below `node` (any depth), or null.
mxml_node_t* brx_xml_child(mxml_node_t* node, const char* name);
// "IsTruncated": set unless "false" (any case); 0 when missing.
int32_t brx_xml_truncated(mxml_node_t* root);
// The tree of a body list; null for an empty or unparsable body.
mxml_node_t* brx_xml_load_body(const brx_list* body);

// A child element with the value as its text (texts cut to 1023 bytes).
void brx_xml_add_text(mxml_node_t* parent, const char* name, const char* text);
void brx_xml_add_int64(mxml_node_t* parent, const char* name, long long value);
void brx_xml_add_uint64(mxml_node_t* parent, const char* name, unsigned long long value);
// The saved text of a document (new heap text, free with free()), on the
// heap past the 8,192-byte stack buffer; null when nothing was saved.
char* brx_xml_save(mxml_node_t* doc);

// The entry that holds a list node as its first member.
template <typename Entry>
Entry* brx_entry_of(brx_list* node) {
  return reinterpret_cast<Entry*>(node);
}

// A zeroed entry whose node links to itself; null without memory.
template <typename Entry>
Entry* brx_entry_new() {
  Entry* e = static_cast<Entry*>(calloc(1, sizeof(Entry)));
  if (e) e->node.next = e->node.prev = &e->node;
  return e;
}

// Appends one new entry per `name` element below `top` in document order,
// each filled by `fill`(element, entry); stops without memory.
template <typename Entry, typename Fill>
void brx_xml_append_each(mxml_node_t* top, const char* name, brx_list* list, Fill fill) {
  for (mxml_node_t* node = mxmlFindElement(top, top, name, nullptr, nullptr, MXML_DESCEND); node;
       node = mxmlFindElement(node, top, name, nullptr, nullptr, MXML_NO_DESCEND)) {
    Entry* e = brx_entry_new<Entry>();
    if (!e) return;
    fill(node, e);
    e->node.prev = list->prev;
    e->node.next = list;
    list->prev->next = &e->node;
    list->prev = &e->node;
  }
}

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_XML_TEXT_H_
