// Turns a captured frame in one of the board's three transports into a YUY2 frame of the full frame height.
#pragma once

#include <stdint.h>

namespace imaging {

// All three take the frame width w in pixels and the full frame height h (twice the field's line count when
// `interlaced`); field lines are doubled. The destination row pitch is in bytes, 0 or less meaning 2 x w.
// A routine that refuses its arguments writes nothing.

// YUY2 transport: copies rows (shortened when the pitch is below 2 x w) and logs its refusals.
void SetDeInterlace(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, bool interlaced,
                    int32_t pitch);

// The YUY2 transport of the standard-definition boards, kept apart from SetDeInterlace on purpose: rows of
// 2 x w bytes; an interlaced frame's last two rows then repeat rows h-3 and h-4, and a progressive frame's last row
// is painted black (Y 16, chroma 128). Writes nothing for empty sizes or a pitch below 2 x w; logs nothing.
void SetDeInterlaceBlankLast(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                             bool interlaced, int32_t pitch);

// The YUY2 transport into tight rows (2 x w bytes): a progressive frame copied whole, a field's lines doubled and then
// rows h-1 and h-2 replaced by rows h-3 and h-4. Writes no more than h rows for any height; no black row, no checks
// beyond empty sizes, no log lines.
void SetDeInterlaceRepeatTail(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                              bool interlaced);

// Transport 1, 12-bit packed 4:2:0. `referenceLayout` selects the 12-byte group layout of the boards whose
// device reports the reference NV12 transport (widths in multiples of 8); otherwise the 24-byte group layout
// (widths in multiples of 16).
void DecodeTransportMode1(bool referenceLayout, const uint8_t* source, uint8_t* destination, int32_t width,
                          int32_t height, bool interlaced, int32_t pitch);

// Transport 1 in the 24-byte group layout into tight rows, kept apart from DecodeTransportMode1 on purpose: every line
// takes its other chroma component from the line after it and the last line from itself (nothing past the frame's
// lines is read); then rows h-1 and h-2 are replaced by rows h-3 and h-4, progressive or not.
void DecodeTransportMode1RepeatTail(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                    bool interlaced);

// Transport 1 in the 12-byte group layout (widths in multiples of 8) into tight rows, one per line, kept apart from
// DecodeTransportMode1 on purpose: every line takes its other chroma component from the line after it (its own is U on
// even lines, V on odd ones); then rows h-1 and h-2 are painted black (Y 16, chroma 128). Those two lines are never
// decoded, so nothing past the frame's h lines is read; a frame of one or two lines comes out all black. Progressive
// only: a field is never handed to it.
void DecodeTransportMode1BlackTail(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);

// Transport 2, 10-bit packed 4:2:0 in cycles of four lines (widths in multiples of 16).
void DecodeTransportMode2(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, bool interlaced,
                          int32_t pitch);

}  // namespace imaging
