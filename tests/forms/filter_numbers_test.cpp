// The shared numbering of a board's capture filters against the family's limit on filter numbers: 16 unless the
// description names its own, on a stand-in KS device without a board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/forms/device/filter_factories.h"
#include "platform/ks/filter_factory.h"
#include "platform/ks/ks_device.h"

namespace {

constexpr ULONG kChannels = 9;  // more inputs than any board, so that the numbers of one board cross the limit

struct SixteenFamily {
  static constexpr ULONG kMaxVideoChannels = kChannels;
  static constexpr ULONG kAudioChannels = kChannels + 1;
  static constexpr ULONG kLineInIndex = kChannels;
};

struct ThirtyTwoFamily : SixteenFamily {
  static constexpr ULONG kFilterNumbers = 32;
};

const KSFILTER_DESCRIPTOR kDescriptor = [] {
  KSFILTER_DESCRIPTOR descriptor{};
  descriptor.Version = KSFILTER_DESCRIPTOR_VERSION;
  return descriptor;
}();

struct OneDescriptor {
  static const KSFILTER_DESCRIPTOR* Video(ULONG) { return &kDescriptor; }
  static bool HasEmbeddedAudio(const void*) { return true; }
  static const KSFILTER_DESCRIPTOR* EmbeddedAudio(const void*, ULONG) { return &kDescriptor; }
  static const KSFILTER_DESCRIPTOR* LineIn(ULONG) { return nullptr; }
};

template <class Family>
struct NumberedDevice : forms::FilterFactories<Family, NumberedDevice<Family>> {
  PKSDEVICE m_pKsDevice = nullptr;
  ULONG m_nVideoChannels = kChannels;
  ULONG m_nBoardIndex = 0;
  ULONG m_nLineIn = 0;
};

class FilterNumbers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitKsObject(record_.ks, platform::KsObjectKind::kDevice, nullptr, &record_.mutex, &record_);
    extension_ = &record_;  // the device header, first in the functional device object's extension
    fdo_.DeviceExtension = &extension_;
    record_.ks.object.FunctionalDeviceObject = &fdo_;
  }

  // Creates the factories of a board with `index` and returns the status and the names made, then removes them.
  template <class Family>
  NTSTATUS Create(ULONG index, std::vector<std::u16string>& names) {
    NumberedDevice<Family> device{};
    device.m_pKsDevice = &record_.ks.object;
    device.m_nBoardIndex = index;
    const NTSTATUS status = forms::CreateCaptureFilterFactories<Family, OneDescriptor>(&device);
    EXPECT_FALSE(record_.mutex.HeldByCaller()) << "the device mutex is released on every exit";
    for (ULONG ch = 0; ch < kChannels; ++ch) {
      for (PKSFILTERFACTORY factory : {device.m_pVideoFactory[ch], device.m_pAudioFactory[ch]})
        if (factory != nullptr) names.push_back(platform::FactoryRecordOf(factory, "test")->referenceString);
    }
    device.FreeFilterFactories();
    return status;
  }

  platform::DeviceRecord record_;
  DEVICE_OBJECT fdo_{};
  PVOID extension_ = nullptr;
};

// Board index 3 numbers its nine inputs 27 to 35: a family with 32 numbers makes the filters of the first five
// (shown as 28 to 32) and fails at the sixth; the default limit of 16 refuses the first. Index 1 (9 to 17) crosses
// the default limit at its eighth input and stays inside 32.
TEST_F(FilterNumbers, TheNumbersStopAtTheFamilysLimit) {
  struct Case {
    const char* name;
    NTSTATUS (FilterNumbers::*create)(ULONG, std::vector<std::u16string>&);
    ULONG index;
    NTSTATUS status;
    ULONG made;  // video filters made before the limit
    ULONG firstShown;
  };
  const Case cases[] = {
      {"32, index 3", &FilterNumbers::Create<ThirtyTwoFamily>, 3, STATUS_UNSUCCESSFUL, 5, 28},
      {"32, index 1", &FilterNumbers::Create<ThirtyTwoFamily>, 1, STATUS_SUCCESS, 9, 10},
      {"16, index 3", &FilterNumbers::Create<SixteenFamily>, 3, STATUS_UNSUCCESSFUL, 0, 0},
      {"16, index 1", &FilterNumbers::Create<SixteenFamily>, 1, STATUS_UNSUCCESSFUL, 7, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::u16string> names;
    EXPECT_EQ((this->*c.create)(c.index, names), c.status);
    std::vector<std::u16string> expected;
    for (ULONG k = 0; k < c.made; ++k) {
      const std::string shown = std::to_string(c.firstShown + k);
      const std::u16string number(shown.begin(), shown.end());
      expected.push_back(u"HDVideo" + number);
      expected.push_back(u"HDAudio" + number);
    }
    EXPECT_TRUE(names == expected) << names.size() << " names";
  }
}

}  // namespace
