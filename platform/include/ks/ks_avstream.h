// The AVStream class driver's interface to minidrivers: objects, descriptors, dispatch tables and the Ks* calls.
#pragma once

typedef PVOID KSOBJECT_BAG;
typedef PVOID KSDEVICE_HEADER;
typedef PVOID PSECURITY_DESCRIPTOR;
typedef void (*PFNKSFREE)(PVOID data);

typedef struct _KSDEVICE KSDEVICE, *PKSDEVICE;
typedef struct _KSDEVICE_DESCRIPTOR KSDEVICE_DESCRIPTOR, *PKSDEVICE_DESCRIPTOR;
typedef struct _KSDEVICE_DISPATCH KSDEVICE_DISPATCH, *PKSDEVICE_DISPATCH;
typedef struct _KSFILTERFACTORY KSFILTERFACTORY, *PKSFILTERFACTORY;
typedef struct _KSFILTER_DESCRIPTOR KSFILTER_DESCRIPTOR, *PKSFILTER_DESCRIPTOR;
typedef struct _KSFILTER_DISPATCH KSFILTER_DISPATCH, *PKSFILTER_DISPATCH;
typedef struct _KSFILTER KSFILTER, *PKSFILTER;
typedef struct _KSPIN_DESCRIPTOR_EX KSPIN_DESCRIPTOR_EX, *PKSPIN_DESCRIPTOR_EX;
typedef struct _KSPIN_DISPATCH KSPIN_DISPATCH, *PKSPIN_DISPATCH;
typedef struct _KSCLOCK_DISPATCH KSCLOCK_DISPATCH, *PKSCLOCK_DISPATCH;
typedef struct _KSALLOCATOR_DISPATCH KSALLOCATOR_DISPATCH, *PKSALLOCATOR_DISPATCH;
typedef struct _KSPIN KSPIN, *PKSPIN;
typedef struct _KSNODE_DESCRIPTOR KSNODE_DESCRIPTOR, *PKSNODE_DESCRIPTOR;
typedef struct _KSSTREAM_POINTER_OFFSET KSSTREAM_POINTER_OFFSET, *PKSSTREAM_POINTER_OFFSET;
typedef struct _KSSTREAM_POINTER KSSTREAM_POINTER, *PKSSTREAM_POINTER;
typedef struct _KSMAPPING KSMAPPING, *PKSMAPPING;
typedef struct _KSPROCESSPIN KSPROCESSPIN, *PKSPROCESSPIN;
typedef struct _KSPROCESSPIN_INDEXENTRY KSPROCESSPIN_INDEXENTRY, *PKSPROCESSPIN_INDEXENTRY;
typedef struct _DEVICE_CAPABILITIES* PDEVICE_CAPABILITIES;
typedef enum _POWER_ACTION { PowerActionNone = 0 } POWER_ACTION;

typedef struct {
  ULONG Count;
  PKSATTRIBUTE* Attributes;
} KSATTRIBUTE_LIST, *PKSATTRIBUTE_LIST;

// Property, method and event tables.
typedef NTSTATUS (*PFNKSHANDLER)(PIRP irp, PKSIDENTIFIER request, PVOID data);
typedef NTSTATUS (*PFNKSINTERSECTHANDLER)(PIRP irp, PKSP_PIN pin, PKSDATARANGE dataRange, PVOID data);
typedef NTSTATUS (*PFNKSINTERSECTHANDLEREX)(PVOID context, PIRP irp, PKSP_PIN pin, PKSDATARANGE dataRange,
                                            PKSDATARANGE matchingDataRange, ULONG dataBufferSize, PVOID data,
                                            PULONG dataSize);

typedef struct {
  KSPROPERTY_MEMBERSHEADER MembersHeader;
  const VOID* Members;
} KSPROPERTY_MEMBERSLIST, *PKSPROPERTY_MEMBERSLIST;

typedef struct {
  KSIDENTIFIER PropTypeSet;
  ULONG MembersListCount;
  const KSPROPERTY_MEMBERSLIST* MembersList;
} KSPROPERTY_VALUES, *PKSPROPERTY_VALUES;

typedef struct {
  ULONG PropertyId;
  union {
    PFNKSHANDLER GetPropertyHandler;
    BOOLEAN GetSupported;
  };
  ULONG MinProperty;  // bytes of the request (KSPROPERTY and what follows it) the handler needs
  ULONG MinData;      // bytes of the value buffer the handler needs
  union {
    PFNKSHANDLER SetPropertyHandler;
    BOOLEAN SetSupported;
  };
  const KSPROPERTY_VALUES* Values;
  ULONG RelationsCount;
  const KSPROPERTY* Relations;
  PFNKSHANDLER SupportHandler;
  ULONG SerializedSize;
} KSPROPERTY_ITEM, *PKSPROPERTY_ITEM;

