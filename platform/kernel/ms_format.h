// printf-style formatting with the Microsoft kernel rules (%l is 32 bits, %I64 64 bits, %ws/%S/%wZ wide strings).
#pragma once

#include <cstdarg>
#include <string>

namespace platform {

// The format and %s arguments are narrow (DbgPrint, RtlStringCbPrintfA).
std::string FormatNarrow(const char* format, va_list args);
// The format and %s arguments are UTF-16 (RtlStringCbPrintfW); %S and %hs take narrow strings.
std::u16string FormatWide(const char16_t* format, va_list args);

}  // namespace platform
