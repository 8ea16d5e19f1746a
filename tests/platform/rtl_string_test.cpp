// Counted strings and lists.
#include <gtest/gtest.h>

#include <ntddk.h>

namespace {

TEST(UnicodeString, CountedComparisonIgnoresTerminatorAndOptionallyCase) {
  WCHAR text[] = L"pci\\ven_1234";
  UNICODE_STRING prefix{16, 16, text};  // 8 characters, no terminator inside the count
  UNICODE_STRING upper;
  RtlInitUnicodeString(&upper, L"PCI\\VEN_");
  EXPECT_EQ(upper.Length, 16);
  EXPECT_TRUE(RtlEqualUnicodeString(&prefix, &upper, TRUE));
  EXPECT_FALSE(RtlEqualUnicodeString(&prefix, &upper, FALSE));
  UNICODE_STRING shorter{14, 14, text};
  EXPECT_FALSE(RtlEqualUnicodeString(&shorter, &upper, TRUE));
}

TEST(List, TailInsertionKeepsOrderAndRemovalReportsEmpty) {
  LIST_ENTRY head;
  LIST_ENTRY a, b;
  InitializeListHead(&head);
  EXPECT_TRUE(IsListEmpty(&head));
  InsertTailList(&head, &a);
  InsertTailList(&head, &b);
  EXPECT_EQ(head.Flink, &a);
  EXPECT_EQ(head.Blink, &b);
  EXPECT_FALSE(RemoveEntryList(&a));
  EXPECT_TRUE(RemoveEntryList(&b));
  EXPECT_TRUE(IsListEmpty(&head));
}

}  // namespace