typedef struct {
  ULONG PropertyId;
  union {
    PVOID GetPropertyHandler;
    BOOLEAN GetSupported;
  };
  union {
    PVOID SetPropertyHandler;
    BOOLEAN SetSupported;
  };
  ULONG Reserved;
} KSFASTPROPERTY_ITEM, *PKSFASTPROPERTY_ITEM;

typedef struct {
  const GUID* Set;
  ULONG PropertiesCount;
  const KSPROPERTY_ITEM* PropertyItem;
  ULONG FastIoCount;
  const KSFASTPROPERTY_ITEM* FastIoTable;
} KSPROPERTY_SET, *PKSPROPERTY_SET;

typedef struct {
  ULONG MethodId;
  union {
    PFNKSHANDLER MethodHandler;
    BOOLEAN MethodSupported;
  };
  ULONG MinMethod;
  ULONG MinData;
  PFNKSHANDLER SupportHandler;
  ULONG Flags;
} KSMETHOD_ITEM, *PKSMETHOD_ITEM;

typedef struct {
  const GUID* Set;
  ULONG MethodsCount;
  const KSMETHOD_ITEM* MethodItem;
  ULONG FastIoCount;
  const PVOID FastIoTable;
} KSMETHOD_SET, *PKSMETHOD_SET;

typedef struct {
  ULONG EventId;
  ULONG DataInput;
  ULONG ExtraEntryData;
  PVOID AddHandler;
  PVOID RemoveHandler;
  PFNKSHANDLER SupportHandler;
} KSEVENT_ITEM, *PKSEVENT_ITEM;

typedef struct {
  const GUID* Set;
  ULONG EventsCount;
  const KSEVENT_ITEM* EventItem;
} KSEVENT_SET, *PKSEVENT_SET;

#define DEFINE_KSPROPERTY_TABLE(tablename) const KSPROPERTY_ITEM tablename[] =
#define DEFINE_KSPROPERTY_ITEM(PropertyId, GetHandler, MinProperty, MinData, SetHandler, Values, RelationsCount,   \
                               Relations, SupportHandler, SerializedSize)                                         \
  {                                                                                                               \
    PropertyId, {(PFNKSHANDLER)(GetHandler)}, MinProperty, MinData, {(PFNKSHANDLER)(SetHandler)},                 \
        (const KSPROPERTY_VALUES*)(Values), RelationsCount, (const KSPROPERTY*)(Relations),                      \
        (PFNKSHANDLER)(SupportHandler), (ULONG)(SerializedSize)                                                   \
  }
#define DEFINE_KSPROPERTY_SET(Set, PropertiesCount, PropertyItem, FastIoCount, FastIoTable) \
  { Set, PropertiesCount, PropertyItem, FastIoCount, FastIoTable }
#define DEFINE_KSPROPERTY_SET_TABLE(tablename) const KSPROPERTY_SET tablename[] =

typedef struct KSAUTOMATION_TABLE_ {
  ULONG PropertySetsCount;
  ULONG PropertyItemSize;  // bytes of one KSPROPERTY_ITEM as the table lays them out
  const KSPROPERTY_SET* PropertySets;
  ULONG MethodSetsCount;
  ULONG MethodItemSize;
  const KSMETHOD_SET* MethodSets;
  ULONG EventSetsCount;
  ULONG EventItemSize;
  const KSEVENT_SET* EventSets;
} KSAUTOMATION_TABLE, *PKSAUTOMATION_TABLE;

#define DEFINE_KSAUTOMATION_TABLE(table) const KSAUTOMATION_TABLE table =
#define DEFINE_KSAUTOMATION_PROPERTIES(table) SIZEOF_ARRAY(table), sizeof(KSPROPERTY_ITEM), table
#define DEFINE_KSAUTOMATION_METHODS(table) SIZEOF_ARRAY(table), sizeof(KSMETHOD_ITEM), table
#define DEFINE_KSAUTOMATION_EVENTS(table) SIZEOF_ARRAY(table), sizeof(KSEVENT_ITEM), table
#define DEFINE_KSAUTOMATION_PROPERTIES_NULL 0, sizeof(KSPROPERTY_ITEM), NULL
#define DEFINE_KSAUTOMATION_METHODS_NULL 0, sizeof(KSMETHOD_ITEM), NULL
#define DEFINE_KSAUTOMATION_EVENTS_NULL 0, sizeof(KSEVENT_ITEM), NULL

