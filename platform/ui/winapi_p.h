#pragma once
// What the window services share: our top-level windows and their stacking. Private to
// platform/ui.
#include <QPointer>
#include <QWidget>
#include <vector>
#include "platform/ui/messages.h"

// The window a control shows as on the screen: a form's frame, or a popup control's widget.
QWidget* TopLevelOf(HWND wnd);
// Our top-level windows, bottom first, in the order they were last shown or raised; windows
// that went away drop out.
std::vector<QPointer<QWidget>>& ZOrder();
// Puts a window at the top of that order.
void ToFront(QWidget* w);
// True where the platform shows a real screen, whose pixels and pointer can be read.
bool ReadsRealScreen();
