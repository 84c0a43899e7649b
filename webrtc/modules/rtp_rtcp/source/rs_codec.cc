/*
 * Computes Reed-Solomon parity and rebuilds lost buffers with 16-bit symbols, multiplying through
 * the log and exp tables that Field() holds. Encode sums the media buffers, each scaled by an
 * entry of a generator row. Decode takes k surviving buffers, inverts the matrix of their rows and
 * sums the survivors with the inverse's entries. Lengths are coded with the same coefficients as
 * the bytes, so Decode recovers them first, sizes the outputs, and only then steps over the parity
 * length symbols to rebuild the bytes.
 */
#include "webrtc/modules/rtp_rtcp/source/rs_codec.h"

namespace webrtc {

namespace {

constexpr uint32_t kPolynomial = 0x1100B;  // x^16 + x^12 + x^3 + x + 1
constexpr int kGroupOrder = 65535;         // non-zero elements

// The field's tables, built by the first caller of Field(); read without
// locks afterwards.
struct FieldTables {
  FieldTables();

  // 2^e twice in a row, so that exp[log a + log b] needs no reduction
  // modulo 65535.
  uint16_t exp[2 * kGroupOrder];
  uint16_t log[65536];
  uint16_t inv[65536];
};

// Steps through the powers of 2, which reach each non-zero element once before returning to 1.
// Zero has no logarithm, so users of log must deal with a zero operand first.
FieldTables::FieldTables() {
  uint32_t x = 1;
  for (int e = 0; e < kGroupOrder; ++e) {
    exp[e] = static_cast<uint16_t>(x);
    exp[kGroupOrder + e] = static_cast<uint16_t>(x);
    log[x] = static_cast<uint16_t>(e);
    // Doubling 0x8000 gives 0x10000, which the polynomial brings back to 0x100B.
    x <<= 1;
    if (x & 0x10000)
      x ^= kPolynomial;
  }
  inv[0] = 0;
  inv[1] = 1;
  // The inverse of 2^e is 2^(65535 - e): for v = 2, e is 1 and exp[65534] is 0x8805.
  for (uint32_t v = 2; v < 65536; ++v)
    inv[v] = exp[kGroupOrder - log[v]];
}

const FieldTables& Field() {
  static const FieldTables tables;
  return tables;
}

// The word at `pos` of a run of `length` bytes; a word covering the last
// byte of an odd run reads its missing second byte as 0.
inline uint16_t WordAt(const uint8_t* run, int length, int pos) {
  const uint8_t low = pos + 1 < length ? run[pos + 1] : 0;
  return static_cast<uint16_t>((run[pos] << 8) | low);
}

// run[pos..] ^= coefficient x (each word of `source` below `source_length`),
// for the positions below `length`; log_coefficient is log of a non-zero
// coefficient.
void AddScaled(uint8_t* run, int length, const uint8_t* source, int source_length,
               int log_coefficient) {
  const FieldTables& field = Field();
  // Words past the end of the source count as zero and would add nothing, so the shorter length
  // bounds the loop.
  const int end = source_length < length ? source_length : length;
  for (int pos = 0; pos < end; pos += 2) {
    const uint16_t word = WordAt(source, source_length, pos);
    if (word == 0)
      continue;
    // Both logs are at most 65534, so the index stays at or below 131068, inside the doubled
    // table.
    const uint16_t product = field.exp[field.log[word] + log_coefficient];
    run[pos] ^= static_cast<uint8_t>(product >> 8);
    // With an odd length the last product has no room for its low byte: length 3 writes bytes 0, 1
    // and 2.
    if (pos + 1 < length)
      run[pos + 1] ^= static_cast<uint8_t>(product);
  }
}

uint16_t Mul(uint16_t a, uint16_t b) {
  if (a == 0 || b == 0)
    return 0;
  const FieldTables& field = Field();
  return field.exp[field.log[a] + field.log[b]];
}

// Inverts the k x k matrix `a` (destroyed) into `inverse` by Gauss-Jordan
// elimination; false when it is singular.
bool Invert(uint16_t a[RsCodec::kMaxMediaBuffers][RsCodec::kMaxMediaBuffers], int k,
            uint16_t inverse[RsCodec::kMaxMediaBuffers][RsCodec::kMaxMediaBuffers]) {
  // The identity goes through the same row operations as `a`, and is the inverse once `a` has
  // become the identity.
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c)
      inverse[r][c] = r == c ? 1 : 0;
  for (int col = 0; col < k; ++col) {
    int pivot = col;
    // Field arithmetic is exact, so the first non-zero entry serves as pivot; there is no need to
    // look for the largest.
    while (pivot < k && a[pivot][col] == 0)
      ++pivot;
    if (pivot == k)
      return false;
    if (pivot != col) {
      for (int c = 0; c < k; ++c) {
        std::swap(a[pivot][c], a[col][c]);
        std::swap(inverse[pivot][c], inverse[col][c]);
      }
    }
    const uint16_t scale = Field().inv[a[col][col]];
    for (int c = 0; c < k; ++c) {
      a[col][c] = Mul(a[col][c], scale);
      inverse[col][c] = Mul(inverse[col][c], scale);
    }
    for (int r = 0; r < k; ++r) {
      // Kept in a copy because the loop below turns a[r][col] into 0 while the factor is still
      // needed. Subtraction is XOR here.
      const uint16_t factor = a[r][col];
      if (r == col || factor == 0)
        continue;
      for (int c = 0; c < k; ++c) {
        a[r][c] ^= Mul(factor, a[col][c]);
        inverse[r][c] ^= Mul(factor, inverse[col][c]);
      }
    }
  }
  return true;
}

}  // namespace

uint16_t RsCodec::Multiply(uint16_t a, uint16_t b) {
  return Mul(a, b);
}