// Pin descriptors.
typedef struct {
  ULONG InterfacesCount;
  const KSPIN_INTERFACE* Interfaces;
  ULONG MediumsCount;
  const KSPIN_MEDIUM* Mediums;
  ULONG DataRangesCount;
  const PKSDATARANGE* DataRanges;
  KSPIN_DATAFLOW DataFlow;
  KSPIN_COMMUNICATION Communication;
  const GUID* Category;
  const GUID* Name;
  union {
    LONGLONG Reserved;
    struct {
      ULONG ConstrainedDataRangesCount;
      PKSDATARANGE* ConstrainedDataRanges;
    };
  };
} KSPIN_DESCRIPTOR, *PKSPIN_DESCRIPTOR;
typedef const KSPIN_DESCRIPTOR* PCKSPIN_DESCRIPTOR;

// Callback types.
typedef NTSTATUS (*PFNKSDEVICECREATE)(PKSDEVICE device);
typedef NTSTATUS (*PFNKSDEVICEPNPSTART)(PKSDEVICE device, PIRP irp, PCM_RESOURCE_LIST translated,
                                        PCM_RESOURCE_LIST untranslated);
typedef NTSTATUS (*PFNKSDEVICE)(PKSDEVICE device);
typedef NTSTATUS (*PFNKSDEVICEIRP)(PKSDEVICE device, PIRP irp);
typedef void (*PFNKSDEVICEIRPVOID)(PKSDEVICE device, PIRP irp);
typedef NTSTATUS (*PFNKSDEVICEQUERYCAPABILITIES)(PKSDEVICE device, PIRP irp, PDEVICE_CAPABILITIES capabilities);
typedef NTSTATUS (*PFNKSDEVICEQUERYPOWER)(PKSDEVICE device, PIRP irp, DEVICE_POWER_STATE deviceTo,
                                          DEVICE_POWER_STATE deviceFrom, SYSTEM_POWER_STATE systemTo,
                                          SYSTEM_POWER_STATE systemFrom, POWER_ACTION action);
typedef void (*PFNKSDEVICESETPOWER)(PKSDEVICE device, PIRP irp, DEVICE_POWER_STATE to, DEVICE_POWER_STATE from);
typedef NTSTATUS (*PFNKSFILTERFACTORYVOID)(PKSFILTERFACTORY filterFactory);
typedef void (*PFNKSFILTERFACTORYPOWER)(PKSFILTERFACTORY filterFactory, DEVICE_POWER_STATE state);
typedef NTSTATUS (*PFNKSFILTERIRP)(PKSFILTER filter, PIRP irp);
typedef NTSTATUS (*PFNKSFILTERPROCESS)(PKSFILTER filter, PKSPROCESSPIN_INDEXENTRY index);
typedef NTSTATUS (*PFNKSFILTERVOID)(PKSFILTER filter);
typedef void (*PFNKSFILTERPOWER)(PKSFILTER filter, DEVICE_POWER_STATE state);
typedef NTSTATUS (*PFNKSPINIRP)(PKSPIN pin, PIRP irp);
typedef NTSTATUS (*PFNKSPINSETDEVICESTATE)(PKSPIN pin, KSSTATE toState, KSSTATE fromState);
typedef NTSTATUS (*PFNKSPINSETDATAFORMAT)(PKSPIN pin, PKSDATAFORMAT oldFormat, PKSMULTIPLE_ITEM oldAttributeList,
                                          const KSDATARANGE* dataRange, const KSATTRIBUTE_LIST* attributeRange);
typedef NTSTATUS (*PFNKSPIN)(PKSPIN pin);
typedef void (*PFNKSPINVOID)(PKSPIN pin);
typedef void (*PFNKSPINPOWER)(PKSPIN pin, DEVICE_POWER_STATE state);
typedef BOOLEAN (*PFNKSPINSETTIMER)(PKSPIN pin, PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc);
typedef BOOLEAN (*PFNKSPINCANCELTIMER)(PKSPIN pin, PKTIMER timer);
typedef LONGLONG (*PFNKSPINCORRELATEDTIME)(PKSPIN pin, LONGLONG* systemTime);
typedef void (*PFNKSPINRESOLUTION)(PKSPIN pin, PKSRESOLUTION resolution);
typedef NTSTATUS (*PFNKSPININITIALIZEALLOCATOR)(PKSPIN pin, PVOID allocatorFraming, PVOID* context);
typedef void (*PFNKSDELETEALLOCATOR)(PVOID context);
typedef PVOID (*PFNKSDEFAULTALLOCATE)(PVOID context);
typedef void (*PFNKSDEFAULTFREE)(PVOID context, PVOID buffer);
typedef void (*PFNKSSTREAMPOINTER)(PKSSTREAM_POINTER streamPointer);

