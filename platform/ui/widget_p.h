#pragma once
// The platform's widgets behind controls and forms. Private to platform/ui: program code never
// includes this header.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include "platform/ui/controls.h"

class TForm;

// Runs f; an exception it throws goes to the application's general error handler instead of
// crossing Qt.
void GuardedCall(const std::function<void()>& f);

class TControlWidget : public QWidget {
public:
    TControlWidget(TControl* control, QWidget* parent);
    ~TControlWidget() override;
    TControl* Control() const { return control_; }
    void Detach() { control_ = nullptr; }
    // True while one of the widget's own events is being handled.
    bool Dispatching() const { return dispatching_ > 0; }

    // The back buffer the control paints into; its pixels persist between paints, so a control
    // that does not erase builds on what it painted before (or on the see-through snapshot).
    TBitmap& Buffer();
    void EnsureBuffer();
    // The control's canvas: bound to the buffer, clipped to the update rectangle while painting.
    TCanvas* Canvas();
    // The update rectangle of the paint in progress (client coordinates), empty otherwise.
    const QRect& PaintRect() const { return paintRect_; }
    bool Painting() const { return painting_; }
    // Copies what lies beneath the widget in its window's backing store into the buffer.
    void UnderlayFromBackingStore(const QRect& r);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool Translate(QEvent* e);
    void MouseMessage(QMouseEvent* e);
    bool KeyMessage(QKeyEvent* e);

    TControl* control_;
    int dispatching_ = 0;
    std::unique_ptr<TBitmap> buffer_;
    std::unique_ptr<TCanvas> canvas_;
    QRect paintRect_;
    bool painting_ = false;
};

// The top-level window of a form. The form's client area is a TControlWidget inside it; a
// non-client margin around that belongs to the component that draws the caption bar and frame.
class TFormFrame : public QWidget {
public:
    explicit TFormFrame(TForm* form);
    TForm* Form() const { return form_; }
    void Detach() { form_ = nullptr; }
    bool Dispatching() const { return dispatching_ > 0; }
    TBitmap& Buffer();
    void EnsureBuffer();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void NonClientMouse(QMouseEvent* e);
    TForm* form_;
    int dispatching_ = 0;
    std::unique_ptr<TBitmap> buffer_;
};

// Counts the events a widget is handling, for the time one of them runs.
class DispatchScope {
public:
    explicit DispatchScope(int& depth) : depth_(depth) { ++depth_; }
    ~DispatchScope() { --depth_; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    int& depth_;
};

// Deletes the widget of a control or form that is going away. A widget still handling one of
// its own events (a handler freed its control) is hidden, taken out of its window and deleted
// once that event is done, since Qt goes on using it after the handler returns.
void DisposeWidget(QWidget* widget, bool dispatching);
template <class W> void DisposeWidget(W* widget)
{
    DisposeWidget(widget, widget->Dispatching());
}

// Paints in progress (an error box waits until they are done).
void EnterPaint();
void LeavePaint();

// Shows a top-level window (a form's frame or a popup control's widget): a see-through window
// first takes the screen under it as its content.
void ShowTopLevelWindow(TControl* control, QWidget* window, bool activate);

// Asks the window manager to keep a top-level window, not yet shown, off task bars and pagers
// (X11; elsewhere nothing).
void KeepOffTaskbar(QWidget* window);

// Raises a top-level window where the platform can (the offscreen platform keeps no stacking;
// our own z-order list serves there).
void RaiseWindow(QWidget* window);

// Key and mouse translation shared by the widgets, the hook and the hint logic.
TShiftState ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
Word VirtualKeyOf(const QKeyEvent* e);
Qt::CursorShape CursorShapeOf(TCursor c);
WPARAM MouseKeyFlags(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
// The message of a mouse event: WM_MOUSEMOVE, WM_LBUTTONDOWN ... or, over a form's non-client
// margin, WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN ...; 0 for other events.
UINT MouseMessageOf(QMouseEvent* e, bool nonClient);

// The drag in progress (platform/ui/drag.cpp). Mouse input reaches it before the control.
class TDragSession {
public:
    // Notes the position of every mouse event; true when the drag took the event.
    static bool MouseEvent(QMouseEvent* e);
    // A control going away leaves the drag: as its source the drag ends without events.
    static void ControlDestroyed(TControl* c);
    static void Begin(TControl* source, bool immediate);
    static void Done(bool drop);
    // Asks the control under a screen point about the source (once past the threshold).
    static void DragTo(QPoint global);
};

// The top-level window of ours under a screen point, topmost first, or null.
QWidget* TopLevelWindowAt(QPoint global);
