// The GUI probe's report lines, written as UTF-8 so that Chinese texts survive a pipe.
#include "tests/manager_gui/check_log.h"

#include <cstdio>

namespace {

int g_failures = 0;

void WriteUtf8Line(const std::wstring& line) {
  const std::wstring withNewline = line + L"\n";
  // The first call only measures. Both calls pass the length explicitly, so no terminating null is
  // counted or written; one Chinese character such as 采 takes 3 bytes.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, withNewline.c_str(), static_cast<int>(withNewline.size()), nullptr,
                                        0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, withNewline.c_str(), static_cast<int>(withNewline.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  fwrite(utf8.data(), 1, utf8.size(), stdout);
  // Flushed line by line, because output to a pipe is buffered and lines would be lost if the
  // probe ended abruptly.
  fflush(stdout);
}

std::wstring Widen(const char* text) {
  std::wstring wide;
  // The step through unsigned char keeps a byte above 127 from turning negative and widening to a
  // wrong character. Each byte becomes one character, which suits ASCII paths and expressions.
  for (const char* c = text; *c; ++c) wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  return wide;
}

}  // namespace

void Note(const std::wstring& line) { WriteUtf8Line(L"  " + line); }

// Only counts and reports; the caller goes on, so one run can list several failures.
void Fail(const char* file, int line, const char* expression, const std::wstring& detail) {
  ++g_failures;
  WriteUtf8Line(L"FAIL " + Widen(file) + L":" + std::to_wstring(line) + L": " + Widen(expression) + L"\n     " +
                detail);
}

int FailureCount() { return g_failures; }

std::wstring ToText(const std::wstring& value) { return L"\"" + value + L"\""; }
std::wstring ToText(const wchar_t* value) { return ToText(std::wstring(value ? value : L"(null)")); }
std::wstring ToText(int value) { return std::to_wstring(value); }
std::wstring ToText(long value) { return std::to_wstring(value); }

// Shows the size in place of the right and bottom edges: left 10, top 20, right 110, bottom 70
// gives (10, 20, 100 x 50).
std::wstring ToText(const RECT& value) {
  return L"(" + std::to_wstring(value.left) + L", " + std::to_wstring(value.top) + L", " +
         std::to_wstring(value.right - value.left) + L" x " + std::to_wstring(value.bottom - value.top) + L")";
}

std::wstring ToText(const std::vector<std::wstring>& value) {
  std::wstring text = L"[";
  for (size_t i = 0; i < value.size(); ++i) text += (i ? L", " : L"") + ToText(value[i]);
  return text + L"]";
}

// Has its own name because COLORREF is a plain integer type. Red is in the lowest byte, so
// 0x000000FF gives rgb(255, 0, 0).
std::wstring ToTextRgb(COLORREF value) {
  return L"rgb(" + std::to_wstring(GetRValue(value)) + L", " + std::to_wstring(GetGValue(value)) + L", " +
         std::to_wstring(GetBValue(value)) + L")";
}
