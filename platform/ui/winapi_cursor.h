#pragma once
// The cursor position and the state of the keys and mouse buttons.
#include <cstdint>
#include "platform/graphics/types.h"
#include "platform/ui/messages.h"

// Cursor position in screen coordinates: where the last mouse event of the application was
// (tests send mouse events without moving a real pointer), else the system's pointer.
bool GetCursorPos(TPoint* p);
void SetCursorPos(int x, int y);
// Bit 15 set while the key or mouse button is down (VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_SHIFT,
// VK_CONTROL, VK_MENU).
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
