#pragma once
// Windowing services the program asks of the system: metrics and colours, the cursor and the
// mouse buttons, message-retrieval hooks, window placement and regions, see-through windows, the
// screen drawing context, optional entry points and the registry value for the hint look. Each
// service has a header of its own; this one brings them all for code that uses several.
#include "platform/ui/winapi_cursor.h"
#include "platform/ui/winapi_hooks.h"
#include "platform/ui/winapi_library.h"
#include "platform/ui/winapi_metrics.h"
#include "platform/ui/winapi_placement.h"
#include "platform/ui/winapi_regions.h"
#include "platform/ui/winapi_registry.h"
#include "platform/ui/winapi_screendc.h"