struct _KSDEVICE_DISPATCH {
  PFNKSDEVICECREATE Add;
  PFNKSDEVICEPNPSTART Start;
  PFNKSDEVICE PostStart;
  PFNKSDEVICEIRP QueryStop;
  PFNKSDEVICEIRPVOID CancelStop;
  PFNKSDEVICEIRPVOID Stop;
  PFNKSDEVICEIRP QueryRemove;
  PFNKSDEVICEIRPVOID CancelRemove;
  PFNKSDEVICEIRPVOID Remove;
  PFNKSDEVICEQUERYCAPABILITIES QueryCapabilities;
  PFNKSDEVICEIRPVOID SurpriseRemoval;
  PFNKSDEVICEQUERYPOWER QueryPower;
  PFNKSDEVICESETPOWER SetPower;
  PFNKSDEVICEIRP QueryInterface;
};

struct _KSFILTER_DISPATCH {
  PFNKSFILTERIRP Create;
  PFNKSFILTERIRP Close;
  PFNKSFILTERPROCESS Process;
  PFNKSFILTERVOID Reset;
};

struct _KSPIN_DISPATCH {
  PFNKSPINIRP Create;
  PFNKSPINIRP Close;
  PFNKSPIN Process;
  PFNKSPINVOID Reset;
  PFNKSPINSETDATAFORMAT SetDataFormat;
  PFNKSPINSETDEVICESTATE SetDeviceState;
  PFNKSPIN Connect;
  PFNKSPINVOID Disconnect;
  const KSCLOCK_DISPATCH* Clock;
  const KSALLOCATOR_DISPATCH* Allocator;
};

struct _KSCLOCK_DISPATCH {
  PFNKSPINSETTIMER SetTimer;
  PFNKSPINCANCELTIMER CancelTimer;
  PFNKSPINCORRELATEDTIME CorrelatedTime;
  PFNKSPINRESOLUTION Resolution;
};

struct _KSALLOCATOR_DISPATCH {
  PFNKSPININITIALIZEALLOCATOR InitializeAllocator;
  PFNKSDELETEALLOCATOR DeleteAllocator;
  PFNKSDEFAULTALLOCATE Allocate;
  PFNKSDEFAULTFREE Free;
};

#define KSDEVICE_DESCRIPTOR_VERSION 0x100

struct _KSDEVICE_DESCRIPTOR {
  const KSDEVICE_DISPATCH* Dispatch;
  ULONG FilterDescriptorsCount;
  const KSFILTER_DESCRIPTOR* const* FilterDescriptors;
  ULONG Version;
};

#define KSFILTER_DESCRIPTOR_VERSION ((ULONG)-1)
#define KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING 0x00000001
#define KSFILTER_FLAG_CRITICAL_PROCESSING 0x00000002
#define KSFILTER_FLAG_HYPERCRITICAL_PROCESSING 0x00000004
#define KSFILTER_FLAG_RECEIVE_ZERO_LENGTH_SAMPLES 0x00000008
#define KSFILTER_FLAG_DENY_USERMODE_ACCESS 0x80000000

struct _KSFILTER_DESCRIPTOR {
  const KSFILTER_DISPATCH* Dispatch;
  const KSAUTOMATION_TABLE* AutomationTable;
  ULONG Version;
  ULONG Flags;
  const GUID* ReferenceGuid;
  ULONG PinDescriptorsCount;
  ULONG PinDescriptorSize;  // bytes between consecutive pin descriptors, at least sizeof(KSPIN_DESCRIPTOR_EX)
  const KSPIN_DESCRIPTOR_EX* PinDescriptors;
  ULONG CategoriesCount;
  const GUID* Categories;
  ULONG NodeDescriptorsCount;
  ULONG NodeDescriptorSize;
  const KSNODE_DESCRIPTOR* NodeDescriptors;
  ULONG ConnectionsCount;
  const KSTOPOLOGY_CONNECTION* Connections;
  const KSCOMPONENTID* ComponentId;
};

