// Device instances and device interfaces: ids built from the board's PCI identity, symbolic links, enable state.
#include "platform/kernel/device_interface.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/device_interface_bridge.h"
#include "platform/kernel/pnp_manager.h"

namespace platform {
namespace {

struct DeviceInstance {
  uint32_t devInst;
  std::u16string id;  // "PCI\VEN_1E7B&DEV_1106&SUBSYS_00000000&REV_01\4&0&0&0001"
  bool present;       // false once the device is removed
};

struct InterfaceEntry {
  GUID category;
  std::u16string referenceString;
  std::u16string symbolicLink;
  uint32_t devInst;
  PDEVICE_OBJECT physicalDevice;
  bool enabled;
};

struct Store {
  std::mutex lock;
  std::map<PDEVICE_OBJECT, uint32_t> current;  // the live instance of each physical device
  std::vector<DeviceInstance> instances;       // index devInst - 1
  std::vector<InterfaceEntry> interfaces;
};

Store& TheStore() {
  static Store* store = new Store;  // never destroyed: device objects may go away during process exit
  return *store;
}

std::u16string Ascii(const char* text) { return std::u16string(text, text + std::strlen(text)); }

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string Folded(std::u16string text) {
  for (char16_t& c : text) c = Fold(c);
  return text;
}

std::u16string GuidText(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return Ascii(text);
}

// "PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssssss&REV_rr\4&0&0&nnnn" for a board on the stand-in's PCI bus.
std::u16string InstanceIdOf(PDEVICE_OBJECT physicalDevice, uint32_t devInst) {
  char text[96];
  if (DeviceNode* node = NodeOfPhysicalDevice(physicalDevice)) {
    PciFunction& board = BoardOf(node);
    uint32_t ids = board.ReadConfigDword(0x00);
    uint32_t revision = board.ReadConfigDword(0x08) & 0xFF;
    uint32_t subsystem = board.ReadConfigDword(0x2C);
    std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X\\4&0&0&%04X", ids & 0xFFFF,
                  ids >> 16, subsystem >> 16, subsystem & 0xFFFF, revision, devInst);
  } else {
    std::snprintf(text, sizeof text, "ROOT\\OSTREL\\%04X", devInst);
  }
  return Ascii(text);
}

uint32_t BeginLocked(Store& store, PDEVICE_OBJECT physicalDevice) {
  uint32_t devInst = static_cast<uint32_t>(store.instances.size() + 1);
  store.instances.push_back(DeviceInstance{devInst, InstanceIdOf(physicalDevice, devInst), true});
  store.current[physicalDevice] = devInst;
  return devInst;
}

}  // namespace

uint32_t BeginDeviceInstance(PDEVICE_OBJECT physicalDevice) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  return BeginLocked(store, physicalDevice);
}

void EndDeviceInstance(PDEVICE_OBJECT physicalDevice) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  auto it = store.current.find(physicalDevice);
  if (it == store.current.end()) return;
  store.instances[it->second - 1].present = false;
  for (InterfaceEntry& entry : store.interfaces)
    if (entry.devInst == it->second) entry.enabled = false;
  store.current.erase(it);
}

uint32_t DevInstOf(PDEVICE_OBJECT physicalDevice) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  auto it = store.current.find(physicalDevice);
  return it != store.current.end() ? it->second : BeginLocked(store, physicalDevice);
}

std::u16string RegisterDeviceInterface(PDEVICE_OBJECT physicalDevice, const GUID& category,
                                       const std::u16string& referenceString) {
  uint32_t devInst = DevInstOf(physicalDevice);
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  for (const InterfaceEntry& entry : store.interfaces)
    if (entry.devInst == devInst && std::memcmp(&entry.category, &category, sizeof category) == 0 &&
        Folded(entry.referenceString) == Folded(referenceString))
      return entry.symbolicLink;
  std::u16string instance = store.instances[devInst - 1].id;
  for (char16_t& c : instance)
    if (c == u'\\') c = u'#';
  std::u16string link = u"\\\\?\\" + Folded(instance) + u"#" + GuidText(category);
  if (!referenceString.empty()) link += u"\\" + Folded(referenceString);
  store.interfaces.push_back(InterfaceEntry{category, referenceString, link, devInst, physicalDevice, false});
  return link;
}

NTSTATUS SetDeviceInterfaceState(const std::u16string& symbolicLink, bool enabled) {
  const std::u16string folded = Folded(symbolicLink);
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  for (InterfaceEntry& entry : store.interfaces) {
    if (entry.symbolicLink != folded) continue;
    if (entry.enabled == enabled) return enabled ? STATUS_OBJECT_NAME_EXISTS : STATUS_OBJECT_NAME_NOT_FOUND;
    entry.enabled = enabled && store.instances[entry.devInst - 1].present;
    return STATUS_SUCCESS;
  }
  return STATUS_OBJECT_NAME_NOT_FOUND;
}

void UnregisterDeviceInterface(const std::u16string& symbolicLink) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  std::erase_if(store.interfaces, [&](const InterfaceEntry& entry) { return entry.symbolicLink == symbolicLink; });
}

bool ResolveDeviceInterface(const std::u16string& path, PDEVICE_OBJECT* physicalDevice,
                            std::u16string* referenceString) {
  std::u16string folded = Folded(path);
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  for (const InterfaceEntry& entry : store.interfaces) {
    if (!entry.enabled || entry.symbolicLink != folded) continue;
    *physicalDevice = entry.physicalDevice;
    *referenceString = entry.referenceString;
    return true;
  }
  return false;
}

std::vector<InterfaceRecord> InterfacesOfCategory(const GuidBytes& category) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  std::vector<InterfaceRecord> records;
  for (const InterfaceEntry& entry : store.interfaces) {
    if (std::memcmp(&entry.category, category.bytes, sizeof category.bytes) != 0) continue;
    InterfaceRecord record{};
    std::memcpy(record.category.bytes, &entry.category, sizeof record.category.bytes);
    record.symbolicLink = entry.symbolicLink;
    record.devInst = entry.devInst;
    record.enabled = entry.enabled;
    record.devicePresent = store.instances[entry.devInst - 1].present;
    records.push_back(record);
  }
  return records;
}

}  // namespace platform
