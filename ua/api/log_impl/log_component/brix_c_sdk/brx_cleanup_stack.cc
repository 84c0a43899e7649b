/*
 * Collects release callbacks and runs them in reverse order of registration. Push doubles the
 * entry array when it is full, and run removes each entry before calling it, so a second run finds
 * nothing left. Freeing the stack drops pending entries without calling them, so run has to come
 * first.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_cleanup_stack.h"

#include <stdlib.h>

namespace {
constexpr int kInitialEntries = 5;
}  // namespace

brx_cleanup_stack* brx_cleanup_stack_create() {
  brx_cleanup_stack* stack =
      static_cast<brx_cleanup_stack*>(calloc(1, sizeof(brx_cleanup_stack)));
  if (!stack) return nullptr;
  stack->entries = static_cast<brx_cleanup_entry*>(
      calloc(kInitialEntries, sizeof(brx_cleanup_entry)));
  if (!stack->entries) {
    free(stack);
    return nullptr;
  }
  stack->capacity = kInitialEntries;
  return stack;
}

void brx_cleanup_stack_free(brx_cleanup_stack* stack) {
  if (!stack) return;
  free(stack->entries);
  free(stack);
}

int brx_cleanup_stack_push(brx_cleanup_stack* stack, void* object,
                           brx_release_fn release, int kind) {
  if (!stack || !release) return -1;
  if (stack->count == stack->capacity) {
    int grown = stack->capacity * 2;
    void* entries = realloc(stack->entries, grown * sizeof(brx_cleanup_entry));
    if (!entries) return -1;
    stack->entries = static_cast<brx_cleanup_entry*>(entries);
    stack->capacity = grown;
  }
  stack->entries[stack->count++] = {object, release, kind};
  return 0;
}

void brx_cleanup_stack_run(brx_cleanup_stack* stack) {
  if (!stack) return;
  while (stack->count > 0) {
    // Copied out because a callback may push onto this stack and move the entries; what it pushes
    // runs next.
    const brx_cleanup_entry e = stack->entries[--stack->count];
    if (e.kind == 1 || e.kind == 3) {
      e.release(e.object);
    } else if (e.kind == 2 || e.kind == 4) {
      // The callback must not free the stack, since the loop reads count again.
      e.release(stack);
    }
  }
}
