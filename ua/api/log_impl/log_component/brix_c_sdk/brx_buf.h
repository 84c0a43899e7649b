#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_BUF_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_BUF_H_

#include <stddef.h>
#include <stdint.h>

// Memory buffer and node of a circular doubly linked buffer list. A list is
// a head node (links only) pointing to itself when empty; bodies are read
// and written in list order.
struct brx_list {
  brx_list* next;
  brx_list* prev;
};

struct brx_buf {
  brx_list node;
  uint8_t* pos;    // read position
  uint8_t* last;   // end of data
  uint8_t* start;  // start of storage
  uint8_t* end;    // end of storage
};

void brx_list_init(brx_list* head);
int brx_list_is_empty(const brx_list* head);
void brx_list_add_tail(brx_list* head, brx_buf* b);
void brx_list_unlink(brx_buf* b);

// A buffer for n bytes: n+1 zeroed bytes right behind the record.
brx_buf* brx_buf_create(size_t n);
brx_buf* brx_buf_create_copy(const void* bytes, size_t n);
// Frees separately grown storage and the record.
void brx_buf_free(brx_buf* b);
// Appends bytes, growing the storage when the room left is too small.
int brx_buf_append(brx_buf* b, const void* bytes, size_t n);
// Unread bytes over the whole list.
int64_t brx_buf_list_len(const brx_list* head);
// New NUL-terminated heap text (free()) of the list's unread bytes.
char* brx_buf_list_join(const brx_list* head);
// Unlinks and frees every buffer of the list.
void brx_buf_list_free(brx_list* head);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_BUF_H_
