// How the GUI probe reports: progress lines and failed checks (expression, file, line, what was read), in UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

void Note(const std::wstring& line);
void Fail(const char* file, int line, const char* expression, const std::wstring& detail);
int FailureCount();

std::wstring ToText(const std::wstring& value);
std::wstring ToText(const wchar_t* value);
std::wstring ToText(int value);
std::wstring ToText(long value);
std::wstring ToText(const RECT& value);
std::wstring ToText(const std::vector<std::wstring>& value);
std::wstring ToTextRgb(COLORREF value);

#define PROBE_CHECK(condition, detail)                                     \
  do {                                                                     \
    if (!(condition)) Fail(__FILE__, __LINE__, #condition, (detail));      \
  } while (0)

// Compares what was read with what is expected; on a mismatch reports both and `what` (the control or item).
#define PROBE_CHECK_EQ(what, actual, expected)                                                                     \
  do {                                                                                                             \
    const auto& probeActual = (actual);                                                                            \
    const auto& probeExpected = (expected);                                                                        \
    if (!(probeActual == probeExpected))                                                                           \
      Fail(__FILE__, __LINE__, #actual " == " #expected,                                                           \
           std::wstring(what) + L": read " + ToText(probeActual) + L", expected " + ToText(probeExpected));        \
  } while (0)
