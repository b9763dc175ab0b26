#pragma once
// Hint-style support of the balloon hints: the default hint font, the two optional system entry
// points bound at start-up, and the system's hint look (status font and tooltip colours).
#include <cstdint>
#include "platform/graphics/colors.h"
#include "platform/graphics/font.h"
#include "platform/ui/winapi.h"

// "MS Sans Serif" at 8 points; exists from start-up to exit.
extern TFont* DefaultHintFont;
// The registry value query of the system's kernel module, or null where the system lacks it.
extern RegQueryValueExProc RegQueryValueExEntry;
// The window region setter of the system's user module, or null where the system lacks it.
extern SetWindowRgnProc SetWindowRgnEntry;

// Looks the entry points up and makes the default hint font. Runs once by itself before the
// program's main block; calling it again changes nothing.
void InitBalloonSupport();

// The status font from the registry (FontHandle stays null when there is none; the caller deletes
// a font it gets with DeleteObject), and the tooltip background and text colours.
void ReadSystemHintLook(HFONT& FontHandle, int16_t PixelsPerInch, TColor& InfoBack, TColor& InfoText);
