// Property requests on a filter handle: the class driver's pin and general sets, the minidriver's own set, the size
// checks the class driver makes, basic support, and data intersection.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"
#include "tests/user/ks_app.h"

namespace {

const GUID kTestSet = {KS_TEST_PROPSET};

class FilterProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<ks_app::Interface> found = ks_app::Interfaces(KSCATEGORY_CAPTURE);
    ASSERT_EQ(found.size(), 1u);
    filter_ = ks_app::OpenFilter(found[0].path);
    ASSERT_NE(filter_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override { CloseHandle(filter_); }

  ks_test::Rig rig_{1};
  HANDLE filter_ = INVALID_HANDLE_VALUE;
};

TEST_F(FilterProperties, PinFactoriesDescribeThemselves) {
  DWORD returned = 0;
  ULONG count = 0;
  ASSERT_TRUE(ks_app::Property(filter_, KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, KSPROPERTY_TYPE_GET, &count,
                               sizeof count, &returned));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(returned, sizeof count);

  KSPIN_CINSTANCES instances{};
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kPreviewPin, KSPROPERTY_PIN_CINSTANCES, &instances,
                                  sizeof instances, &returned));
  EXPECT_EQ(instances.PossibleCount, 1u);
  EXPECT_EQ(instances.CurrentCount, 0u);
  KSPIN_DATAFLOW flow{};
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_DATAFLOW, &flow, sizeof flow, &returned));
  EXPECT_EQ(flow, KSPIN_DATAFLOW_OUT);
  GUID category{};
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_CATEGORY, &category, sizeof category,
                                  &returned));
  EXPECT_TRUE(IsEqualGUID(category, PINNAME_VIDEO_CAPTURE));

  // The name is a UTF-16 string; a size query comes first.
  EXPECT_FALSE(ks_app::PinProperty(filter_, ks_test::kPreviewPin, KSPROPERTY_PIN_NAME, nullptr, 0, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  ASSERT_EQ(returned, sizeof(u"Preview"));
  char16_t name[8] = {};
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kPreviewPin, KSPROPERTY_PIN_NAME, name, sizeof name, &returned));
  EXPECT_EQ(std::u16string(name), u"Preview");

  EXPECT_FALSE(ks_app::PinProperty(filter_, 2, KSPROPERTY_PIN_DATAFLOW, &flow, sizeof flow, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FilterProperties, DataRangesAnswerAsASizedList) {
  DWORD returned = 0;
  EXPECT_FALSE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_DATARANGES, nullptr, 0, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  const DWORD total = sizeof(KSMULTIPLE_ITEM) + ks_test::kCaptureRangeCount * sizeof(KS_DATARANGE_VIDEO);
  EXPECT_EQ(returned, total);

  ULONG size = 0;
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_DATARANGES, &size, sizeof size, &returned));
  EXPECT_EQ(size, total);
  KSMULTIPLE_ITEM header{};
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_DATARANGES, &header, sizeof header,
                                  &returned));
  EXPECT_EQ(header.Count, ks_test::kCaptureRangeCount);
  std::vector<uint8_t> small(total - 1);
  EXPECT_FALSE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_DATARANGES, small.data(),
                                   static_cast<ULONG>(small.size()), &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);

  std::vector<uint64_t> list((total + 7) / 8);
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_DATARANGES, list.data(), total, &returned));
  EXPECT_EQ(returned, total);
  auto* range = reinterpret_cast<KS_DATARANGE_VIDEO*>(reinterpret_cast<KSMULTIPLE_ITEM*>(list.data()) + 1);
  EXPECT_EQ(range[1].VideoInfoHeader.bmiHeader.biWidth, 32);
  EXPECT_TRUE(IsEqualGUID(range[2].DataRange.Specifier, KSDATAFORMAT_SPECIFIER_VIDEOINFO));
}

