#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_CLEANUP_STACK_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_CLEANUP_STACK_H_

// What a transfer must release when it is done. Kinds 1 and 3 pass the
// registered object to the release function, kinds 2 and 4 the stack
// itself; other kinds are skipped.
using brx_release_fn = void (*)(void* object);

struct brx_cleanup_entry {
  void* object;
  brx_release_fn release;
  int kind;
};

struct brx_cleanup_stack {
  brx_cleanup_entry* entries;
  int count;
  int capacity;
};

// A stack with room for 5 entries, growing as needed.
brx_cleanup_stack* brx_cleanup_stack_create();
void brx_cleanup_stack_free(brx_cleanup_stack* stack);
// 0, or -1 when the stack cannot grow.
int brx_cleanup_stack_push(brx_cleanup_stack* stack, void* object,
                           brx_release_fn release, int kind);
// Calls every release function, newest first, and empties the stack.
void brx_cleanup_stack_run(brx_cleanup_stack* stack);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_CLEANUP_STACK_H_
