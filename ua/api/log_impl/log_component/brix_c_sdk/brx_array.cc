/*
 * Stores fixed-size elements in one heap block that push doubles when full and pop never shrinks,
 * so element pointers go stale once a later push moves the block.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_array.h"

#include <stdlib.h>
#include <string.h>

brx_array* brx_array_create(int count, int size) {
  if (count < 1) count = 1;
  if (size < 1) return nullptr;
  brx_array* a = static_cast<brx_array*>(calloc(1, sizeof(brx_array)));
  if (!a) return nullptr;
  a->elts = calloc(count, size);
  if (!a->elts) {
    free(a);
    return nullptr;
  }
  a->size = size;
  a->nalloc = count;
  return a;
}

void brx_array_free(brx_array* a) {
  if (!a) return;
  free(a->elts);
  free(a);
}

void* brx_array_push(brx_array* a) {
  if (!a) return nullptr;
  if (a->nelts == a->nalloc) {
    void* grown = realloc(a->elts, static_cast<size_t>(a->nalloc) * 2 * a->size);
    // On failure elts still points at the old block, so the array keeps its contents.
    if (!grown) return nullptr;
    a->elts = grown;
    a->nalloc *= 2;
  }
  char* elt = static_cast<char*>(a->elts) + static_cast<size_t>(a->nelts) * a->size;
  // realloc leaves added room unset and a popped slot keeps its old bytes, so the slot is cleared
  // here.
  memset(elt, 0, a->size);
  ++a->nelts;
  return elt;
}

void* brx_array_pop(brx_array* a) {
  if (!a || a->nelts == 0) return nullptr;
  --a->nelts;
  return static_cast<char*>(a->elts) + static_cast<size_t>(a->nelts) * a->size;
}
