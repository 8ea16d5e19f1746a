// DecodeTransportMode1, its repeat-tail and black-tail variants and DecodeTransportMode2: the packed 4:2:0 transports
// decoded line by line into YUY2.
#include "driver/lib/imaging/transport_decode.h"

#include <stdint.h>
#include <string.h>

#include "driver/lib/imaging/frame_rows.h"
#include "driver/lib/imaging/transport_rows.h"

namespace imaging {

namespace {

using PackedRowFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, int32_t);

struct RowFunctions {
  PackedRowFn packed;
  PackedRowFn luma;
};

RowFunctions PickRows(RowKind kind) {
  switch (kind) {
    case RowKind::Reference: return {PackedLineToYuy2Row_C, LumaLineToYuy2Row_C};
    case RowKind::Avx2: return {PackedLineToYuy2Row_AVX2, LumaLineToYuy2Row_AVX2};
    case RowKind::Sse2: break;
  }
  return {PackedLineToYuy2Row_SSE2, LumaLineToYuy2Row_SSE2};
}

// The output side shared by both decoders: where decoded line j goes and how a field line is doubled.
class OutputRows {
 public:
  OutputRows(uint8_t* frame, int32_t width, int32_t pitch, bool interlaced)
      : frame_(frame), rowBytes_(2 * static_cast<size_t>(width)), pitch_(pitch), interlaced_(interlaced) {}

  uint8_t* Row(int64_t row) const { return frame_ + row * pitch_; }
  uint8_t* ForLine(int32_t line) const { return Row(interlaced_ ? 2 * static_cast<int64_t>(line) : line); }

  // After line j was decoded: a field line also fills the row below it.
  void Finish(int32_t line) const {
    if (interlaced_) memcpy(ForLine(line) + pitch_, ForLine(line), rowBytes_);
  }

  void CopyRow(int64_t to, int64_t from) const { memcpy(Row(to), Row(from), rowBytes_); }

 private:
  uint8_t* frame_;
  size_t rowBytes_;
  int32_t pitch_;
  bool interlaced_;
};

// The refusals shared by both packed decoders: a frame they cannot decode within its own bytes.
bool Accept(const uint8_t* source, const uint8_t* destination, int32_t width, int32_t height, int32_t widthStep,
            int32_t* pitch) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return false;
  // A width the transport's groups cannot carry would leave the end of every row stale.
  if (width % widthStep != 0) return false;
  const int64_t rowBytes = 2 * static_cast<int64_t>(width);
  if (rowBytes > INT32_MAX) return false;
  if (*pitch <= 0) *pitch = static_cast<int32_t>(rowBytes);
  return *pitch >= rowBytes;
}

int32_t LineCount(int32_t height, bool interlaced) { return interlaced ? height / 2 : height; }

// Black: Y 16, chroma 128, as the bytes 0x10 0x80 repeating.
void PaintBlackRow(uint8_t* row, size_t rowBytes) {
  for (size_t b = 0; b < rowBytes; b += 2) {
    row[b] = 0x10;
    row[b + 1] = 0x80;
  }
}

void DecodeReferenceLayout(const RowFunctions& rows, const uint8_t* source, const OutputRows& out, int32_t width,
                           int32_t lines) {
  const size_t lineBytes = 3 * static_cast<size_t>(width) / 2;
  for (int32_t j = 0; j < lines; ++j) {
    // Both lines of a pair carry the U of the even line and the V of the odd one; an unpaired last line
    // is its own V line.
    const int32_t uLine = j & ~1;
    const int32_t vLine = uLine + 1 < lines ? uLine + 1 : uLine;
    rows.packed(source + j * lineBytes, source + uLine * lineBytes, source + vLine * lineBytes, out.ForLine(j), width);
    out.Finish(j);
  }
}

void DecodeGroupLayout(const RowFunctions& rows, const uint8_t* source, const OutputRows& out, int32_t width,
                       int32_t height, int32_t lines) {
  const size_t lineBytes = 3 * static_cast<size_t>(width) / 2;
  for (int32_t j = 0; j < lines; ++j) {
    // A line's own chroma is U on even lines and V on odd ones; the other component comes from the next line,
    // or for the last line from the one before. A frame of one line has no other line and pairs with itself.
    const int32_t partner = j + 1 < lines ? j + 1 : (j > 0 ? j - 1 : j);
    const uint8_t* own = source + j * lineBytes;
    const uint8_t* other = source + partner * lineBytes;
    const bool even = (j % 2) == 0;
    rows.packed(own, even ? own : other, even ? other : own, out.ForLine(j), width);
    out.Finish(j);
  }
  // The last two rows repeat the rows above them; frames too short for a row above skip that copy.
  if (height >= 2) out.CopyRow(height - 1, height - 2);
  if (height >= 3) out.CopyRow(height - 2, height - 3);
}

}  // namespace