#define DEFINE_KSFILTER_DESCRIPTOR(descriptor) const KSFILTER_DESCRIPTOR descriptor =
#define DEFINE_KSFILTER_PIN_DESCRIPTORS(table) SIZEOF_ARRAY(table), sizeof(table[0]), table
#define DEFINE_KSFILTER_CATEGORIES(table) SIZEOF_ARRAY(table), table
#define DEFINE_KSFILTER_CATEGORY(category) 1, &(category)
#define DEFINE_KSFILTER_CATEGORIES_NULL 0, NULL
#define DEFINE_KSFILTER_NODE_DESCRIPTORS(table) SIZEOF_ARRAY(table), sizeof(table[0]), table
#define DEFINE_KSFILTER_NODE_DESCRIPTORS_NULL 0, sizeof(KSNODE_DESCRIPTOR), NULL
#define DEFINE_KSFILTER_CONNECTIONS(table) SIZEOF_ARRAY(table), table
#define DEFINE_KSFILTER_DEFAULT_CONNECTIONS 0, NULL
#define DEFINE_KSFILTER_DESCRIPTOR_TABLE(table) const KSFILTER_DESCRIPTOR* const table[] =

#define KSPIN_FLAG_DISPATCH_LEVEL_PROCESSING KSFILTER_FLAG_DISPATCH_LEVEL_PROCESSING
#define KSPIN_FLAG_CRITICAL_PROCESSING KSFILTER_FLAG_CRITICAL_PROCESSING
#define KSPIN_FLAG_HYPERCRITICAL_PROCESSING KSFILTER_FLAG_HYPERCRITICAL_PROCESSING
#define KSPIN_FLAG_ASYNCHRONOUS_PROCESSING 0x00000008
#define KSPIN_FLAG_DO_NOT_INITIATE_PROCESSING 0x00000010
#define KSPIN_FLAG_INITIATE_PROCESSING_ON_EVERY_ARRIVAL 0x00000020
#define KSPIN_FLAG_FRAMES_NOT_REQUIRED_FOR_PROCESSING 0x00000040
#define KSPIN_FLAG_ENFORCE_FIFO 0x00000080
#define KSPIN_FLAG_GENERATE_MAPPINGS 0x00000100
#define KSPIN_FLAG_DISTINCT_TRAILING_EDGE 0x00000200
#define KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY 0x00010000
#define KSPIN_FLAG_SPLITTER 0x00020000
#define KSPIN_FLAG_USE_STANDARD_TRANSPORT 0x00040000
#define KSPIN_FLAG_DO_NOT_USE_STANDARD_TRANSPORT 0x00080000
#define KSPIN_FLAG_FIXED_FORMAT 0x00100000
#define KSPIN_FLAG_GENERATE_EOS_EVENTS 0x00200000
#define KSPIN_FLAG_RENDERER (KSPIN_FLAG_PROCESS_IN_RUN_STATE_ONLY | KSPIN_FLAG_GENERATE_EOS_EVENTS)
#define KSPIN_FLAG_IMPLEMENT_CLOCK 0x00400000
#define KSPIN_FLAG_SOME_FRAMES_REQUIRED_FOR_PROCESSING 0x00800000
#define KSPIN_FLAG_PROCESS_IF_ANY_IN_RUN_STATE 0x01000000
#define KSPIN_FLAG_DENY_USERMODE_ACCESS 0x80000000

struct _KSPIN_DESCRIPTOR_EX {
  const KSPIN_DISPATCH* Dispatch;
  const KSAUTOMATION_TABLE* AutomationTable;
  KSPIN_DESCRIPTOR PinDescriptor;
  ULONG Flags;
  ULONG InstancesPossible;
  ULONG InstancesNecessary;
  const KSALLOCATOR_FRAMING_EX* AllocatorFraming;
  PFNKSINTERSECTHANDLEREX IntersectHandler;
};

#define DEFINE_KSPIN_DEFAULT_INTERFACES 0, NULL
#define DEFINE_KSPIN_DEFAULT_MEDIUMS 0, NULL

struct _KSNODE_DESCRIPTOR {
  const KSAUTOMATION_TABLE* AutomationTable;
  const GUID* Type;
  const GUID* Name;
};
#define DEFINE_NODE_DESCRIPTOR(automation, type, name) {(automation), (type), (name)}

