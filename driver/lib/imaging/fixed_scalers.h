// Fixed-geometry YUY2 scalers: each serves one input and output size, copying or dropping whole bytes and rows.
#pragma once

#include <stdint.h>

namespace imaging {

// Every routine writes a tight output (rows 2 x output width bytes apart) and reads a tight input of its size.
void LetterboxYUY2(const uint8_t* source, uint8_t* destination);        // 720 x 480 -> 720 x 576, black bars
void Scale720pTo1080p(const uint8_t* source, uint8_t* destination);     // 1280 x 720 -> 1920 x 1080
void Scale1080pTo720p(const uint8_t* source, uint8_t* destination);     // 1920 x 1080 -> 1280 x 720
void Scale2160pTo1080p(const uint8_t* source, uint8_t* destination);    // 3840 x 2160 -> 1920 x 1080
void Scale2160pTo720p(const uint8_t* source, uint8_t* destination);     // 3840 x 2160 -> 1280 x 720
void Scale2160pTo1440p(const uint8_t* source, uint8_t* destination);    // 3840 x 2160 -> 2560 x 1440
void Scale4096To1080p(const uint8_t* source, uint8_t* destination);     // 4096 x 2160 -> 1920 x 1080, centre
void Scale4096To720p(const uint8_t* source, uint8_t* destination);      // 4096 x 2160 -> 1280 x 720, centre
void Scale4096To1440p(const uint8_t* source, uint8_t* destination);     // 4096 x 2160 -> 2560 x 1440, centre
void Scale1440pTo1080p(const uint8_t* source, uint8_t* destination);    // 2560 x 1440 -> 1920 x 1080
void Scale1440pTo720p(const uint8_t* source, uint8_t* destination);     // 2560 x 1440 -> 1280 x 720
void Scale1080pTo800x600(const uint8_t* source, uint8_t* destination);  // 1920 x 1080 -> 800 x 600, centre
void Crop720pTo800x600(const uint8_t* source, uint8_t* destination);    // 1280 x 720 -> 800 x 600, centre

// 720 x 480 -> 720 x 576 at `pitch` bytes per output row: 48 black rows, the 480 input rows, 48 black rows, each
// row followed by pitch - 1440 zero bytes. A pitch below 1440 leaves the destination untouched.
void LetterboxYUY2_720x480To576(const uint8_t* source, uint8_t* destination, int32_t pitch);

// w x h -> 2w x 2h: every pixel and every row repeated.
void Upscale2x(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height);

}  // namespace imaging
