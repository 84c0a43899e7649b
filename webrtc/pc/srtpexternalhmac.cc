/*
 * Supplies libsrtp with an authentication type that writes fixed bytes where a hash would go.
 * libsrtp reaches the functions through the kExternalHmac table: alloc makes one block, init
 * stores the key in it, and compute copies the placeholder without reading the key or the message.
 * RegisterExternalHmacModule hands the table to libsrtp, and ExternalHmacModule exposes the same
 * table for direct calls.
 */
#include "webrtc/pc/srtpexternalhmac.h"

#include <openssl/crypto.h>
#include <srtp2/srtp.h>

#include <cstring>
#include <new>

#include "webrtc/rtc_base/logging.h"

namespace cricket {

// The extern declaration in the header gives this array external linkage; a const at namespace
// scope would otherwise be private to this file.
const uint8_t kExternalHmacPlaceholder[kExternalHmacPlaceholderLength] = {
    0xba, 0xdd, 0xf0, 0x0d, 0xfe, 0xed, 0xfa, 0xce, 0x0b, 0x5e};

namespace {

constexpr int kExternalHmacMaxKeyLength = 20;

// The authentication record and its context in one block.
struct ExternalHmacContext {
  uint8_t key[kExternalHmacMaxKeyLength];
  int key_length;
};
struct ExternalHmacBlock {
  // This must stay the first member: libsrtp holds only the address of `auth`, and
  // ExternalHmacDealloc casts that address back to the whole block.
  srtp_auth_t auth;
  ExternalHmacContext context;
};

// RFC 2202, test case 1's inputs.
const uint8_t kExternalHmacTestKey[kExternalHmacMaxKeyLength] = {
    0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
    0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b};
const uint8_t kExternalHmacTestData[8] = {'H', 'i', ' ', 'T', 'h', 'e', 'r', 'e'};
// The closing null ends libsrtp's chain of test cases, so this is the only one it runs.
const srtp_auth_test_case_t kExternalHmacTestCase = {sizeof(kExternalHmacTestKey),
                                                     kExternalHmacTestKey,
                                                     sizeof(kExternalHmacTestData),
                                                     kExternalHmacTestData,
                                                     kExternalHmacPlaceholderLength,
                                                     kExternalHmacPlaceholder,
                                                     nullptr};

// Declared early because the table and this function refer to each other: kExternalHmac lists it,
// and it stores the table's address in each record.
srtp_err_status_t ExternalHmacAlloc(srtp_auth_t** auth, int key_length, int out_length);

srtp_err_status_t ExternalHmacDealloc(srtp_auth_t* auth) {
  ExternalHmacBlock* block = reinterpret_cast<ExternalHmacBlock*>(auth);
  // Wipes the stored key before the memory is released; a plain memset just before delete could be
  // optimised away.
  OPENSSL_cleanse(block, sizeof(ExternalHmacBlock));
  delete block;
  return srtp_err_status_ok;
}

srtp_err_status_t ExternalHmacInit(void* state, const uint8_t* key, int key_length) {
  // Checked before the copy, since a 21-byte key would run past the array in the context.
  if (key_length < 0 || key_length > kExternalHmacMaxKeyLength)
    return srtp_err_status_bad_param;
  ExternalHmacContext* context = static_cast<ExternalHmacContext*>(state);
  memcpy(context->key, key, static_cast<size_t>(key_length));
  context->key_length = key_length;
  return srtp_err_status_ok;
}

srtp_err_status_t ExternalHmacStart(void*) {
  return srtp_err_status_ok;
}

srtp_err_status_t ExternalHmacUpdate(void*, const uint8_t*, int) {
  return srtp_err_status_ok;
}

// No hashing: the placeholder's first `tag_length` bytes, of which there
// are ten.
srtp_err_status_t ExternalHmacCompute(void*, const uint8_t*, int, int tag_length, uint8_t* tag) {
  // A length of 4 yields ba dd f0 0d; 11 would read past the placeholder and is refused.
  if (tag_length < 0 || tag_length > kExternalHmacPlaceholderLength)
    return srtp_err_status_bad_param;
  memcpy(tag, kExternalHmacPlaceholder, static_cast<size_t>(tag_length));
  return srtp_err_status_ok;
}

const srtp_auth_type_t kExternalHmac = {ExternalHmacAlloc,
                                        ExternalHmacDealloc,
                                        ExternalHmacInit,
                                        ExternalHmacCompute,
                                        ExternalHmacUpdate,
                                        ExternalHmacStart,
                                        "external hmac sha-1 authentication",
                                        &kExternalHmacTestCase,
                                        kExternalHmacAuthType};

srtp_err_status_t ExternalHmacAlloc(srtp_auth_t** auth, int key_length, int out_length) {
  if (key_length > kExternalHmacMaxKeyLength || out_length > kExternalHmacMaxKeyLength)
    return srtp_err_status_bad_param;
  // An allocation failure becomes a status code here, so no exception passes through libsrtp's C
  // code. `*auth` is written only on success, and a refused call leaves the caller's pointer as it
  // was.
  ExternalHmacBlock* block = new (std::nothrow) ExternalHmacBlock();
  if (block == nullptr)
    return srtp_err_status_alloc_fail;
  block->auth.type = &kExternalHmac;
  // Points into the same block, so a record must not be copied or moved elsewhere, and one delete
  // frees both parts.
  block->auth.state = &block->context;
  block->auth.out_len = out_length;
  block->auth.key_len = key_length;
  block->auth.prefix_len = 0;
  *auth = &block->auth;
  return srtp_err_status_ok;
}

}  // namespace

const srtp_auth_type_t* ExternalHmacModule() {
  return &kExternalHmac;
}

srtp_err_status_t RegisterExternalHmacModule() {
  const srtp_err_status_t err = srtp_replace_auth_type(&kExternalHmac, kExternalHmacAuthType);
  if (err != srtp_err_status_ok) {
    RTC_LOG(LS_ERROR) << "Error in replacing default auth module, error: " << err;
    // The caller gets one general code; libsrtp's own reason appears only in the log line.
    return srtp_err_status_fail;
  }
  return srtp_err_status_ok;
}

}  // namespace cricket
