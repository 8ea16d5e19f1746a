// DMA: common buffers in the bus-address map, board transfers through it, knobs, quarantine and misuse.
#include <gtest/gtest.h>

#include <ntddk.h>

#include <cstring>

#include "platform/kernel/debug_log.h"
#include "platform/kernel/dma_memory.h"
#include "platform/kernel/fault_knobs.h"
#include "platform/kernel/pnp_manager.h"
#include "tests/platform/test_board.h"

namespace {

using platform_test::TestBoard;

DEVICE_DESCRIPTION BusMaster(bool dma64 = true) {
  DEVICE_DESCRIPTION description{};
  description.Version = DEVICE_DESCRIPTION_VERSION;
  description.Master = TRUE;
  description.Dma32BitAddresses = TRUE;
  description.Dma64BitAddresses = dma64;
  description.DmaChannel = 0xFFFFFFFF;
  description.InterfaceType = PCIBus;
  description.DmaWidth = Width64Bits;
  description.MaximumLength = 0xFFFFFFFF;
  return description;
}

class Dma : public ::testing::Test {
 protected:
  PDMA_ADAPTER Adapter(platform::DeviceNode* node, bool dma64 = true) {
    DEVICE_DESCRIPTION description = BusMaster(dma64);
    ULONG mapRegisters = 0;
    PDMA_ADAPTER adapter = IoGetDmaAdapter(machine_.PhysicalDeviceOf(node), &description, &mapRegisters);
    EXPECT_NE(adapter, nullptr);
    EXPECT_GT(mapRegisters, 0u);
    return adapter;
  }
  struct Block {
    PVOID host;
    uint64_t bus;
  };
  Block Allocate(PDMA_ADAPTER adapter, ULONG length) {
    PHYSICAL_ADDRESS logical{};
    PVOID host = adapter->DmaOperations->AllocateCommonBuffer(adapter, length, &logical, FALSE);
    return Block{host, static_cast<uint64_t>(logical.QuadPart)};
  }
  void Free(PDMA_ADAPTER adapter, ULONG length, Block block) {
    PHYSICAL_ADDRESS logical;
    logical.QuadPart = static_cast<LONGLONG>(block.bus);
    adapter->DmaOperations->FreeCommonBuffer(adapter, length, logical, block.host, FALSE);
  }

  TestBoard board_{{.barAddress = 0xE0000000}};
  TestBoard other_{{.line = 4, .barAddress = 0xE0100000}};
  platform::Machine machine_{platform_test::BareDriverEntry};
  platform::DeviceNode* node_ = machine_.Plug(board_);
  platform::DeviceNode* otherNode_ = machine_.Plug(other_);
};

TEST_F(Dma, BoardTransfersLandInTheCommonBufferAtTheirBusAddress) {
  PDMA_ADAPTER adapter = Adapter(node_);
  Block block = Allocate(adapter, 0x500000);
  ASSERT_NE(block.host, nullptr);
  EXPECT_EQ(block.bus % PAGE_SIZE, 0u);
  EXPECT_LT(block.bus + 0x500000, 0x100000000ull);
  EXPECT_EQ(block.bus >> 29, (block.bus + 0x500000 - 1) >> 29);  // inside one 512 MiB window

  const char text[] = "frame part";
  ASSERT_TRUE(board_.Bus()->DmaWrite(block.bus + 0x1000, text, sizeof text));
  EXPECT_EQ(std::memcmp(static_cast<char*>(block.host) + 0x1000, text, sizeof text), 0);
  char back[sizeof text] = {};
  ASSERT_TRUE(board_.Bus()->DmaRead(block.bus + 0x1000, back, sizeof back));
  EXPECT_STREQ(back, text);
  EXPECT_EQ(platform::StrayDmaCount(), 0u);

  Free(adapter, 0x500000, block);
  adapter->DmaOperations->PutDmaAdapter(adapter);
  EXPECT_TRUE(platform::LiveCommonBuffers().empty());
}

TEST_F(Dma, TransfersOutsideALiveBufferOfTheBoardsOwnAdapterAreRefusedAndCounted) {
  platform::ClearDebugLog();
  PDMA_ADAPTER adapter = Adapter(node_);
  Block block = Allocate(adapter, 0x3000);
  uint8_t data[0x20] = {};
  struct Case {
    const char* name;
    TestBoard* board;
    uint64_t bus;
  };
  const Case cases[] = {
      {"runs past the end", &board_, block.bus + 0x3000 - 0x10},
      {"before the start", &board_, block.bus - 0x10},
      {"another board's buffer", &other_, block.bus},
  };
  uint64_t strays = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.board->Bus()->DmaWrite(c.bus, data, sizeof data));
    EXPECT_EQ(platform::StrayDmaCount(), ++strays);
  }
  EXPECT_FALSE(board_.Bus()->DmaRead(block.bus + 0x3000, data, 1));
  EXPECT_EQ(platform::DebugLogLinesWith("[SIM] DMA write outside a live common buffer").size(), 3u);
  Free(adapter, 0x3000, block);
  EXPECT_FALSE(board_.Bus()->DmaWrite(block.bus, data, sizeof data));  // freed memory
  adapter->DmaOperations->PutDmaAdapter(adapter);
}

