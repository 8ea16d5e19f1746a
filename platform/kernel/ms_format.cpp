// printf-style formatting with the Microsoft kernel rules, shared by DbgPrint and the safe-string printers.
#include "platform/kernel/ms_format.h"

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

enum class Size { Default, Short, Long32, Long64, Pointer };

struct FieldFormat {
  bool leftAlign = false, plus = false, space = false, alternate = false, zeroPad = false;
  int width = -1;
  int precision = -1;
  Size size = Size::Default;
  bool wide = false;  // 'w' prefix or wide-argument convention for %s
  bool narrow = false;  // 'h' prefix on %s / %c
};

template <typename Char>
std::basic_string<Char> Widen(const std::string& s) {
  return std::basic_string<Char>(s.begin(), s.end());
}

template <typename Char>
void Pad(std::basic_string<Char>& out, const std::basic_string<Char>& body, const FieldFormat& field) {
  int fill = field.width - static_cast<int>(body.size());
  if (fill <= 0) {
    out += body;
  } else if (field.leftAlign) {
    out += body;
    out.append(static_cast<size_t>(fill), Char(' '));
  } else {
    out.append(static_cast<size_t>(fill), Char(' '));
    out += body;
  }
}

std::string FormatInteger(char conv, const FieldFormat& field, uint64_t bits, bool isSigned) {
  bool negative = isSigned && static_cast<int64_t>(bits) < 0;
  uint64_t magnitude = negative ? (~bits + 1) : bits;
  unsigned base = (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : (conv == 'o' ? 8 : 10);
  const char* digits = (conv == 'X' || conv == 'p') ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string body;
  do {
    body.insert(body.begin(), digits[magnitude % base]);
    magnitude /= base;
  } while (magnitude != 0);
  if (field.precision >= 0 && static_cast<int>(body.size()) < field.precision)
    body.insert(0, static_cast<size_t>(field.precision) - body.size(), '0');
  std::string prefix;
  if (negative) prefix = "-";
  else if (isSigned && field.plus) prefix = "+";
  else if (isSigned && field.space) prefix = " ";
  if (field.alternate && bits != 0 && base == 16) prefix += (conv == 'X') ? "0X" : "0x";
  if (field.zeroPad && !field.leftAlign && field.precision < 0) {
    int fill = field.width - static_cast<int>(prefix.size() + body.size());
    if (fill > 0) body.insert(0, static_cast<size_t>(fill), '0');
  }
  return prefix + body;
}

template <typename Char>
std::basic_string<Char> Format(const Char* format, va_list args, bool wideDefault) {
  std::basic_string<Char> out;
  for (const Char* p = format; *p != 0; ++p) {
    if (*p != Char('%')) {
      out += *p;
      continue;
    }
    ++p;
    if (*p == Char('%')) {
      out += Char('%');
      continue;
    }
    FieldFormat field;
    for (;; ++p) {
      if (*p == Char('-')) field.leftAlign = true;
      else if (*p == Char('+')) field.plus = true;
      else if (*p == Char(' ')) field.space = true;
      else if (*p == Char('#')) field.alternate = true;
      else if (*p == Char('0')) field.zeroPad = true;
      else break;
    }
    if (*p == Char('*')) {
      field.width = va_arg(args, int);
      if (field.width < 0) {
        field.leftAlign = true;
        field.width = -field.width;
      }
      ++p;
    } else {
      while (*p >= Char('0') && *p <= Char('9')) field.width = (field.width < 0 ? 0 : field.width * 10) + (*p++ - Char('0'));
    }
    if (*p == Char('.')) {
      ++p;
      field.precision = 0;
      if (*p == Char('*')) {
        field.precision = va_arg(args, int);
        ++p;
      } else {
        while (*p >= Char('0') && *p <= Char('9')) field.precision = field.precision * 10 + (*p++ - Char('0'));
      }
    }
    // Size prefixes: l is 32 bits on Windows, ll and I64 are 64 bits, I is pointer-sized, h short, w wide.
    if (*p == Char('I') && p[1] == Char('6') && p[2] == Char('4')) {
      field.size = Size::Long64;
      p += 3;
    } else if (*p == Char('I') && p[1] == Char('3') && p[2] == Char('2')) {
      field.size = Size::Long32;
      p += 3;
    } else if (*p == Char('I')) {
      field.size = Size::Pointer;
      ++p;
    } else if (*p == Char('l') && p[1] == Char('l')) {
      field.size = Size::Long64;
      p += 2;
    } else if (*p == Char('l')) {
      field.size = Size::Long32;
      field.wide = true;  // %ls and %lc are wide
      ++p;
    } else if (*p == Char('h')) {
      field.size = Size::Short;
      field.narrow = true;
      ++p;
    } else if (*p == Char('w')) {
      field.wide = true;
      ++p;
    } else if (*p == Char('z')) {
      field.size = Size::Pointer;
      ++p;
    }
    Char conv = *p;
    if (conv == 0) break;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        bool isSigned = conv == 'd' || conv == 'i';
        uint64_t bits;
        if (field.size == Size::Long64) bits = va_arg(args, uint64_t);
        else if (field.size == Size::Pointer) bits = va_arg(args, uintptr_t);
        else {
          uint32_t v = va_arg(args, uint32_t);
          if (field.size == Size::Short) v &= 0xFFFF;
          bits = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(field.size == Size::Short ? static_cast<int16_t>(v) : static_cast<int32_t>(v))) : v;
        }
        Pad(out, Widen<Char>(FormatInteger(static_cast<char>(conv), field, bits, isSigned)), field);
        break;
      }
      case 'p': {
        FieldFormat pointerField = field;
        pointerField.precision = 16;
        Pad(out, Widen<Char>(FormatInteger('p', pointerField, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false)), field);
        break;
      }
      case 'c':
      case 'C': {
        int v = va_arg(args, int);
        Pad(out, std::basic_string<Char>(1, static_cast<Char>(v)), field);
        break;
      }
      case 's':
      case 'S':
      case 'Z': {
        std::basic_string<Char> body;
        if (conv == 'Z') {
          // %wZ: a counted UTF-16 string.
          struct Counted { uint16_t Length, MaximumLength; const char16_t* Buffer; };
          const auto* s = va_arg(args, const Counted*);
          if (s == nullptr || s->Buffer == nullptr) body = Widen<Char>("(null)");
          else for (uint16_t i = 0; i < s->Length / 2; ++i) body += static_cast<Char>(s->Buffer[i]);
        } else {
          bool wideArg = field.wide || (!field.narrow && ((conv == 's') == wideDefault));
          if (wideArg) {
            const auto* s = va_arg(args, const char16_t*);
            if (s == nullptr) body = Widen<Char>("(null)");
            else for (; *s != 0; ++s) body += static_cast<Char>(*s);
          } else {
            const char* s = va_arg(args, const char*);
            if (s == nullptr) s = "(null)";
            for (; *s != 0; ++s) body += static_cast<Char>(static_cast<unsigned char>(*s));
          }
        }
        if (field.precision >= 0 && static_cast<int>(body.size()) > field.precision) body.resize(static_cast<size_t>(field.precision));
        Pad(out, body, field);
        break;
      }
      default:
        // Unknown conversions are copied through so that a wrong format shows in the log.
        out += Char('%');
        out += conv;
        break;
    }
  }
  return out;
}

}  // namespace

std::string FormatNarrow(const char* format, va_list args) { return Format<char>(format, args, false); }

std::u16string FormatWide(const char16_t* format, va_list args) { return Format<char16_t>(format, args, true); }

}  // namespace platform
