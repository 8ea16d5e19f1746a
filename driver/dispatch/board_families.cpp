// The board-family table: which dispatch table serves each family.
#include "driver/families/f1/device_dispatch.h"
#include "driver/families/f2/device_dispatch.h"
#include "driver/families/f3/device_dispatch.h"
#include "driver/families/f4/device_dispatch.h"
#include "driver/families/f5/device_dispatch.h"
#include "driver/families/f6/device_dispatch.h"
#include "driver/families/f7/device_dispatch.h"
#include "driver/families/f8/device_dispatch.h"
#include "driver/families/f9/device_dispatch.h"
#include "driver/dispatch/board_dispatch.h"

namespace dispatch {

// Every family of the product line has its table; a board no hardware ID names fails Add with STATUS_NO_SUCH_DEVICE.
constinit const BoardFamilyEntry kBoardFamilies[kBoardFamilyCount] = {
    {1, &family1::DeviceDispatch},
    {2, &family2::DeviceDispatch},
    {3, &family3::DeviceDispatch},
    {4, &family4::DeviceDispatch},
    {5, &family5::DeviceDispatch},
    {6, &family6::DeviceDispatch},
    {7, &family7::DeviceDispatch},
    {8, &family8::DeviceDispatch},
    {9, &family9::DeviceDispatch},
};

}  // namespace dispatch
