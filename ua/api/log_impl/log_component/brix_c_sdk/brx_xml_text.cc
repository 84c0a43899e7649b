#include "ua/api/log_impl/log_component/brix_c_sdk/brx_xml_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

constexpr int kSaveBufferBytes = 8192;
constexpr int kTextBytes = 1024;

// Mini-XML's complaints about a server's body go to the client's log, not
// to standard error.
void OnXmlError(const char* message) {
  BRX_LOG(BRX_LOG_DEBUG, "mxml: %s", message);
}

}  // namespace

mxml_node_t* brx_xml_load(const char* text) {
  if (!text) return nullptr;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text != '<') return nullptr;  // plain text is no XML body
  mxmlSetErrorCallback(OnXmlError);
  // Loaded below a node of our own: Mini-XML leaves the nodes it made before
  // a parse error attached to the given top, so deleting it frees them all.
  mxml_node_t* top = mxmlNewElement(MXML_NO_PARENT, "brx-document");
  if (!top) return nullptr;
  if (!mxmlLoadString(top, text, MXML_OPAQUE_CALLBACK) ||
      !mxmlFindElement(top, top, nullptr, nullptr, nullptr, MXML_DESCEND)) {
    mxmlDelete(top);
    return nullptr;
  }
  return top;
}

int brx_xml_element_text(mxml_node_t* node, const char* name, brx_str* out) {
  mxml_node_t* element =
      mxmlFindElement(node, node, name, nullptr, nullptr, MXML_DESCEND);
  if (!element) return 0;
  mxml_node_t* child = mxmlGetFirstChild(element);
  if (!child) return 0;
  const char* text = mxmlGetOpaque(child);
  brx_str_set(out, text ? text : "");
  return 1;
}

bool brx_xml_element_int64(mxml_node_t* node, const char* name, int64_t* out) {
  brx_str text = {0, nullptr};
  bool found = brx_xml_element_text(node, name, &text);
  if (found) *out = brx_parse_int64(text.data);
  brx_str_clear(&text);
  return found;
}

bool brx_xml_element_int32(mxml_node_t* node, const char* name, int32_t* out) {
  brx_str text = {0, nullptr};
  bool found = brx_xml_element_text(node, name, &text);
  if (found) *out = static_cast<int32_t>(strtol(text.data, nullptr, 10));
  brx_str_clear(&text);
  return found;
}

mxml_node_t* brx_xml_child(mxml_node_t* node, const char* name) {
  return mxmlFindElement(node, node, name, nullptr, nullptr, MXML_DESCEND);
}

int32_t brx_xml_truncated(mxml_node_t* root) {
  brx_str flag = {0, nullptr};
  int32_t truncated = brx_xml_element_text(root, "IsTruncated", &flag)
                          ? brx_strcasecmp(flag.data, "false") != 0
                          : 0;
  brx_str_clear(&flag);
  return truncated;
}

mxml_node_t* brx_xml_load_body(const brx_list* body) {
  if (!body || brx_buf_list_len(body) == 0) return nullptr;
  char* text = brx_buf_list_join(body);
  mxml_node_t* root = brx_xml_load(text);
  free(text);
  return root;
}

void brx_xml_add_text(mxml_node_t* parent, const char* name, const char* text) {
  char value[kTextBytes];
  snprintf(value, sizeof(value), "%.*s", kTextBytes - 1, text ? text : "");
  mxmlNewOpaque(mxmlNewElement(parent, name), value);
}

void brx_xml_add_int64(mxml_node_t* parent, const char* name, long long value) {
  char text[32];
  snprintf(text, sizeof(text), "%lld", value);
  brx_xml_add_text(parent, name, text);
}

void brx_xml_add_uint64(mxml_node_t* parent, const char* name, unsigned long long value) {
  char text[32];
  snprintf(text, sizeof(text), "%llu", value);
  brx_xml_add_text(parent, name, text);
}

char* brx_xml_save(mxml_node_t* doc) {
  char buffer[kSaveBufferBytes];
  int bytes = mxmlSaveString(doc, buffer, sizeof(buffer), MXML_NO_CALLBACK);
  if (bytes <= 0) return nullptr;
  if (bytes <= kSaveBufferBytes - 2) return strdup(buffer);
  char* heap = static_cast<char*>(malloc(bytes + 1));
  if (!heap) return nullptr;
  mxmlSaveString(doc, heap, bytes + 1, MXML_NO_CALLBACK);
  return heap;
}
