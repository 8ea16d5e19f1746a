// Extended-state saves: nested saves restored in order, the save's failure, and every way of mispairing them stopped.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <thread>

#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/xstate.h"

namespace {

TEST(ExtendedState, NestedSavesRestoreInReverseOrder) {
  XSTATE_SAVE outer, inner;
  ASSERT_EQ(KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &outer), STATUS_SUCCESS);
  KIRQL old = KfRaiseIrql(DISPATCH_LEVEL);
  ASSERT_EQ(KeSaveExtendedProcessorState(XSTATE_MASK_LEGACY | XSTATE_MASK_AVX, &inner), STATUS_SUCCESS);
  EXPECT_EQ(platform::OpenExtendedStateSaves(), 2);
  KeRestoreExtendedProcessorState(&inner);
  KeLowerIrql(old);
  KeRestoreExtendedProcessorState(&outer);
  EXPECT_EQ(platform::OpenExtendedStateSaves(), 0);

  // Each thread keeps its own saves.
  ASSERT_EQ(KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &outer), STATUS_SUCCESS);
  std::thread([] {
    XSTATE_SAVE own;
    EXPECT_EQ(platform::OpenExtendedStateSaves(), 0);
    ASSERT_EQ(KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &own), STATUS_SUCCESS);
    KeRestoreExtendedProcessorState(&own);
  }).join();
  KeRestoreExtendedProcessorState(&outer);
}

TEST(ExtendedState, AFailedSaveLeavesNothingToRestore) {
  platform::FailNextExtendedStateSave();
  XSTATE_SAVE save;
  EXPECT_EQ(KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &save), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(platform::OpenExtendedStateSaves(), 0);
  // The knob is used up by one save.
  ASSERT_EQ(KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &save), STATUS_SUCCESS);
  KeRestoreExtendedProcessorState(&save);
}

TEST(ExtendedStateDeathTest, MispairedSavesStopTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    void (*misuse)();
    const char* stop;
  };
  const Case cases[] = {
      {"restore without a save", [] { XSTATE_SAVE save{}; KeRestoreExtendedProcessorState(&save); }, "STOP 0xDEADDEAD"},
      {"restore twice",
       [] {
         XSTATE_SAVE save;
         KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &save);
         KeRestoreExtendedProcessorState(&save);
         KeRestoreExtendedProcessorState(&save);
       },
       "already restored"},
      {"outer restored first",
       [] {
         XSTATE_SAVE outer, inner;
         KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &outer);
         KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &inner);
         KeRestoreExtendedProcessorState(&outer);
       },
       "later saves"},
      {"restored at another IRQL",
       [] {
         XSTATE_SAVE save;
         KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &save);
         KfRaiseIrql(DISPATCH_LEVEL);
         KeRestoreExtendedProcessorState(&save);
       },
       "STOP 0x000000C8"},
      {"restored on another thread",
       [] {
         XSTATE_SAVE save;
         KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &save);
         std::thread([&] { KeRestoreExtendedProcessorState(&save); }).join();
       },
       "did not make"},
      {"saved above DISPATCH_LEVEL",
       [] {
         XSTATE_SAVE save;
         KfRaiseIrql(HIGH_LEVEL);
         KeSaveExtendedProcessorState(XSTATE_MASK_AVX, &save);
       },
       "STOP 0x0000000A"},
      {"a feature the system did not enable",
       [] {
         XSTATE_SAVE save;
         KeSaveExtendedProcessorState(XSTATE_MASK_AVX | (1ULL << 7), &save);
       },
       "not enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.misuse(), c.stop);
  }
}

}  // namespace
