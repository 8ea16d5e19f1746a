// Building a board family's video data ranges (KS_DATARANGE_VIDEO records) from rows of format, size and rate.
#pragma once

#include "driver/common/kernel.h"
#include "driver/common/ks_guids.h"

#include <ksmedia.h>

enum class VideoFormat : UCHAR { Yuy2, Nv12, Rgb32, Rgb24 };
enum class FrameRate : UCHAR { Fps60, Fps5994, Fps50, Fps30, Fps25, Fps120, Fps144, Fps240 };

struct VideoRangeRow {
  VideoFormat format;
  USHORT width;
  USHORT height;
  FrameRate rate;
  // The longest frame interval the range offers, in 100 ns units; 0 offers only the nominal rate's interval.
  LONGLONG maxFrameInterval = 0;
};

// AvgTimePerFrame in 100 ns units for each nominal rate.
constexpr LONGLONG FrameIntervalOf(FrameRate rate) {
  // Each value is 10,000,000 divided by the rate with the fraction dropped: 60 per second gives
  // 166666.67, stored as 166666.
  switch (rate) {
    case FrameRate::Fps60: return 166666;
    case FrameRate::Fps5994: return 166833;
    case FrameRate::Fps50: return 200000;
    case FrameRate::Fps30: return 333333;
    case FrameRate::Fps25: return 400000;
    case FrameRate::Fps120: return 83333;
    case FrameRate::Fps144: return 69444;
    case FrameRate::Fps240: return 41666;
  }
  return 0;
}

// The nominal rate in hundredths of a frame per second.
constexpr ULONGLONG RateHundredthsOf(FrameRate rate) {
  // Hundredths keep 59.94 an integer, so the bit rate is computed at compile time without floating
  // point.
  switch (rate) {
    case FrameRate::Fps60: return 6000;
    case FrameRate::Fps5994: return 5994;
    case FrameRate::Fps50: return 5000;
    case FrameRate::Fps30: return 3000;
    case FrameRate::Fps25: return 2500;
    case FrameRate::Fps120: return 12000;
    case FrameRate::Fps144: return 14400;
    case FrameRate::Fps240: return 24000;
  }
  return 0;
}