TEST_F(Dma, PlacementsPutBuffersAbove4GiBOrAcrossA512MiBBoundary) {
  PDMA_ADAPTER adapter = Adapter(node_);
  platform::PlaceNextCommonBufferAt(0x180000000ull);
  platform::PlaceNextCommonBufferAt(0x3FFFE000ull);
  Block high = Allocate(adapter, 0x5000);
  Block straddling = Allocate(adapter, 0x5000);
  Block normal = Allocate(adapter, 0x5000);
  EXPECT_EQ(high.bus, 0x180000000ull);
  EXPECT_EQ(straddling.bus, 0x3FFFE000ull);
  EXPECT_LT(normal.bus, 0x100000000ull);
  uint32_t word = 0x55AAAA55;
  EXPECT_TRUE(board_.Bus()->DmaWrite(0x180000000ull + 0x4FFC, &word, 4));
  EXPECT_TRUE(board_.Bus()->DmaWrite(0x40000000ull, &word, 4));  // past the boundary, still inside the block
  for (Block block : {high, straddling, normal}) Free(adapter, 0x5000, block);
  adapter->DmaOperations->PutDmaAdapter(adapter);
}

TEST_F(Dma, FaultKnobsFailTheAdapterAndChosenAllocations) {
  platform::FailNextDmaAdapter();
  DEVICE_DESCRIPTION description = BusMaster();
  ULONG mapRegisters = 77;
  EXPECT_EQ(IoGetDmaAdapter(machine_.PhysicalDeviceOf(node_), &description, &mapRegisters), nullptr);
  EXPECT_EQ(mapRegisters, 0u);

  PDMA_ADAPTER adapter = Adapter(node_);
  platform::FailNextCommonBufferAllocations(1, 2);  // the third allocation fails
  Block blocks[4];
  for (Block& block : blocks) block = Allocate(adapter, 0x1000);
  EXPECT_NE(blocks[0].host, nullptr);
  EXPECT_NE(blocks[1].host, nullptr);
  EXPECT_EQ(blocks[2].host, nullptr);
  EXPECT_NE(blocks[3].host, nullptr);
  for (Block block : blocks)
    if (block.host != nullptr) Free(adapter, 0x1000, block);
  adapter->DmaOperations->PutDmaAdapter(adapter);
}

TEST(DmaQuarantine, BuffersKeptPastTheAdapterStayWritableAndAreListedAtTheEnd) {
  platform::ClearDebugLog();
  TestBoard board({.barAddress = 0xE0000000});
  {
    platform::Machine machine(platform_test::BareDriverEntry);
    platform::DeviceNode* node = machine.Plug(board);
    DEVICE_DESCRIPTION description = BusMaster();
    ULONG mapRegisters = 0;
    PDMA_ADAPTER adapter = IoGetDmaAdapter(machine.PhysicalDeviceOf(node), &description, &mapRegisters);
    PHYSICAL_ADDRESS logical;
    ASSERT_NE(adapter->DmaOperations->AllocateCommonBuffer(adapter, 0x2000, &logical, FALSE), nullptr);
    adapter->DmaOperations->PutDmaAdapter(adapter);
    machine.Remove(node);
    // The board may go on writing into memory the driver kept for it.
    uint32_t word = 1;
    EXPECT_TRUE(board.Bus()->DmaWrite(static_cast<uint64_t>(logical.QuadPart), &word, 4));
    ASSERT_EQ(platform::LiveCommonBuffers().size(), 1u);
    EXPECT_TRUE(platform::LiveCommonBuffers()[0].adapterPut);
    EXPECT_EQ(platform::LiveDmaAdaptersOf(node), 0u);
  }
  EXPECT_TRUE(platform::DebugLogContains("[PLATFORM] common buffer never freed"));
  EXPECT_TRUE(platform::LiveCommonBuffers().empty());
}

TEST(DmaDeathTest, MisuseStopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestBoard board({.barAddress = 0xE0000000});
  platform::Machine machine(platform_test::BareDriverEntry);
  PDEVICE_OBJECT pdo = machine.PhysicalDeviceOf(machine.Plug(board));
  DEVICE_DESCRIPTION wide = BusMaster(true);
  DEVICE_DESCRIPTION narrow = BusMaster(false);
  ULONG mapRegisters = 0;
  EXPECT_DEATH(
      {
        PDMA_ADAPTER adapter = IoGetDmaAdapter(pdo, &wide, &mapRegisters);
        PHYSICAL_ADDRESS logical;
        PVOID host = adapter->DmaOperations->AllocateCommonBuffer(adapter, 0x2000, &logical, FALSE);
        adapter->DmaOperations->FreeCommonBuffer(adapter, 0x1000, logical, host, FALSE);
      },
      "STOP 0x000000C4.*FreeCommonBuffer: the length");
  EXPECT_DEATH(
      {
        PDMA_ADAPTER adapter = IoGetDmaAdapter(pdo, &wide, &mapRegisters);
        adapter->DmaOperations->PutDmaAdapter(adapter);
        PHYSICAL_ADDRESS logical;
        adapter->DmaOperations->AllocateCommonBuffer(adapter, 0x2000, &logical, FALSE);
      },
      "STOP 0x000000C4.*the DMA adapter was already released");
  EXPECT_DEATH(
      {
        PDMA_ADAPTER adapter = IoGetDmaAdapter(pdo, &narrow, &mapRegisters);
        platform::PlaceNextCommonBufferAt(0x180000000ull);
        PHYSICAL_ADDRESS logical;
        adapter->DmaOperations->AllocateCommonBuffer(adapter, 0x2000, &logical, FALSE);
      },
      "beyond a 32-bit adapter's reach");
  EXPECT_DEATH(
      {
        DEVICE_OBJECT notAPdo{};
        IoGetDmaAdapter(&notAPdo, &wide, &mapRegisters);
      },
      "not a physical device object");
}

}  // namespace
