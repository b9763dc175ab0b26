#pragma once
// Forms, the application object, the screen, hint windows and timers: each has a header of its
// own; this one brings them all for code that uses several.
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/hintwindow.h"
#include "platform/ui/screen.h"
#include "platform/ui/timer.h"
