// Checks of Tessel.exe's resources, read the way Windows reads them (version API, resources of a data-file module).
#include "tests/manager_gui/resource_checks.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "manager/app/tessel_ids.h"
#include "tests/manager_gui/check_log.h"

namespace {

// Reads the block into memory once and then queries it by path. Only an absent block ends the
// checks early; a wrong or absent string is reported and the loop goes on, so one run lists all
// the differences.
void CheckVersionBlock(const std::wstring& exePath) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exePath.c_str(), &ignored);
  PROBE_CHECK(size > 0, L"Tessel.exe has no version block");
  if (size == 0) return;
  // VerQueryValueW hands back pointers into this buffer, not copies, so it has to outlive
  // translation and each value below.
  std::vector<BYTE> block(size);
  PROBE_CHECK(GetFileVersionInfoW(exePath.c_str(), 0, size, block.data()), L"the version block cannot be read");

  WORD* translation = nullptr;
  UINT length = 0;
  // The length is looked at only after the query succeeds, and must cover two WORDs, language and
  // code page, before both are read.
  const bool hasTranslation =
      VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
      length >= 2 * sizeof(WORD);
  PROBE_CHECK(hasTranslation, L"the version block names no language");
  if (hasTranslation) {
    PROBE_CHECK_EQ(L"version language (U.S. English)", static_cast<int>(translation[0]), 0x0409);
    PROBE_CHECK_EQ(L"version code page (Unicode)", static_cast<int>(translation[1]), 1200);
  }

  const struct {
    const wchar_t* name;
    const wchar_t* value;
  } strings[] = {{L"CompanyName", L"VYX"},          {L"FileDescription", L"VYX Tessel"},
                 {L"ProductName", L"VYX Tessel"},   {L"InternalName", L"Tessel"},
                 {L"OriginalFilename", L"Tessel.exe"}, {L"FileVersion", L"20261203.1"},
                 {L"ProductVersion", L"20261203.1"}};
  for (const auto& entry : strings) {
    wchar_t* value = nullptr;
    // The table's key is the language and code page in hexadecimal: 0409, then 04B0, which is
    // 1200. It is fixed here rather than built from the translation read above, so the two have to
    // be changed together.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + entry.name;
    const bool found = VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length);
    // A string that was not found is compared as "(absent)", which gives a readable report and
    // avoids building a wstring from a null pointer.
    PROBE_CHECK_EQ(std::wstring(L"version string ") + entry.name, std::wstring(found && value ? value : L"(absent)"),
                   std::wstring(entry.value));
  }
}

// Returns a copy of the resource, so the result stays valid after the module is freed. The
// explicit size keeps zero bytes, which icon data contains. Empty means the resource was not found
// or could not be read.
std::string ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type) {
  HRSRC resource = FindResourceW(module, name, type);
  if (!resource) return {};
  HGLOBAL loaded = LoadResource(module, resource);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  return bytes ? std::string(bytes, SizeofResource(module, resource)) : std::string();
}

// The first element `<tag ...>` at or after `from`, as the text between `<` and `>`; empty when there is none.
std::string Element(const std::string& xml, const std::string& tag, size_t from = 0) {
  // The tag is matched as a prefix: a search for dpiAware also matches dpiAwareness, so
  // ElementText needs dpiAware to come first in the manifest. A tag written with a namespace
  // prefix is not found.
  const size_t start = xml.find("<" + tag, from);
  if (start == std::string::npos) return {};
  const size_t end = xml.find('>', start);
  // The result keeps the opening bracket and stops before the closing one.
  return end == std::string::npos ? std::string() : xml.substr(start, end - start);
}

std::string Attribute(const std::string& element, const std::string& name) {
  // The leading space keeps a name from matching the tail of a longer one. It also means that the
  // attribute must follow a space, not a line break, and use double quotes without spaces around
  // the equals sign.
  const size_t start = element.find(" " + name + "=\"");
  if (start == std::string::npos) return "(absent)";
  // Skips the space, the name, the equals sign and the quote: 4 + 3 = 7 characters for "name".
  const size_t valueStart = start + name.size() + 3;
  return element.substr(valueStart, element.find('"', valueStart) - valueStart);
}

// The text content of the first `<tag ...>text</tag>`.
std::string ElementText(const std::string& xml, const std::string& tag) {
  const size_t start = xml.find("<" + tag);
  if (start == std::string::npos) return "(absent)";
  // Starting after the closing bracket skips attributes on the opening tag. White space around the
  // text is kept and would fail an exact comparison.
  const size_t textStart = xml.find('>', start) + 1;
  return xml.substr(textStart, xml.find("</" + tag, textStart) - textStart);
}

