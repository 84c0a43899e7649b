#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_XML_TEXT_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_XML_TEXT_H_

#include <mxml.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

// The tree of a NUL-terminated XML text, every text node kept whole; null
// for a missing, empty or unparsable text. Free with mxmlDelete.
mxml_node_t* brx_xml_load(const char* text);
// Copies the text of the first `name` element below `node` (any depth)
// into `out`; 1 when found with a child, else 0 and `out` unchanged.
int brx_xml_element_text(mxml_node_t* node, const char* name, brx_str* out);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_XML_TEXT_H_
