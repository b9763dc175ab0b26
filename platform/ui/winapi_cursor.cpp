/*
 * Answers cursor and key queries from Qt's own state. SetCursorPos records a position, and
 * GetCursorPos prefers that record wherever no real screen can be read; until one is recorded, or
 * on a real screen, it asks Qt for the pointer. The real pointer is moved only when it is
 * somewhere else.
 */
#include "platform/ui/winapi_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include "platform/ui/winapi_p.h"

namespace {
bool g_cursorKnown = false;
TPoint g_cursor;
} // namespace

bool GetCursorPos(TPoint* p)
{
    if (!p)
        return false;
    if (g_cursorKnown && !ReadsRealScreen()) {
        *p = g_cursor;
        return true;
    }
    QPoint q = QCursor::pos();
    *p = Point(q.x(), q.y());
    return true;
}

void SetCursorPos(int x, int y)
{
    g_cursorKnown = true;
    g_cursor = Point(x, y);
    if (ReadsRealScreen() && QCursor::pos() != QPoint(x, y))
        QCursor::setPos(x, y);
}

int16_t GetKeyState(int vk)
{
    Qt::MouseButtons b = QGuiApplication::mouseButtons();
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    bool down = false;
    switch (vk) {
    case VK_LBUTTON:
        down = b & Qt::LeftButton;
        break;
    case VK_RBUTTON:
        down = b & Qt::RightButton;
        break;
    case VK_MBUTTON:
        down = b & Qt::MiddleButton;
        break;
    case VK_SHIFT:
        down = m & Qt::ShiftModifier;
        break;
    case VK_CONTROL:
        down = m & Qt::ControlModifier;
        break;
    case VK_MENU:
        down = m & Qt::AltModifier;
        break;
    default:
        break;
    }
    // Bit 15 is the sign bit of the result, so a caller may test for a negative value as well as
    // for the bit.
    return down ? static_cast<int16_t>(0x8000) : 0;
}

int16_t GetAsyncKeyState(int vk)
{
    return GetKeyState(vk);
}