// Widens character by character, which is right for ASCII only. The reports need it because ToText
// has no overload for std::string.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Returning TRUE continues the enumeration; FALSE would stop the count at 1 and hide a second
// manifest.
BOOL CALLBACK CountResource(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

void CheckManifest(HMODULE module) {
  int manifests = 0;
  // Manifests with the names 1 and 2 would count as 2 and fail here, although the lookup of number
  // 1 below succeeds.
  EnumResourceNamesW(module, MAKEINTRESOURCEW(24), CountResource, reinterpret_cast<LONG_PTR>(&manifests));
  PROBE_CHECK_EQ(L"number of manifests", manifests, 1);
  const std::string xml = ResourceBytes(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  PROBE_CHECK(!xml.empty(), L"Tessel.exe has no process manifest (RT_MANIFEST 1)");
  if (xml.empty()) return;

  const std::string identity = Element(xml, "assemblyIdentity");
  PROBE_CHECK_EQ(L"assembly name", Wide(Attribute(identity, "name")), std::wstring(L"VYX.Tessel"));
  PROBE_CHECK_EQ(L"assembly version", Wide(Attribute(identity, "version")), std::wstring(L"1.0.0.0"));
  PROBE_CHECK_EQ(L"assembly type", Wide(Attribute(identity, "type")), std::wstring(L"win32"));
  PROBE_CHECK_EQ(L"assembly architecture", Wide(Attribute(identity, "processorArchitecture")), std::wstring(L"*"));

  // Searching from the dependency passes over the program's own identity, which must come first.
  // Without a dependency the start is npos, nothing is found, and both checks read "(absent)".
  const std::string controls = Element(xml, "assemblyIdentity", xml.find("<dependentAssembly"));
  PROBE_CHECK_EQ(L"dependency", Wide(Attribute(controls, "name")), std::wstring(L"Microsoft.Windows.Common-Controls"));
  PROBE_CHECK_EQ(L"dependency version", Wide(Attribute(controls, "version")), std::wstring(L"6.0.0.0"));

  const std::string level = Element(xml, "requestedExecutionLevel");
  PROBE_CHECK_EQ(L"execution level", Wide(Attribute(level, "level")), std::wstring(L"requireAdministrator"));
  PROBE_CHECK_EQ(L"UI access", Wide(Attribute(level, "uiAccess")), std::wstring(L"false"));

  PROBE_CHECK_EQ(L"dpiAware", Wide(ElementText(xml, "dpiAware")), std::wstring(L"true"));
  const std::wstring awareness = Wide(ElementText(xml, "dpiAwareness"));
  // Compared without regard to case, so "System" and "system" both pass, while dpiAware above must
  // be exactly "true".
  PROBE_CHECK(_wcsicmp(awareness.c_str(), L"system") == 0, L"dpiAwareness " + ToText(awareness) + L", expected System");
}

#pragma pack(push, 2)
// One image of an icon group as the resource stores it.
struct GroupIconEntry {
  BYTE width;   // 0 stands for 256
  BYTE height;  // 0 stands for 256
  BYTE colourCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  WORD id;  // of the RT_ICON resource
};
#pragma pack(pop)

void CheckIcon(HMODULE module) {
  const std::string group = ResourceBytes(module, MAKEINTRESOURCEW(IDI_APP_ICON), MAKEINTRESOURCEW(14));
  PROBE_CHECK(group.size() >= 6, L"Tessel.exe has no icon group 101");
  if (group.size() < 6) return;
  // The group starts with three WORDs, and the third, at offset 4, is the number of images.
  const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
  PROBE_CHECK_EQ(L"icon images", static_cast<int>(count), 9);
  PROBE_CHECK(group.size() >= 6 + count * sizeof(GroupIconEntry), L"the icon group is cut short");
  // Keeps the loop inside the data: nine images need 6 + 9 * 14 = 132 bytes.
  if (group.size() < 6 + count * sizeof(GroupIconEntry)) return;

  std::set<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    // Entry i starts at 6 + 14 * i. The 2-byte packing keeps the structure at 14 bytes; with
    // default alignment it would be 16, and every entry after the first would be misread.
    const auto* entry = reinterpret_cast<const GroupIconEntry*>(group.data() + 6 + i * sizeof(GroupIconEntry));
    const int size = entry->width == 0 ? 256 : entry->width;
    sizes.insert(size);
    const std::wstring name = L"icon image " + std::to_wstring(size);
    PROBE_CHECK_EQ(name + L" height", entry->height == 0 ? 256 : static_cast<int>(entry->height), size);
    PROBE_CHECK_EQ(name + L" bits per pixel", static_cast<int>(entry->bitCount), 32);
    const std::string image = ResourceBytes(module, MAKEINTRESOURCEW(entry->id), MAKEINTRESOURCEW(3));
    PROBE_CHECK(image.size() >= sizeof(BITMAPINFOHEADER), name + L" is missing");
    if (image.size() < sizeof(BITMAPINFOHEADER)) continue;
    // Each image must be stored as a bitmap; a PNG image has no such header and fails the width
    // check. biHeight is not compared with size because in an icon it counts colour and mask rows
    // together, 64 for a 32-pixel image.
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    PROBE_CHECK_EQ(name + L" bitmap width", static_cast<int>(header->biWidth), size);
    PROBE_CHECK_EQ(name + L" bitmap bits per pixel", static_cast<int>(header->biBitCount), 32);
  }
  // A set drops duplicates, so nine images with one size repeated pass the count above but fail
  // here.
  PROBE_CHECK(sizes == (std::set<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}),
              L"the icon's sizes are not 16, 20, 24, 32, 40, 48, 64, 128 and 256");
}

}  // namespace

void CheckResources(const std::wstring& exePath) {
  CheckVersionBlock(exePath);
  // Loaded as data, the program's code does not run and its imports are not resolved. The version
  // checks above work from the path, so they are reported even if this fails.
  HMODULE module = LoadLibraryExW(exePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  PROBE_CHECK(module != nullptr, L"Tessel.exe cannot be loaded as a data file");
  if (!module) return;
  CheckManifest(module);
  CheckIcon(module);
  FreeLibrary(module);
}