TEST_F(FilterProperties, ADescriptorEditedAtCreateIsWhatTheFilterAnswersFrom) {
  rig_.SetDeviceValue(0, u"TesselSettings", ks_test::kSettingsFirstRangeOnly);
  HANDLE edited = ks_app::OpenFilter(ks_app::Interfaces(KSCATEGORY_CAPTURE)[0].path);
  ASSERT_NE(edited, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ks_test::LastSettingsRead(), ks_test::kSettingsFirstRangeOnly);
  KSMULTIPLE_ITEM header{};
  DWORD returned = 0;
  ASSERT_TRUE(ks_app::PinProperty(edited, ks_test::kCapturePin, KSPROPERTY_PIN_DATARANGES, &header, sizeof header,
                                  &returned));
  EXPECT_EQ(header.Count, 1u);
  ASSERT_TRUE(ks_app::PinProperty(filter_, ks_test::kCapturePin, KSPROPERTY_PIN_DATARANGES, &header, sizeof header,
                                  &returned));
  EXPECT_EQ(header.Count, ks_test::kCaptureRangeCount) << "the filter opened before keeps the shared descriptor";
  // A pin created on the edited filter is matched against its edited ranges: the RGB24 range is gone.
  std::vector<uint64_t> format = ks_app::Intersect(filter_, ks_test::kCapturePin, ks_app::VideoRange(64, 48));
  ASSERT_FALSE(format.empty());
  auto* rgb = reinterpret_cast<KS_DATAFORMAT_VIDEOINFOHEADER*>(format.data());
  rgb->DataFormat.SubFormat = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
  rgb->VideoInfoHeader.bmiHeader.biCompression = 0;
  HANDLE pin = nullptr;
  EXPECT_EQ(ks_app::CreatePin(edited, ks_test::kCapturePin, &rgb->DataFormat, &pin), static_cast<DWORD>(ERROR_NO_MATCH));
  ASSERT_EQ(ks_app::CreatePin(filter_, ks_test::kCapturePin, &rgb->DataFormat, &pin), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(pin));
  EXPECT_TRUE(CloseHandle(edited));
}

TEST_F(FilterProperties, ClassDriverChecksSizesBeforeTheHandlerRuns) {
  DWORD returned = 0;
  ULONG open = 0;
  // A value buffer of zero bytes is a size query: the item's MinData comes back with ERROR_MORE_DATA.
  EXPECT_FALSE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyRecord, KSPROPERTY_TYPE_GET, nullptr, 0, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(returned, 16u);
  EXPECT_FALSE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyRecord, KSPROPERTY_TYPE_GET, &open, sizeof open,
                                &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(returned, 0u);
  ULONG record[4] = {};
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyRecord, KSPROPERTY_TYPE_GET, record, sizeof record,
                               &returned));
  EXPECT_EQ(returned, 16u);
  EXPECT_EQ(record[0], ks_test::kComponentVersion);

  // A request shorter than the item's MinProperty is refused.
  DWORD shortRequest[5] = {};
  std::memcpy(shortRequest, &kTestSet, sizeof kTestSet);
  EXPECT_FALSE(DeviceIoControl(filter_, IOCTL_KS_PROPERTY, shortRequest, sizeof shortRequest, &open, sizeof open,
                               &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
}

TEST_F(FilterProperties, UnknownSetsItemsAndOperationsFailAsWindowsReportsThem) {
  struct Case {
    GUID set;
    ULONG id;
    ULONG flags;
    DWORD error;
  };
  const GUID unknownSet = {0x12345678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
  const Case cases[] = {
      {unknownSet, 0, KSPROPERTY_TYPE_GET, ERROR_SET_NOT_FOUND},
      {kTestSet, 9, KSPROPERTY_TYPE_GET, ERROR_NOT_FOUND},
      {KSPROPSETID_Pin, 99, KSPROPERTY_TYPE_GET, ERROR_NOT_FOUND},
      {kTestSet, ks_test::kPropertyOpenFilters, KSPROPERTY_TYPE_SET, ERROR_INVALID_FUNCTION},
      {KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_GET, ERROR_SET_NOT_FOUND},
  };
  for (const Case& c : cases) {
    ULONG value = 0;
    DWORD returned = 7;
    EXPECT_FALSE(ks_app::Property(filter_, c.set, c.id, c.flags, &value, sizeof value, &returned)) << c.id;
    EXPECT_EQ(GetLastError(), c.error) << c.id;
    EXPECT_EQ(returned, 0u);
  }
}

TEST_F(FilterProperties, MinidriverItemsGetAndSetAndDescribeTheirValues) {
  DWORD returned = 0;
  LONG level = 0;
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyLevel, KSPROPERTY_TYPE_GET, &level, sizeof level,
                               &returned));
  EXPECT_EQ(level, 50);
  EXPECT_EQ(returned, sizeof level) << "a handler that sets no length answers the item's MinData";
  level = 77;
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyLevel, KSPROPERTY_TYPE_SET, &level, sizeof level,
                               &returned));
  level = 0;
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyLevel, KSPROPERTY_TYPE_GET, &level, sizeof level,
                               &returned));
  EXPECT_EQ(level, 77);

  ULONG access = 0;
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyLevel, KSPROPERTY_TYPE_BASICSUPPORT, &access,
                               sizeof access, &returned));
  EXPECT_EQ(access, static_cast<ULONG>(KSPROPERTY_TYPE_BASICSUPPORT | KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET));
  KSPROPERTY_DESCRIPTION description{};
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyLevel, KSPROPERTY_TYPE_BASICSUPPORT, &description,
                               sizeof description, &returned));
  EXPECT_EQ(description.PropTypeSet.Id, static_cast<ULONG>(VT_I4));
  EXPECT_EQ(description.MembersListCount, 2u);
  const ULONG total = description.DescriptionSize;
  ASSERT_EQ(total, sizeof description + 2 * sizeof(KSPROPERTY_MEMBERSHEADER) + sizeof(KSPROPERTY_STEPPING_LONG) +
                       sizeof(LONG));
  std::vector<uint8_t> full(total);
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyLevel, KSPROPERTY_TYPE_BASICSUPPORT, full.data(),
                               total, &returned));
  auto* members = reinterpret_cast<KSPROPERTY_MEMBERSHEADER*>(full.data() + sizeof description);
  EXPECT_EQ(members->MembersFlags, static_cast<ULONG>(KSPROPERTY_MEMBER_STEPPEDRANGES));
  auto* stepping = reinterpret_cast<KSPROPERTY_STEPPING_LONG*>(members + 1);
  EXPECT_EQ(stepping->Bounds.SignedMaximum, 100);

  LONG defaults[16] = {};
  ASSERT_TRUE(ks_app::Property(filter_, kTestSet, ks_test::kPropertyLevel, KSPROPERTY_TYPE_DEFAULTVALUES, defaults,
                               sizeof defaults, &returned));
  auto* defaultsDescription = reinterpret_cast<KSPROPERTY_DESCRIPTION*>(defaults);
  EXPECT_EQ(defaultsDescription->MembersListCount, 1u);
  EXPECT_EQ(reinterpret_cast<LONG*>(reinterpret_cast<uint8_t*>(defaults) + sizeof description +
                                    sizeof(KSPROPERTY_MEMBERSHEADER))[0],
            50);
}