// Starts from the YUY2 values and lets the switch replace them for the other formats. A new
// VideoFormat without a case here would be described as YUY2.
constexpr KS_DATARANGE_VIDEO MakeVideoRange(const VideoRangeRow& row) {
  const ULONG w = row.width;
  const ULONG h = row.height;
  USHORT bitCount = 16;
  ULONG compression = ks_guids::kFourccYuy2;
  ULONG imageSize = w * h * 2;
  GUID subtype = ks_guids::kSubtypeYuy2;
  switch (row.format) {
    case VideoFormat::Yuy2: break;
    case VideoFormat::Nv12:
      // 12 bits per pixel: a full luma plane plus half as many chroma bytes, so 1920 x 1080 takes
      // 3110400 bytes.
      bitCount = 12, compression = ks_guids::kFourccNv12, imageSize = w * h * 3 / 2, subtype = ks_guids::kSubtypeNv12;
      break;
    case VideoFormat::Rgb32:
      bitCount = 32, compression = 0, imageSize = w * h * 4, subtype = ks_guids::kSubtypeRgb32;
      // Compression 0 is BI_RGB; RGB32 and RGB24 are told apart by bit count and subtype.
      break;
    case VideoFormat::Rgb24:
      bitCount = 24, compression = 0, imageSize = w * h * 3, subtype = ks_guids::kSubtypeRgb24;
      break;
  }
  // Bits per second at the nominal rate, saturating at the 32-bit field's maximum.
  const ULONGLONG bits = static_cast<ULONGLONG>(w) * h * bitCount * RateHundredthsOf(row.rate) / 100;
  // 1920 x 1080 RGB32 at 60 gives 3981312000 and fits; 1920 x 1200 gives 4423680000 and is stored
  // as 0xFFFFFFFF.
  const ULONG bitRate = bits > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(bits);
  const LONGLONG interval = FrameIntervalOf(row.rate);

  KS_DATARANGE_VIDEO r{};
  // The size covers the whole video record, so a reader that holds only a pointer to DataRange
  // knows how far the data behind it extends.
  r.DataRange.FormatSize = sizeof(KS_DATARANGE_VIDEO);
  r.DataRange.Flags = 0;
  r.DataRange.SampleSize = imageSize;
  r.DataRange.Reserved = 0;
  r.DataRange.MajorFormat = ks_guids::kFormatTypeVideo;
  r.DataRange.SubFormat = subtype;
  r.DataRange.Specifier = ks_guids::kSpecifierVideoInfo;
  r.bFixedSizeSamples = 1;
  r.bTemporalCompression = 0;
  r.StreamDescriptionFlags = 0;
  r.MemoryAllocationFlags = 0;

  KS_VIDEO_STREAM_CONFIG_CAPS& caps = r.ConfigCaps;
  caps.guid = ks_guids::kSpecifierVideoInfo;
  caps.VideoStandard = 0;
  // Input, cropping and output sizes are all the same, so a range stands for exactly one picture
  // size with no cropping or scaling. Another size needs a row of its own.
  caps.InputSize = {static_cast<LONG>(w), static_cast<LONG>(h)};
  caps.MinCroppingSize = caps.InputSize;
  caps.MaxCroppingSize = caps.InputSize;
  caps.CropGranularityX = 8;
  caps.CropGranularityY = 1;
  caps.CropAlignX = 8;
  caps.CropAlignY = 1;
  caps.MinOutputSize = caps.InputSize;
  caps.MaxOutputSize = caps.InputSize;
  caps.OutputGranularityX = 8;
  caps.OutputGranularityY = 1;
  caps.MinFrameInterval = interval;
  // The nominal interval is the shortest one offered, and maxFrameInterval only adds slower rates:
  // an Fps60 row with 333333 spans 166666 to 333333, about 60 down to 30 frames per second.
  caps.MaxFrameInterval = row.maxFrameInterval != 0 ? row.maxFrameInterval : interval;
  caps.MinBitsPerSecond = bitRate;
  caps.MaxBitsPerSecond = bitRate;

  KS_VIDEOINFOHEADER& info = r.VideoInfoHeader;
  info.dwBitRate = bitRate;
  info.dwBitErrorRate = 0;
  info.AvgTimePerFrame = interval;
  info.bmiHeader.biSize = sizeof(KS_BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(w);
  info.bmiHeader.biHeight = static_cast<LONG>(h);  // positive: RGB rows bottom-up by default
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitCount;
  info.bmiHeader.biCompression = compression;
  info.bmiHeader.biSizeImage = imageSize;
  return r;
}

// Owns the records themselves; a VideoRangeList only points into it.
template <ULONG Count>
struct VideoRangeTable {
  KS_DATARANGE_VIDEO Ranges[Count];
};

// Count is deduced from the row array, so adding a row resizes the table without a separate
// constant to update. Records keep the order of the rows.
template <ULONG Count>
constexpr VideoRangeTable<Count> BuildVideoRanges(const VideoRangeRow (&rows)[Count]) {
  VideoRangeTable<Count> table{};
  for (ULONG i = 0; i < Count; ++i) table.Ranges[i] = MakeVideoRange(rows[i]);
  return table;
}

// Holds addresses inside a VideoRangeTable, so that table must outlive the list and stay where it
// is.
template <ULONG Count>
struct VideoRangeList {
  PKSDATARANGE Entries[Count];
};

// The list of pointers a pin descriptor offers, one per record of `table`.
template <ULONG Count>
constexpr VideoRangeList<Count> PointToVideoRanges(VideoRangeTable<Count>& table) {
  // The table is taken by non-const reference because PKSDATARANGE points to non-const data.
  VideoRangeList<Count> list{};
  for (ULONG i = 0; i < Count; ++i) list.Entries[i] = &table.Ranges[i].DataRange;
  return list;
}
