// Rtl: counted Unicode strings, GUID comparison and the safe-string printers.
#include <cstdarg>
#include <cstring>

#include "nt/ex.h"
#include "nt/rtl.h"
#include "ntstrsafe.h"
#include "platform/kernel/ms_format.h"

EXTERN_C void RtlInitUnicodeString(PUNICODE_STRING destination, PCWSTR source) {
  USHORT length = 0;
  if (source != nullptr)
    while (source[length / 2] != 0) length = static_cast<USHORT>(length + 2);
  destination->Length = length;
  destination->MaximumLength = source != nullptr ? static_cast<USHORT>(length + 2) : 0;
  destination->Buffer = const_cast<PWSTR>(source);
}

EXTERN_C void RtlFreeUnicodeString(PUNICODE_STRING string) {
  if (string->Buffer != nullptr) ExFreePool(string->Buffer);
  string->Buffer = nullptr;
  string->Length = 0;
  string->MaximumLength = 0;
}

EXTERN_C WCHAR RtlUpcaseUnicodeChar(WCHAR c) {
  if (c >= L'a' && c <= L'z') return static_cast<WCHAR>(c - (L'a' - L'A'));
  // Latin-1 lower-case letters, except the division sign and y-diaeresis.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 0x20);
  return c;
}

EXTERN_C BOOLEAN RtlEqualUnicodeString(PCUNICODE_STRING a, PCUNICODE_STRING b, BOOLEAN caseInsensitive) {
  if (a->Length != b->Length) return FALSE;
  for (USHORT i = 0; i < a->Length / 2; ++i) {
    WCHAR x = a->Buffer[i];
    WCHAR y = b->Buffer[i];
    if (caseInsensitive) {
      x = RtlUpcaseUnicodeChar(x);
      y = RtlUpcaseUnicodeChar(y);
    }
    if (x != y) return FALSE;
  }
  return TRUE;
}

EXTERN_C BOOLEAN RtlEqualGuid(const GUID* a, const GUID* b) { return std::memcmp(a, b, sizeof(GUID)) == 0; }

namespace {

// Copies as much as fits with a terminator; STATUS_BUFFER_OVERFLOW when the text was cut.
template <typename Char, typename Text>
NTSTATUS CopyTruncated(Char* destination, SIZE_T bytes, const Text& text) {
  size_t capacity = bytes / sizeof(Char);
  if (destination == nullptr || capacity == 0 || capacity > 0x7FFFFFFF) return STATUS_INVALID_PARAMETER;
  size_t count = text.size() < capacity ? text.size() : capacity - 1;
  for (size_t i = 0; i < count; ++i) destination[i] = static_cast<Char>(text[i]);
  destination[count] = 0;
  return count == text.size() ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
}

}  // namespace

EXTERN_C NTSTATUS RtlStringCbPrintfW(PWSTR destination, SIZE_T bytes, PCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = platform::FormatWide(reinterpret_cast<const char16_t*>(format), args);
  va_end(args);
  return CopyTruncated(destination, bytes, text);
}

EXTERN_C NTSTATUS RtlStringCbPrintfA(PCHAR destination, SIZE_T bytes, PCSTR format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = platform::FormatNarrow(format, args);
  va_end(args);
  return CopyTruncated(destination, bytes, text);
}