// Objects. Each is the public part of a class-driver object; the class driver owns the memory.
struct _KSDEVICE {
  const KSDEVICE_DESCRIPTOR* Descriptor;
  KSOBJECT_BAG Bag;
  PVOID Context;
  PDEVICE_OBJECT FunctionalDeviceObject;
  PDEVICE_OBJECT PhysicalDeviceObject;
  PDEVICE_OBJECT NextDeviceObject;
  BOOLEAN Started;
  SYSTEM_POWER_STATE SystemPowerState;
  DEVICE_POWER_STATE DevicePowerState;
};

struct _KSFILTERFACTORY {
  const KSFILTER_DESCRIPTOR* FilterDescriptor;
  KSOBJECT_BAG Bag;
  PVOID Context;
};

struct _KSFILTER {
  const KSFILTER_DESCRIPTOR* Descriptor;
  KSOBJECT_BAG Bag;
  PVOID Context;
};

struct _KSPIN {
  const KSPIN_DESCRIPTOR_EX* Descriptor;
  KSOBJECT_BAG Bag;
  PVOID Context;
  ULONG Id;
  KSPIN_COMMUNICATION Communication;
  BOOLEAN ConnectionIsExternal;
  KSPIN_INTERFACE ConnectionInterface;
  KSPIN_MEDIUM ConnectionMedium;
  KSPRIORITY ConnectionPriority;
  PKSDATAFORMAT ConnectionFormat;  // the class driver's copy of the negotiated format
  PKSMULTIPLE_ITEM AttributeList;
  ULONG StreamHeaderSize;  // bytes of the stream header and its extension; 0 means sizeof(KSSTREAM_HEADER)
  KSPIN_DATAFLOW DataFlow;
  KSSTATE DeviceState;
  KSRESET ResetState;
  KSSTATE ClientState;
};

struct _KSMAPPING {
  PHYSICAL_ADDRESS PhysicalAddress;
  ULONG ByteCount;
  ULONG Alignment;
};

struct _KSSTREAM_POINTER_OFFSET {
  union {
    PUCHAR Data;
    PKSMAPPING Mappings;
  };
  ULONG Count;      // bytes of the frame's buffer
  ULONG Remaining;  // bytes after the pointer's position
};

struct _KSSTREAM_POINTER {
  PVOID Context;
  PKSPIN Pin;
  PKSSTREAM_HEADER StreamHeader;
  PKSSTREAM_POINTER_OFFSET Offset;  // OffsetIn for input pins, OffsetOut for output pins
  KSSTREAM_POINTER_OFFSET OffsetIn;
  KSSTREAM_POINTER_OFFSET OffsetOut;
};

struct _KSPROCESSPIN {
  PKSPIN Pin;
  PKSSTREAM_POINTER StreamPointer;
  PKSPROCESSPIN InPlaceCounterpart;
  PKSPROCESSPIN DelegateBranch;
  PKSPROCESSPIN CopySource;
  PVOID Data;            // the frame at the leading edge, or NULL
  ULONG BytesAvailable;  // bytes from Data to the end of that frame
  ULONG BytesUsed;       // set by Process: how far the leading edge advances
  ULONG Flags;
  BOOLEAN Terminate;  // set by Process: complete the frame whatever it holds
};

struct _KSPROCESSPIN_INDEXENTRY {
  PKSPROCESSPIN* Pins;
  ULONG Count;
};

typedef enum { KsObjectTypeDevice, KsObjectTypeFilterFactory, KsObjectTypeFilter, KsObjectTypePin } KSOBJECTTYPE;

typedef enum { KSSTREAM_POINTER_STATE_UNLOCKED = 0, KSSTREAM_POINTER_STATE_LOCKED } KSSTREAM_POINTER_STATE;

#define KSCREATE_ITEM_SECURITYCHANGED 0x00000001
#define KSCREATE_ITEM_WILDCARD 0x00000002
#define KSCREATE_ITEM_NOPARAMETERS 0x00000004
#define KSCREATE_ITEM_FREEONSTOP 0x00000008

