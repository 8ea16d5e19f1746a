// The ten colours a canvas draws with, as bytes of each format; index 10 and above leave a pixel unchanged.
#pragma once

#include "driver/common/kernel.h"

namespace osd {

enum CanvasColour : ULONG {
  kBlack = 0,
  kWhite = 1,
  kYellow = 2,
  kCyan = 3,
  kGreen = 4,
  kMagenta = 5,
  kRed = 6,
  kBlue = 7,
  kGrey = 8,
  kZero = 9,  // every byte 0: black in RGB, a dark green in YUV
  kTransparent = 10,
};
constexpr ULONG kPaletteColours = 10;

constexpr bool IsOpaque(ULONG colour) { return colour < kPaletteColours; }

// B, G, R: the RGB24 and RGB32 canvases.
constexpr UCHAR kRgbPalette[kPaletteColours][3] = {
    {0, 0, 0}, {255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
    {255, 0, 255}, {0, 0, 255}, {255, 0, 0}, {128, 128, 128}, {0, 0, 0},
};

// U, Y, V (BT.601 limited range): the YUY2 and NV12 canvases.
constexpr UCHAR kYuvPalette[kPaletteColours][3] = {
    {128, 16, 128}, {128, 235, 128}, {16, 211, 146}, {166, 170, 16}, {54, 145, 34},
    {202, 106, 222}, {90, 81, 240}, {240, 41, 109}, {128, 125, 128}, {0, 0, 0},
};

}  // namespace osd
