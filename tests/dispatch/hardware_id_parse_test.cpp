// Parsing one hardware-ID string and looking its IDs up in the table.
#include <gtest/gtest.h>

#include <string>

#include "driver/dispatch/board_dispatch.h"
#include "driver/dispatch/hardware_id_table.h"

namespace {

ULONG Parse(const std::u16string& text) {
  return dispatch::ParsePciHardwareId(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<ULONG>(text.size()));
}

struct ParseCase {
  const char16_t* text;
  ULONG family;
};

TEST(ParsePciHardwareId, TableOfStrings) {
  const ParseCase cases[] = {
      {u"PCI\\VEN_1E7B&DEV_1101", 1},                          // bare 21-character form
      {u"PCI\\VEN_1E7B&DEV_1101&SUBSYS_00011E7B&REV_01", 1},   // longer form going on with '&'
      {u"PCI\\VEN_1E7B&DEV_1101&REV_01", 1},
      {u"pci\\ven_1e7b&dev_1101", 1},                          // prefixes and digits in lower case
      {u"Pci\\Ven_1e7B&dEv_110f", 1},
      {u"PCI\\VEN_1E7B&DEV_1101X", 0},                         // 22nd character is not '&'
      {u"PCI\\VEN_1E7B&DEV_11010", 0},
      {u"PCI\\VEN_1E7B&DEV_110", 0},                           // 20 characters
      {u"PCI\\VEN_1E7G&DEV_1101", 0},                          // not a hexadecimal digit
      {u"PCI\\VEN_1E7B&DEV_11 1", 0},
      {u"PCI/VEN_1E7B&DEV_1101", 0},                           // wrong prefix
      {u"PCI\\VEN_1E7B+DEV_1101", 0},
      {u"USB\\VID_1E7B&PID_1101", 0},
      {u"PCI\\VEN_1E7B&DEV_1100", 0},                          // no such device ID
      {u"PCI\\VEN_1E7A&DEV_1101", 0},                          // family 1's device ID under the other vendor
      {u"PCI\\VEN_1E7B&DEV_1205", 2},
      {u"PCI\\VEN_1E7B&DEV_1302", 3},
      {u"PCI\\VEN_1E7A&DEV_1701", 7},
      {u"PCI\\VEN_1E7B&DEV_1902", 9},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.text), c.family) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(HardwareIdTable, RowsGroupedByFamilyWithTheirCounts) {
  const ULONG expectedRows[10] = {0, 15, 5, 2, 1, 1, 1, 1, 1, 2};
  ULONG rows[10] = {};
  ULONG previous = 1;
  for (const dispatch::HardwareIdEntry& row : dispatch::kHardwareIdTable) {
    ASSERT_GE(row.BoardFamily, previous) << "families must ascend";
    ASSERT_LE(row.BoardFamily, 9u);
    previous = row.BoardFamily;
    ++rows[row.BoardFamily];
    EXPECT_EQ(dispatch::LookupBoardFamily(row.VendorId, row.DeviceId), row.BoardFamily);
  }
  for (int family = 1; family <= 9; ++family) EXPECT_EQ(rows[family], expectedRows[family]) << "family " << family;
  EXPECT_EQ(dispatch::LookupBoardFamily(0, 0), 0u);
}

}  // namespace