uint16_t RsCodec::Divide(uint16_t a, uint16_t b) {
  // inv[0] is 0, which is what makes a division by 0 come out as 0.
  return Mul(a, Field().inv[b]);
}

uint16_t RsCodec::Inverse(uint16_t a) {
  return Field().inv[a];
}

uint16_t RsCodec::Power(uint16_t a, int n) {
  if (a == 0)
    return 0;
  uint16_t result = 1;
  for (int i = 0; i < n; ++i)
    result = Mul(result, a);
  return result;
}

void RsCodec::BuildGenerator(uint16_t* matrix, int rows, int columns) {
  const FieldTables& field = Field();
  for (int i = 0; i < rows; ++i) {
    // Row 0 uses 2^0 = 1 and is all ones, so parity 0 is a plain XOR; row 1 runs 1, 2, 4, 8.
    const uint16_t alpha_i = field.exp[i % kGroupOrder];
    uint16_t* row = matrix + i * kMatrixStride;
    row[0] = 1;
    for (int j = 1; j < columns; ++j)
      row[j] = Mul(row[j - 1], alpha_i);
  }
}

int RsCodec::Encode(const uint16_t* matrix, RsSymbolBuffer* const* media, int k,
                    RsSymbolBuffer* const* parity, int m) {
  if (k < 1 || k > kMaxMediaBuffers || m < 1 || m > kMaxParityBuffers)
    return -1;
  const FieldTables& field = Field();
  int longest = 0;
  for (int j = 0; j < k; ++j)
    longest = media[j]->length() > longest ? media[j]->length() : longest;
  // Rounds up to whole symbols: 7 becomes 8 and 12 stays 12.
  const int padded = (longest + 1) & ~1;

  for (int i = 0; i < m; ++i) {
    const uint16_t* row = matrix + i * kMatrixStride;
    // Media lengths 7 and 12 under row 1 (1, 2) give 7 ^ 24 = 31.
    uint16_t length_symbol = 0;
    for (int j = 0; j < k; ++j)
      length_symbol ^= Mul(static_cast<uint16_t>(media[j]->length()), row[j]);
    RsSymbolBuffer* out = parity[i];
    out->AppendWord(length_symbol);
    // The view moves past the length symbol and is cleared, because AddScaled XORs into whatever
    // is there; afterwards it is widened again to take the symbol back in.
    out->SetRange(out->offset() + 2, padded);
    out->Clear();
    for (int j = 0; j < k; ++j) {
      if (row[j] != 0)
        AddScaled(out->begin(), padded, media[j]->begin(), media[j]->length(), field.log[row[j]]);
    }
    out->SetRange(out->offset() - 2, padded + 2);
  }
  return 0;
}

int RsCodec::Decode(const uint16_t* /*matrix*/, RsSymbolBuffer* const* slots, int n, int m,
                    RsSymbolBuffer* const* outputs) {
  const int k = n - m;
  if (m < 0 || m > kMaxParityBuffers || k < 1 || k > kMaxMediaBuffers || n > kMaxBuffers)
    return -1;
  const FieldTables& field = Field();

  // The first k present slots, in slot order, determine the missing ones.
  int used[kMaxMediaBuffers];
  // Media slots come first, so surviving media are used before parity, and each adds a simple unit
  // row to the matrix.
  int rows = 0;
  for (int s = 0; s < n && rows < k; ++s) {
    if (slots[s])
      used[rows++] = s;
  }
  if (rows < k)
    return -1;

  uint16_t matrix[kMaxMediaBuffers][kMaxMediaBuffers];
  uint16_t inverse[kMaxMediaBuffers][kMaxMediaBuffers];
  for (int r = 0; r < k; ++r) {
    const int s = used[r];
    for (int c = 0; c < k; ++c) {
      if (s < k)
        matrix[r][c] = s == c ? 1 : 0;
      else
        matrix[r][c] = field.exp[((s - k) * c) % kGroupOrder];  // (2^i)^c
    }
  }
  if (!Invert(matrix, k, inverse))
    return -1;

  int out = 0;
  int output_of[kMaxMediaBuffers];
  for (int t = 0; t < k; ++t) {
    output_of[t] = -1;
    if (slots[t])
      continue;
    uint16_t length = 0;
    for (int r = 0; r < k; ++r) {
      const RsSymbolBuffer* b = slots[used[r]];
      // A media buffer's length is its own; a parity buffer brings the coded one in its first
      // word.
      const uint16_t value = used[r] < k ? static_cast<uint16_t>(b->length())
                                         : (b->length() >= 2 ? b->GetWord(0) : 0);
      length ^= Mul(value, inverse[t][r]);
    }
    RsSymbolBuffer* o = outputs[out];
    if (o->SetRange(o->offset(), length) != 0 || o->Clear() != 0)
      return -1;
    output_of[t] = out++;
  }

  // Must come after the lengths are read from word 0 and before the bytes are combined, so that
  // position 0 means the first data symbol in media and parity alike.
  for (int s = k; s < n; ++s) {
    RsSymbolBuffer* b = slots[s];
    if (b && (b->length() < 2 || b->SetRange(b->offset() + 2, b->length() - 2) != 0))
      return -1;
  }

  for (int t = 0; t < k; ++t) {
    if (output_of[t] < 0)
      continue;
    RsSymbolBuffer* o = outputs[output_of[t]];
    for (int r = 0; r < k; ++r) {
      const uint16_t coefficient = inverse[t][r];
      if (coefficient == 0)
        continue;
      const RsSymbolBuffer* b = slots[used[r]];
      AddScaled(o->begin(), o->length(), b->begin(), b->length(), field.log[coefficient]);
    }
  }
  return 0;
}

}  // namespace webrtc
