#include "ua/api/log_impl/log_component/brix_c_sdk/brx_xml_text.h"

mxml_node_t* brx_xml_load(const char* text) {
  if (!text || !*text) return nullptr;
  return mxmlLoadString(nullptr, text, MXML_OPAQUE_CALLBACK);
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
