// DbgPrint and the safe-string printers follow the Microsoft format rules.
#include <gtest/gtest.h>

#include <ntddk.h>
#include <ntstrsafe.h>

#include "platform/kernel/debug_log.h"

namespace {

std::string LastLine() { return platform::DebugLogLines().back(); }

TEST(DbgPrintFormat, MicrosoftSizePrefixesAndStrings) {
  platform::ClearDebugLog();
  ULONG u32 = 0xFFFFFFFFu;
  ULONGLONG u64 = 0x123456789ABCDEF0ull;
  DbgPrint("%lu|%ld|%08lx|%I64u|%I64X|%d|%-4d|%04X\n", u32, static_cast<LONG>(-2), 0xBEEFul, u64, u64, -7, 3, 0x2A);
  EXPECT_EQ(LastLine(), "4294967295|-2|0000beef|1311768467463790320|123456789ABCDEF0|-7|3   |002A");

  DbgPrint("[%s] [%ws] [%S] [%c]\n", "narrow", L"wide", L"Wide", 'x');
  EXPECT_EQ(LastLine(), "[narrow] [wide] [Wide] [x]");

  UNICODE_STRING name;
  RtlInitUnicodeString(&name, L"TesselSettings");
  DbgPrint("name=%wZ\n", &name);
  EXPECT_EQ(LastLine(), "name=TesselSettings");
}

TEST(DbgPrintFormat, PrintsWithoutNewlineContinueTheLine) {
  platform::ClearDebugLog();
  DbgPrint("[ZR] part one ");
  DbgPrint("part two\r\n");
  DbgPrint("next\n");
  EXPECT_EQ(platform::DebugLogLines(), (std::vector<std::string>{"[ZR] part one part two", "next"}));
}

TEST(SafeStringPrint, FormatsWideAndReportsTruncation) {
  WCHAR name[16];
  EXPECT_EQ(RtlStringCbPrintfW(name, sizeof name, L"HDVideo%d", 12), STATUS_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"HDVideo12");

  WCHAR tiny[4];
  EXPECT_EQ(RtlStringCbPrintfW(tiny, sizeof tiny, L"LineIn%d", 1), STATUS_BUFFER_OVERFLOW);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(tiny)), u"Lin");
}

}  // namespace
