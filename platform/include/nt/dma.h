// DMA adapters: the bus-master adapter object of a device and its common buffers.
#pragma once

#include "nt/ntdef.h"
#include "nt/io.h"

#define DEVICE_DESCRIPTION_VERSION 0
#define DEVICE_DESCRIPTION_VERSION1 1
#define DEVICE_DESCRIPTION_VERSION2 2

typedef enum _DMA_WIDTH { Width8Bits, Width16Bits, Width32Bits, Width64Bits, WidthNoWrap, MaximumDmaWidth } DMA_WIDTH;
typedef enum _DMA_SPEED { Compatible, TypeA, TypeB, TypeC, TypeF, MaximumDmaSpeed } DMA_SPEED;

typedef struct _DEVICE_DESCRIPTION {
  ULONG Version;
  BOOLEAN Master;
  BOOLEAN ScatterGather;
  BOOLEAN DemandMode;
  BOOLEAN AutoInitialize;
  BOOLEAN Dma32BitAddresses;
  BOOLEAN IgnoreCount;
  BOOLEAN Reserved1;
  BOOLEAN Dma64BitAddresses;
  ULONG BusNumber;
  ULONG DmaChannel;
  INTERFACE_TYPE InterfaceType;
  DMA_WIDTH DmaWidth;
  DMA_SPEED DmaSpeed;
  ULONG MaximumLength;
  ULONG DmaPort;
} DEVICE_DESCRIPTION, *PDEVICE_DESCRIPTION;

struct _DMA_ADAPTER;
typedef void (*PPUT_DMA_ADAPTER)(struct _DMA_ADAPTER* dmaAdapter);
typedef PVOID (*PALLOCATE_COMMON_BUFFER)(struct _DMA_ADAPTER* dmaAdapter, ULONG length,
                                         PPHYSICAL_ADDRESS logicalAddress, BOOLEAN cacheEnabled);
typedef void (*PFREE_COMMON_BUFFER)(struct _DMA_ADAPTER* dmaAdapter, ULONG length, PHYSICAL_ADDRESS logicalAddress,
                                    PVOID virtualAddress, BOOLEAN cacheEnabled);

// The operations a driver of a bus master uses; the rest of the table is not offered.
typedef struct _DMA_OPERATIONS {
  ULONG Size;
  PPUT_DMA_ADAPTER PutDmaAdapter;
  PALLOCATE_COMMON_BUFFER AllocateCommonBuffer;
  PFREE_COMMON_BUFFER FreeCommonBuffer;
} DMA_OPERATIONS, *PDMA_OPERATIONS;

typedef struct _DMA_ADAPTER {
  USHORT Version;
  USHORT Size;
  PDMA_OPERATIONS DmaOperations;
} DMA_ADAPTER, *PDMA_ADAPTER;

// The adapter of `physicalDeviceObject`'s bus-master DMA, or NULL (and 0 map registers) when none can be had.
EXTERN_C PDMA_ADAPTER IoGetDmaAdapter(PDEVICE_OBJECT physicalDeviceObject, PDEVICE_DESCRIPTION deviceDescription,
                                      PULONG numberOfMapRegisters);
