// Checkpoint files as a crashed or hostile writer may leave them: a
// checkpoint the upload or download accepts never names a byte outside the
// local file or the object.
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "ua/api/log_impl/log_component/brix_c_sdk/brix_transfer_checkpoint.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_xml.h"

namespace {

// Every part the transfer would still send lies inside [0, size).
void CheckTodoInside(const brix_checkpoint* cp, int64_t size) {
  std::vector<int> todo(kBrixMaxParts);
  const int count = brix_checkpoint_todo_parts(cp, todo.data());
  for (int i = 0; i < count; ++i) {
    const brix_checkpoint_part& p = cp->parts[todo[i]];
    if (p.offset < 0 || p.size <= 0 || p.offset > size - p.size) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  brix_checkpoint* cp = brix_checkpoint_create();
  if (brix_checkpoint_from_xml(text.c_str(), cp) == 0) {
    if (brix_checkpoint_valid_for_upload(cp, cp->file_size,
                                         cp->file_last_modified)) {
      CheckTodoInside(cp, cp->file_size);
    }
    const char* modified = cp->object_last_modified.data;
    const char* etag = cp->object_etag.data;
    if (modified && etag &&
        brix_checkpoint_valid_for_download(cp, cp->object_size, modified, etag)) {
      CheckTodoInside(cp, cp->object_size);
    }
  }
  brix_checkpoint_free(cp);
  return 0;
}
