// The area downscaler's kernels for exact ratios and for 4K to 1080.
#pragma once

#include <stdint.h>

namespace imaging {

// Each kernel averages groups of g_in x g_in source samples into g_out x g_out output samples with exact overlap
// weights, (sum + D / 2) / D, D = g_in x g_in. Arguments: frame starts, the source row length and output pitch in
// bytes, groups per row and groups of rows. A luma kernel walks the luma samples (2 bytes apart); a chroma kernel
// gets both pointers advanced by one byte and walks the U samples and, 2 bytes on, the V samples (4 bytes apart),
// except Scale3to2Chroma, which does one component per call (called again 2 bytes further on for V).
// Groups per row count groups of that kernel's samples: W / g_in for luma, (W / 2) / g_in for chroma.
void Scale3to2Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups);
void Scale3to2Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups);
void Scale2to1Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups);
void Scale2to1Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups);
void Scale4to3Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups);
void Scale4to3Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups);
void Scale5to4Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups);
void Scale5to4Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups);
void Scale3to1Luma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                   int32_t groupsPerRow, int32_t rowGroups);
void Scale3to1Chroma(const uint8_t* source, uint8_t* destination, int32_t sourceRowBytes, int32_t pitch,
                     int32_t groupsPerRow, int32_t rowGroups);

// Whole-frame wrappers: true when W x H -> w x h is their ratio and the frame was reduced at `pitch`.
bool Scale5to4(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch);
bool Scale3to1(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t inputHeight,
               int32_t outputWidth, int32_t outputHeight, int32_t pitch);

// 3840 or 4096 x 2160 -> 1920 x 1080 at `pitch`: rows pair-averaged; 3840 columns pair-averaged, 4096 columns
// resampled 32 : 15 with exact overlap weights (total weight 64 with the two rows). Other widths are refused.
void Scale4KTo1080(const uint8_t* source, uint8_t* destination, int32_t inputWidth, int32_t pitch);

}  // namespace imaging
