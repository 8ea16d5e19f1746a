// The object hierarchy a minidriver walks (device, factory, filter, pin), the control mutex it shares, and the
// factory calls: reference-string collisions, interface states, and freeing create items by context.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/device_interface_bridge.h"
#include "tests/ks/ks_session.h"
#include "tests/ks/test_rig.h"

namespace {

size_t EnabledCaptureInterfaces() {
  platform::GuidBytes capture;
  std::memcpy(capture.bytes, &KSCATEGORY_CAPTURE, sizeof capture.bytes);
  size_t enabled = 0;
  for (const platform::InterfaceRecord& record : platform::InterfacesOfCategory(capture))
    enabled += record.enabled ? 1 : 0;
  return enabled;
}

class ObjectTree : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(session_.CreateCapturePin(), STATUS_SUCCESS); }
  ks_test::Rig rig_{1};
  ks_test::Session session_;
};

TEST_F(ObjectTree, ParentsChildrenAndSiblingsLinkUp) {
  PKSFILTER filter = session_.Filter();
  PKSPIN pin = session_.Pin();
  PKSFILTERFACTORY factory = KsFilterGetParentFilterFactory(filter);
  PKSDEVICE device = KsFilterFactoryGetParentDevice(factory);
  EXPECT_EQ(KsGetDevice(pin), device);
  EXPECT_EQ(KsFilterGetDevice(filter), device);
  EXPECT_EQ(KsPinGetParentFilter(pin), filter);
  EXPECT_EQ(KsGetParent(device), nullptr);
  EXPECT_EQ(factory->FilterDescriptor, filter->Descriptor);
  EXPECT_EQ(KsDeviceGetFirstChildFilterFactory(device), factory);
  EXPECT_EQ(KsFilterFactoryGetNextSiblingFilterFactory(factory), nullptr);
  EXPECT_EQ(KsFilterFactoryGetFirstChildFilter(factory), filter);
  EXPECT_EQ(KsFilterGetChildPinCount(filter, 0), 1u);
  EXPECT_EQ(KsFilterGetChildPinCount(filter, 1), 0u);
  EXPECT_EQ(KsFilterGetFirstChildPin(filter, 0), pin);
  EXPECT_EQ(KsPinGetNextSiblingPin(pin), nullptr);
  // Contexts are inherited down the tree until a Create replaces them.
  EXPECT_EQ(factory->Context, device->Context);
  EXPECT_NE(filter->Context, factory->Context);
}

TEST_F(ObjectTree, FactoriesRefuseATakenReferenceAndCanHideTheirInterfaces) {
  PKSFILTERFACTORY factory = KsFilterGetParentFilterFactory(session_.Filter());
  PKSDEVICE device = KsFilterFactoryGetParentDevice(factory);
  std::u16string reference = ks_test::ReferenceOf(0);
  EXPECT_EQ(KsCreateFilterFactory(device->FunctionalDeviceObject, factory->FilterDescriptor,
                                  reinterpret_cast<PWSTR>(reference.data()), nullptr, 0, nullptr, nullptr, nullptr),
            static_cast<NTSTATUS>(0xC0000035L));  // STATUS_OBJECT_NAME_COLLISION

  EXPECT_EQ(EnabledCaptureInterfaces(), 1u);
  EXPECT_EQ(KsFilterFactorySetDeviceClassesState(factory, FALSE), STATUS_SUCCESS);
  EXPECT_EQ(EnabledCaptureInterfaces(), 0u);
  EXPECT_EQ(KsFilterFactorySetDeviceClassesState(factory, TRUE), STATUS_SUCCESS);
  EXPECT_EQ(EnabledCaptureInterfaces(), 1u);

  KSDEVICE_HEADER header = *static_cast<KSDEVICE_HEADER*>(device->FunctionalDeviceObject->DeviceExtension);
  int unrelated = 0;
  EXPECT_EQ(KsFreeObjectCreateItemsByContext(header, &unrelated), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST(ObjectTreeDeathTest, APinUsesItsFiltersControlMutex) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ks_test::Rig rig(1);
        ks_test::Session session;
        session.CreateCapturePin();
        KsPinAcquireControl(session.Pin());
        KsFilterAcquireControl(session.Filter());
      },
      "not recursive");
}

}  // namespace