TEST_F(FilterProperties, GeneralComponentIdComesFromTheDescriptor) {
  KSCOMPONENTID id{};
  DWORD returned = 0;
  ASSERT_TRUE(ks_app::Property(filter_, KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, KSPROPERTY_TYPE_GET, &id,
                               sizeof id, &returned));
  EXPECT_EQ(id.Version, ks_test::kComponentVersion);
  EXPECT_EQ(id.Revision, ks_test::kComponentRevision);
}

TEST_F(FilterProperties, IntersectionTriesTheCallersRangesInOrderAndAnswersSizeQueries) {
  std::vector<uint64_t> format = ks_app::Intersect(filter_, ks_test::kCapturePin, ks_app::VideoRange(32, 24));
  ASSERT_EQ(format.size() * 8, (sizeof(KS_DATAFORMAT_VIDEOINFOHEADER) + 7) / 8 * 8);
  auto* video = reinterpret_cast<KS_DATAFORMAT_VIDEOINFOHEADER*>(format.data());
  EXPECT_EQ(video->DataFormat.FormatSize, sizeof(KS_DATAFORMAT_VIDEOINFOHEADER));
  EXPECT_EQ(video->VideoInfoHeader.bmiHeader.biWidth, 32);
  EXPECT_TRUE(ks_app::Intersect(filter_, ks_test::kCapturePin, ks_app::VideoRange(33, 24)).empty());

  // Two caller ranges: the first that the pin can serve wins; a short buffer is refused without data.
  struct {
    KSP_PIN pin;
    KSMULTIPLE_ITEM ranges;
    KS_DATARANGE_VIDEO first;
    KS_DATARANGE_VIDEO second;
  } request{};
  request.pin.Property.Set = KSPROPSETID_Pin;
  request.pin.Property.Id = KSPROPERTY_PIN_DATAINTERSECTION;
  request.pin.Property.Flags = KSPROPERTY_TYPE_GET;
  request.pin.PinId = ks_test::kCapturePin;
  request.ranges = {sizeof(KSMULTIPLE_ITEM) + 2 * sizeof(KS_DATARANGE_VIDEO), 2};
  request.first = ks_app::VideoRange(10, 10);
  request.second = ks_app::VideoRange(64, 48);
  KS_DATAFORMAT_VIDEOINFOHEADER answer{};
  DWORD returned = 0;
  EXPECT_FALSE(DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &request, sizeof request, &answer, sizeof answer - 8,
                               &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &request, sizeof request, &answer, sizeof answer, &returned,
                              nullptr));
  EXPECT_EQ(returned, sizeof answer);
  EXPECT_EQ(answer.VideoInfoHeader.bmiHeader.biWidth, 64);

  // A caller range claiming more bytes than the request holds never reaches the handler.
  request.second.DataRange.FormatSize = 4096;
  EXPECT_FALSE(DeviceIoControl(filter_, IOCTL_KS_PROPERTY, &request, sizeof request, &answer, sizeof answer, &returned,
                               nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
