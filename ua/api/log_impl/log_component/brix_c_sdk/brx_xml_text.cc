#include "ua/api/log_impl/log_component/brix_c_sdk/brx_xml_text.h"

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_log.h"

namespace {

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
