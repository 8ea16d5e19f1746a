// Match Input for the video filters of families 7 to 9.
#include "driver/forms/video/match_input.h"

#include "driver/common/ks_guids.h"

#include <ksmedia.h>

namespace forms {
namespace {

// Picks one entry of a range list and, unless it already leads, writes a reordered list of
// pointers into the caller's array and swaps that array in on the matching pins. The edits go from
// the outside in: the filter descriptor must be the filter's own before its pin table pointer is
// replaced, and the table before its entries are written. The ranges themselves stay shared, so
// the array must live as long as the descriptors that point at it.
constexpr ULONG kNoRange = 0xFFFFFFFF;

bool Qualifies(const KSDATARANGE* range, ULONG width, ULONG height) {
  if (range == nullptr || range->FormatSize < sizeof(KS_DATARANGE_VIDEO) ||
      !IsEqualGUID(range->Specifier, ks_guids::kSpecifierVideoInfo))
    return false;
  const KS_BITMAPINFOHEADER& bmi = reinterpret_cast<const KS_DATARANGE_VIDEO*>(range)->VideoInfoHeader.bmiHeader;
  return bmi.biWidth == static_cast<LONG>(width) &&
         (bmi.biHeight == static_cast<LONG>(height) || bmi.biHeight == -static_cast<LONG>(height));
}

ULONG ChooseRange(const PKSDATARANGE* source, ULONG count, ULONG width, ULONG height) {
  ULONG first = kNoRange;
  for (ULONG i = 0; i < count; ++i) {
    if (!Qualifies(source[i], width, height)) continue;
    // With another subtype qualifying at 2 and YUY2 at 5, the result is 5; without the YUY2 one it
    // is 2.
    if (IsEqualGUID(source[i]->SubFormat, ks_guids::kSubtypeYuy2)) return i;
    if (first == kNoRange) first = i;
  }
  return first;
}

}  // namespace

NTSTATUS MatchInputDataRanges(PKSFILTER filter, const PKSDATARANGE* source, PKSDATARANGE* copy, ULONG count,
                              ULONG width, ULONG height, ULONG tag) {
  if (count == 0) return STATUS_SUCCESS;
  const ULONG chosen = ChooseRange(source, count, width, height);
  if (chosen == kNoRange || chosen == 0) return STATUS_SUCCESS;
  copy[0] = source[chosen];
  // With four ranges and 2 chosen, the copy holds 2, 0, 1, 3.
  for (ULONG i = 0, to = 1; i < count; ++i)
    if (i != chosen) copy[to++] = source[i];

  NTSTATUS status = KsEdit(filter, &filter->Descriptor, tag);
  if (!NT_SUCCESS(status)) return status;
  auto* descriptor = const_cast<KSFILTER_DESCRIPTOR*>(filter->Descriptor);
  // Multiplied in 64 bits, so that a product too large for the ULONG sizes below is caught instead
  // of wrapping.
  const ULONGLONG pinTableBytes =
      static_cast<ULONGLONG>(descriptor->PinDescriptorsCount) * descriptor->PinDescriptorSize;
  if (descriptor->PinDescriptorSize < sizeof(KSPIN_DESCRIPTOR_EX) || pinTableBytes > 0xFFFFFFFFull)
    return STATUS_INVALID_PARAMETER;
  auto** pinTable = const_cast<KSPIN_DESCRIPTOR_EX**>(&descriptor->PinDescriptors);
  status = KsEditSized(filter, reinterpret_cast<PVOID*>(pinTable), static_cast<ULONG>(pinTableBytes),
                       static_cast<ULONG>(pinTableBytes), tag);
  if (!NT_SUCCESS(status)) return status;
  auto* pins = reinterpret_cast<PUCHAR>(const_cast<KSPIN_DESCRIPTOR_EX*>(descriptor->PinDescriptors));
  for (ULONG i = 0; i < descriptor->PinDescriptorsCount; ++i) {
    // Steps by the descriptor's own entry size, which may exceed the structure's.
    auto* entry = reinterpret_cast<KSPIN_DESCRIPTOR_EX*>(pins + i * descriptor->PinDescriptorSize);
    KSPIN_DESCRIPTOR& pin = entry->PinDescriptor;
    if (pin.DataRanges == source && pin.DataRangesCount == count) pin.DataRanges = copy;
  }
  return STATUS_SUCCESS;
}

}  // namespace forms
