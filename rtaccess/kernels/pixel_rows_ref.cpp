// The reference tier: the C rows and the byte operators, one pixel or one byte per step,
// written to be obviously right. The SIMD rows are tested against these and use them for
// the few pixels or bytes at the end of a row that do not fill a vector.
#include "rtaccess/kernels/pixel_rows_tiers.h"

namespace {

int OpCopy(int a, int) { return a; }
int OpInvert(int a, int) { return 255 - a; }
int OpAnd(int a, int b) { return a & b; }
int OpOr(int a, int b) { return a | b; }
int OpXor(int a, int b) { return a ^ b; }
int OpAdd(int a, int b) { return a + b; }
int OpAddSaturate(int a, int b) { return a + b >= 256 ? 255 : a + b; }
int OpSubtract(int a, int b) { return a - b; }
int OpSubtractReverse(int a, int b) { return b - a; }
int OpMin(int a, int b) { return a < b ? a : b; }
int OpMax(int a, int b) { return a > b ? a : b; }
// a * b / 255 rounded so that 255 is the identity and 0 absorbs: (a * b + 255) >> 8.
int OpMultiply(int a, int b) { return (a * b + 255) >> 8; }
// The multiply of the complements, complemented: lightens as multiply darkens.
int OpScreen(int a, int b) { return 255 - (((255 - a) * (255 - b) + 255) >> 8); }

// One operator over a run, through the operator table as the reference must.
template <int Op>
void CombineForwardRef(const uint8_t* src, uint8_t* dst, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(kCombineOperators[Op](src[i], dst[i]));
}

template <int Op>
void CombineBackwardRef(const uint8_t* src, uint8_t* dst, size_t count) {
  for (size_t i = count; i-- > 0;) dst[i] = static_cast<uint8_t>(kCombineOperators[Op](src[i], dst[i]));
}

}  // namespace

// Indices 7 and 8, and 9 and 10, are the same wrapping subtractions: both numbers of
// each pair are in use.
const CombineOperator kCombineOperators[kCombineOperatorCount] = {
    OpCopy, OpInvert,   OpAnd,           OpOr,           OpXor, OpAdd,      OpAddSaturate, OpSubtract,
    OpSubtract, OpSubtractReverse, OpSubtractReverse, OpMin, OpMax, OpMultiply, OpScreen,
};

void PixelsToTriples32RowRef(const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

void TriplesToPixels32RowRef(const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
    dst[3] = 0;
  }
}

// Depth 24 to triples and triples to depth 24 are the same swap of the outer bytes.
void SwapTriplesRowRef(const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

void Pixels32ToPixels24RowRef(const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

void Pixels24ToPixels32RowRef(const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 0;
  }
}

constinit const CombineRowFunction kCombineForwardRef[] = PLUG_OPERATOR_ROWS(CombineForwardRef);
constinit const CombineRowFunction kCombineBackwardRef[] = PLUG_OPERATOR_ROWS(CombineBackwardRef);