void DecodeTransportMode1(bool referenceLayout, const uint8_t* source, uint8_t* destination, int32_t width,
                          int32_t height, bool interlaced, int32_t pitch) {
  if (!Accept(source, destination, width, height, referenceLayout ? 8 : 16, &pitch)) return;
  const FrameRows frameRows;
  const RowFunctions rows = PickRows(frameRows.kind());
  const OutputRows out(destination, width, pitch, interlaced);
  const int32_t lines = LineCount(height, interlaced);
  if (referenceLayout) {
    DecodeReferenceLayout(rows, source, out, width, lines);
  } else {
    DecodeGroupLayout(rows, source, out, width, height, lines);
  }
}

void DecodeTransportMode1RepeatTail(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                    bool interlaced) {
  int32_t pitch = 0;
  if (!Accept(source, destination, width, height, 16, &pitch)) return;
  const FrameRows frameRows;
  const RowFunctions rows = PickRows(frameRows.kind());
  const OutputRows out(destination, width, pitch, interlaced);
  const int32_t lines = LineCount(height, interlaced);
  const size_t lineBytes = 3 * static_cast<size_t>(width) / 2;
  for (int32_t j = 0; j < lines; ++j) {
    // The last line is its own partner: the bytes after it are not this frame's. Its rows are replaced below.
    const int32_t partner = j + 1 < lines ? j + 1 : j;
    const uint8_t* own = source + j * lineBytes;
    const uint8_t* other = source + partner * lineBytes;
    const bool even = (j % 2) == 0;
    rows.packed(own, even ? own : other, even ? other : own, out.ForLine(j), width);
    out.Finish(j);
  }
  if (height >= 3) out.CopyRow(height - 1, height - 3);
  if (height >= 4) out.CopyRow(height - 2, height - 4);
}

void DecodeTransportMode1BlackTail(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
  int32_t pitch = 0;
  if (!Accept(source, destination, width, height, 8, &pitch)) return;
  const FrameRows frameRows;
  const RowFunctions rows = PickRows(frameRows.kind());
  const OutputRows out(destination, width, pitch, false);
  const size_t lineBytes = 3 * static_cast<size_t>(width) / 2;
  // Rows h-2 and h-1 end up black, so only lines 0..h-3 are decoded: the last of them pairs with line h-2, and
  // line h, past the frame, is never needed.
  for (int32_t j = 0; j + 2 < height; ++j) {
    const uint8_t* own = source + j * lineBytes;
    const uint8_t* next = own + lineBytes;
    const bool even = (j % 2) == 0;
    rows.packed(own, even ? own : next, even ? next : own, out.Row(j), width);
  }
  const size_t rowBytes = 2 * static_cast<size_t>(width);
  const int32_t firstBlack = height >= 2 ? height - 2 : 0;
  PaintBlackRow(out.Row(firstBlack), rowBytes);
  if (firstBlack + 1 < height) out.CopyRow(firstBlack + 1, firstBlack);
}

void DecodeTransportMode2(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, bool interlaced,
                          int32_t pitch) {
  if (!Accept(source, destination, width, height, 16, &pitch)) return;
  const FrameRows frameRows;
  const RowFunctions rows = PickRows(frameRows.kind());
  const OutputRows out(destination, width, pitch, interlaced);
  const int32_t lines = LineCount(height, interlaced);

  // A cycle of four lines: packed with U, luma, packed with V, luma: 1.5w + w + 1.5w + w bytes.
  const size_t packedBytes = 3 * static_cast<size_t>(width) / 2;
  const size_t cycleBytes = 5 * static_cast<size_t>(width);
  const size_t lineOffset[4] = {0, packedBytes, packedBytes + width, 2 * packedBytes + width};
  auto lineAt = [&](int32_t line) { return source + (line / 4) * cycleBytes + lineOffset[line % 4]; };

  for (int32_t j = 0; j < lines; ++j) {
    const int32_t cycleStart = j & ~3;
    // Every line of a cycle carries the U of its line 0 and the V of its line 2. A last cycle cut short before
    // its V line borrows the V line of the cycle before; a frame of one or two lines has none and uses its U.
    int32_t vLine = cycleStart + 2;
    if (vLine >= lines) vLine = cycleStart >= 4 ? cycleStart - 2 : cycleStart;
    const uint8_t* u = lineAt(cycleStart);
    const uint8_t* v = lineAt(vLine);
    switch (j % 4) {
      case 0:
      case 2:
        rows.packed(lineAt(j), u, v, out.ForLine(j), width);
        break;
      default:
        rows.luma(lineAt(j), u, v, out.ForLine(j), width);
        break;
    }
    out.Finish(j);
  }
  if (interlaced) {
    if (height >= 3) out.CopyRow(height - 1, height - 3);
    if (height >= 4) out.CopyRow(height - 2, height - 4);
  }
}

}  // namespace imaging