// COM-style interfaces. The vtable order is the declaration order, as on Windows.
typedef const GUID& REFIID;
struct IUnknown {
  virtual NTSTATUS QueryInterface(REFIID interfaceId, PVOID* object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
typedef IUnknown* PUNKNOWN;

struct IKsReferenceClock : IUnknown {
  virtual LONGLONG GetTime() = 0;  // 100 ns units
  virtual LONGLONG GetPhysicalTime() = 0;
  virtual LONGLONG GetCorrelatedTime(LONGLONG* systemTime) = 0;
  virtual LONGLONG GetCorrelatedPhysicalTime(LONGLONG* systemTime) = 0;
  virtual NTSTATUS GetResolution(PKSRESOLUTION resolution) = 0;
  virtual NTSTATUS GetState(PKSSTATE state) = 0;
};
typedef IKsReferenceClock* PIKSREFERENCECLOCK;

#define STATIC_IID_IUnknown 0x00000000, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46
OSTREL_KS_GUID(IID_IUnknown)

// Devices.
EXTERN_C NTSTATUS KsInitializeDriver(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath,
                                     const KSDEVICE_DESCRIPTOR* descriptor);
EXTERN_C void KsAcquireDevice(PKSDEVICE device);
EXTERN_C void KsReleaseDevice(PKSDEVICE device);

// Object bags and descriptor edits. Bags are edited with their object's mutex held (the device mutex for devices
// and filter factories, the filter control mutex for filters and pins).
EXTERN_C NTSTATUS KsAddItemToObjectBag(KSOBJECT_BAG bag, PVOID item, PFNKSFREE free);
EXTERN_C ULONG KsRemoveItemFromObjectBag(KSOBJECT_BAG bag, PVOID item, BOOLEAN free);
#define KsDiscard(Object, Pointer) KsRemoveItemFromObjectBag((Object)->Bag, (PVOID)(Pointer), TRUE)
EXTERN_C NTSTATUS _KsEdit(KSOBJECT_BAG bag, PVOID* pointerToPointerToItem, ULONG newSize, ULONG oldSize, ULONG tag);
#define KsEdit(Object, PointerToPointer, Tag) \
  _KsEdit((Object)->Bag, (PVOID*)(PointerToPointer), sizeof(**(PointerToPointer)), sizeof(**(PointerToPointer)), (Tag))
#define KsEditSized(Object, PointerToPointer, NewSize, OldSize, Tag) \
  _KsEdit((Object)->Bag, (PVOID*)(PointerToPointer), (NewSize), (OldSize), (Tag))

// Filter factories. The create items of a factory carry the factory as their context.
EXTERN_C NTSTATUS KsCreateFilterFactory(PDEVICE_OBJECT deviceObject, const KSFILTER_DESCRIPTOR* descriptor,
                                        PWSTR refString, PSECURITY_DESCRIPTOR securityDescriptor,
                                        ULONG createItemFlags, PFNKSFILTERFACTORYPOWER sleepCallback,
                                        PFNKSFILTERFACTORYPOWER wakeCallback, PKSFILTERFACTORY* filterFactory);
EXTERN_C NTSTATUS KsFilterFactorySetDeviceClassesState(PKSFILTERFACTORY filterFactory, BOOLEAN newState);
EXTERN_C PUNICODE_STRING KsFilterFactoryGetSymbolicLink(PKSFILTERFACTORY filterFactory);
EXTERN_C NTSTATUS KsFreeObjectCreateItemsByContext(KSDEVICE_HEADER header, PVOID context);

// The object hierarchy.
EXTERN_C PVOID KsGetParent(PVOID object);
EXTERN_C PVOID KsGetFirstChild(PVOID object);
EXTERN_C PVOID KsGetNextSibling(PVOID object);
EXTERN_C PKSDEVICE KsGetDevice(PVOID object);
EXTERN_C PKSFILTER KsPinGetParentFilter(PKSPIN pin);
EXTERN_C ULONG KsFilterGetChildPinCount(PKSFILTER filter, ULONG pinId);
EXTERN_C PKSPIN KsFilterGetFirstChildPin(PKSFILTER filter, ULONG pinId);
EXTERN_C PKSPIN KsPinGetNextSiblingPin(PKSPIN pin);
EXTERN_C PKSFILTER KsGetFilterFromIrp(PIRP irp);
EXTERN_C PKSPIN KsGetPinFromIrp(PIRP irp);
EXTERN_C KSOBJECTTYPE KsGetObjectTypeFromIrp(PIRP irp);
EXTERN_C void KsAcquireControl(PVOID object);
EXTERN_C void KsReleaseControl(PVOID object);

inline PKSDEVICE KsFilterFactoryGetParentDevice(PKSFILTERFACTORY filterFactory) {
  return (PKSDEVICE)KsGetParent((PVOID)filterFactory);
}
inline PKSFILTERFACTORY KsFilterGetParentFilterFactory(PKSFILTER filter) {
  return (PKSFILTERFACTORY)KsGetParent((PVOID)filter);
}
inline PKSFILTERFACTORY KsDeviceGetFirstChildFilterFactory(PKSDEVICE device) {
  return (PKSFILTERFACTORY)KsGetFirstChild((PVOID)device);
}
inline PKSFILTER KsFilterFactoryGetFirstChildFilter(PKSFILTERFACTORY filterFactory) {
  return (PKSFILTER)KsGetFirstChild((PVOID)filterFactory);
}
inline PKSFILTERFACTORY KsFilterFactoryGetNextSiblingFilterFactory(PKSFILTERFACTORY filterFactory) {
  return (PKSFILTERFACTORY)KsGetNextSibling((PVOID)filterFactory);
}
inline PKSFILTER KsFilterGetNextSiblingFilter(PKSFILTER filter) { return (PKSFILTER)KsGetNextSibling((PVOID)filter); }
inline PKSDEVICE KsFilterFactoryGetDevice(PKSFILTERFACTORY filterFactory) { return KsGetDevice((PVOID)filterFactory); }
inline PKSDEVICE KsFilterGetDevice(PKSFILTER filter) { return KsGetDevice((PVOID)filter); }
inline PKSDEVICE KsPinGetDevice(PKSPIN pin) { return KsGetDevice((PVOID)pin); }
inline void KsFilterAcquireControl(PKSFILTER filter) { KsAcquireControl((PVOID)filter); }
inline void KsFilterReleaseControl(PKSFILTER filter) { KsReleaseControl((PVOID)filter); }
inline void KsPinAcquireControl(PKSPIN pin) { KsAcquireControl((PVOID)pin); }
inline void KsPinReleaseControl(PKSPIN pin) { KsReleaseControl((PVOID)pin); }

// The device header is the first pointer of the functional device object's extension.
#define KsDeleteFilterFactory(FilterFactory)                                                                   \
  KsFreeObjectCreateItemsByContext(                                                                            \
      *(KSDEVICE_HEADER*)(KsFilterFactoryGetParentDevice(FilterFactory)->FunctionalDeviceObject->DeviceExtension), \
      FilterFactory)

// Processing.
EXTERN_C void KsFilterAttemptProcessing(PKSFILTER filter, BOOLEAN asynchronous);
EXTERN_C void KsFilterAcquireProcessingMutex(PKSFILTER filter);
EXTERN_C void KsFilterReleaseProcessingMutex(PKSFILTER filter);

// Stream pointers over a pin's queue of frames.
EXTERN_C PKSSTREAM_POINTER KsPinGetLeadingEdgeStreamPointer(PKSPIN pin, KSSTREAM_POINTER_STATE state);
EXTERN_C NTSTATUS KsStreamPointerLock(PKSSTREAM_POINTER streamPointer);
EXTERN_C void KsStreamPointerUnlock(PKSSTREAM_POINTER streamPointer, BOOLEAN eject);
EXTERN_C NTSTATUS KsStreamPointerAdvance(PKSSTREAM_POINTER streamPointer);
EXTERN_C NTSTATUS KsStreamPointerAdvanceOffsets(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                                BOOLEAN eject);
EXTERN_C void KsStreamPointerAdvanceOffsetsAndUnlock(PKSSTREAM_POINTER streamPointer, ULONG inUsed, ULONG outUsed,
                                                     BOOLEAN eject);

// Clocks.
EXTERN_C NTSTATUS KsPinGetReferenceClockInterface(PKSPIN pin, PIKSREFERENCECLOCK* interfacePointer);

static_assert(sizeof(KSPIN_DESCRIPTOR) == 88, "KSPIN_DESCRIPTOR is 88 bytes on x64");
static_assert(sizeof(KSPIN_DESCRIPTOR_EX) == 136, "KSPIN_DESCRIPTOR_EX is 136 bytes on x64");
static_assert(sizeof(KSFILTER_DESCRIPTOR) == 104, "KSFILTER_DESCRIPTOR is 104 bytes on x64");
static_assert(sizeof(KSPROPERTY_ITEM) == 72, "KSPROPERTY_ITEM is 72 bytes on x64");
static_assert(sizeof(KSAUTOMATION_TABLE) == 48, "KSAUTOMATION_TABLE is 48 bytes on x64");
static_assert(sizeof(KSPROCESSPIN) == 64, "KSPROCESSPIN is 64 bytes on x64");
static_assert(sizeof(KSSTREAM_POINTER) == 64, "KSSTREAM_POINTER is 64 bytes on x64");
static_assert(sizeof(KSPIN) == 136, "KSPIN is 136 bytes on x64");
