// Handles closed on one thread while another thread's requests on them are still in flight, as a multi-threaded
// application may do: the requests come back (with their answer or ERROR_INVALID_HANDLE) and the object goes away
// only after the last of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/ks/test_driver_control.h"
#include "tests/ks/test_rig.h"
#include "tests/user/ks_app.h"

namespace {

constexpr int kCloses = 200;

// Sends state and instance-count requests to `object` until it stops being a handle; counts those answered.
void AskUntilClosed(HANDLE object, HANDLE filter, std::atomic<bool>& started, std::atomic<int>& answered) {
  for (;;) {
    KSSTATE state = KSSTATE_STOP;
    DWORD returned = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL ok = ks_app::Property(object, KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, KSPROPERTY_TYPE_GET,
                                     &state, sizeof state, &returned);
    started = true;
    if (!ok && GetLastError() == ERROR_INVALID_HANDLE) return;
    if (ok) ++answered;
    KSPIN_CINSTANCES instances{};
    if (filter != nullptr)
      ks_app::PinProperty(filter, ks_test::kCapturePin, KSPROPERTY_PIN_CINSTANCES, &instances, sizeof instances,
                          &returned);
  }
}

TEST(CloseRace, APinClosedWhileAnotherThreadAsksItAnswersOrRefusesTheHandle) {
  ks_test::Rig rig(1);
  HANDLE filter = ks_app::OpenFilter(ks_app::Interfaces(KSCATEGORY_CAPTURE).at(0).path);
  ASSERT_NE(filter, INVALID_HANDLE_VALUE);
  const std::vector<uint64_t> format = ks_app::Intersect(filter, ks_test::kCapturePin, ks_app::VideoRange(64, 48));
  ASSERT_FALSE(format.empty());
  std::atomic<int> answered{0};
  for (int i = 0; i < kCloses; ++i) {
    HANDLE pin = nullptr;
    ASSERT_EQ(ks_app::CreatePin(filter, ks_test::kCapturePin, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &pin),
              0u);
    ASSERT_TRUE(ks_app::SetState(pin, KSSTATE_ACQUIRE));
    std::atomic<bool> started{false};
    std::thread asker(AskUntilClosed, pin, filter, std::ref(started), std::ref(answered));
    while (!started) std::this_thread::yield();
    EXPECT_TRUE(CloseHandle(pin));
    asker.join();
  }
  EXPECT_GT(answered.load(), 0);
  // Every pin is gone once its last request came back: a new one can be created.
  HANDLE pin = nullptr;
  EXPECT_EQ(ks_app::CreatePin(filter, ks_test::kCapturePin, reinterpret_cast<const KSDATAFORMAT*>(format.data()), &pin),
            0u);
  if (pin != nullptr) CloseHandle(pin);
  CloseHandle(filter);
}

TEST(CloseRace, AFilterClosedWhileAnotherThreadAsksItAnswersOrRefusesTheHandle) {
  ks_test::Rig rig(1);
  const std::wstring path = ks_app::Interfaces(KSCATEGORY_CAPTURE).at(0).path;
  std::atomic<int> answered{0};
  for (int i = 0; i < kCloses; ++i) {
    HANDLE filter = ks_app::OpenFilter(path);
    ASSERT_NE(filter, INVALID_HANDLE_VALUE);
    std::atomic<bool> started{false};
    std::thread asker([&] {
      for (;;) {
        KSPIN_CINSTANCES instances{};
        DWORD returned = 0;
        SetLastError(ERROR_SUCCESS);
        const BOOL ok = ks_app::PinProperty(filter, ks_test::kCapturePin, KSPROPERTY_PIN_CINSTANCES, &instances,
                                            sizeof instances, &returned);
        started = true;
        if (!ok && GetLastError() == ERROR_INVALID_HANDLE) return;
        if (ok) ++answered;
      }
    });
    while (!started) std::this_thread::yield();
    EXPECT_TRUE(CloseHandle(filter));
    asker.join();
  }
  EXPECT_GT(answered.load(), 0);
}

}  // namespace
