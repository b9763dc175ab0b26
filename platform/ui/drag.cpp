// Drag and drop between the controls of the application, in the class library's manner: the
// source keeps the mouse, the control under it is asked whether it takes the source, and the
// screen cursor says what a release would do.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <cstdlib>
#include <optional>
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/widget_p.h"

namespace {
struct DragState {
    TControl* source = nullptr;
    bool started = false; // past the threshold: targets are asked, the cursor shows it
    QPoint start;
    QPoint pos;
    TControl* target = nullptr;
    bool accepted = false;
    TCursor savedCursor = crDefault;
};

DragState& Drag()
{
    static DragState state;
    return state;
}

// The position of the mouse event being handled: BeginDrag is usually called from a press,
// and under the offscreen platform the cursor position does not follow pressed moves.
std::optional<QPoint>& LastMousePos()
{
    static std::optional<QPoint> pos;
    return pos;
}

// Escape cancels wherever the keyboard focus is, even in a window that has none.
class EscapeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !Drag().source)
            return false;
        if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape)
            return false;
        GuardedCall([] { TDragSession::Done(false); });
        return true;
    }
};

void InstallEscapeFilter()
{
    static QPointer<EscapeFilter> filter;
    if (!filter && qApp) {
        filter = new EscapeFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

// The enabled control under a screen point, in any of our windows.
TControl* FindDragTarget(QPoint global)
{
    QWidget* top = TopLevelWindowAt(global);
    if (!top)
        return nullptr;
    QWidget* w = top->childAt(top->mapFromGlobal(global));
    if (!w)
        w = top;
    for (; w; w = w->parentWidget()) {
        TControl* c = FindControlOfWidget(w);
        if (c && w->isEnabled())
            return c;
    }
    return nullptr;
}

QPoint ClientPos(TControl* c, QPoint global)
{
    TPoint p = c->ScreenToClient(Point(global.x(), global.y()));
    return QPoint(p.X, p.Y);
}

void ShowDragCursor()
{
    DragState& d = Drag();
    if (Screen)
        Screen->SetCursor(d.target && d.accepted ? d.source->DragCursor() : TCursor{crNoDrop});
}
} // namespace

static void Start(DragState& d)
{
    d.started = true;
    d.savedCursor = Screen ? Screen->Cursor() : TCursor{crDefault};
    if (Application)
        Application->CancelHint();
}

// Asks the control under `global` about the source; a change of target tells the old one the
// source left and the new one it entered.
void TDragSession::DragTo(QPoint global)
{
    DragState& d = Drag();
    d.pos = global;
    if (!d.started) {
        if (std::abs(global.x() - d.start.x()) < DragThreshold &&
            std::abs(global.y() - d.start.y()) < DragThreshold)
            return;
        Start(d);
    }
    TControl* source = d.source;
    TControl* target = FindDragTarget(global);
    if (target != d.target) {
        if (TControl* old = d.target) {
            d.target = nullptr;
            d.accepted = false;
            bool ignored = false;
            QPoint p = ClientPos(old, global);
            old->DragOver(source, p.x(), p.y(), dsDragLeave, ignored);
        }
        // A handler may have ended the drag or destroyed the new target's parent meanwhile.
        if (d.source != source)
            return;
        target = FindDragTarget(global);
        d.target = target;
        if (target) {
            bool accept = false;
            QPoint p = ClientPos(target, global);
            target->DragOver(source, p.x(), p.y(), dsDragEnter, accept);
            if (d.source == source && d.target == target)
                d.accepted = accept;
        }
    } else if (target) {
        bool accept = false;
        QPoint p = ClientPos(target, global);
        target->DragOver(source, p.x(), p.y(), dsDragMove, accept);
        if (d.source == source && d.target == target)
            d.accepted = accept;
    }
    if (d.source == source)
        ShowDragCursor();
}

void TDragSession::Begin(TControl* source, bool immediate)
{
    DragState& d = Drag();
    if (d.source)
        return;
    QPoint at = LastMousePos().value_or(QCursor::pos());
    d = DragState{};
    d.source = source;
    d.start = at;
    d.pos = at;
    InstallEscapeFilter();
    source->SetMouseCapture(true);
    if (immediate) {
        Start(d);
        DragTo(at);
    }
}

void TDragSession::Done(bool drop)
{
    DragState d = Drag();
    if (!d.source)
        return;
    // The state is cleared first: the handlers below may begin the next drag.
    Drag() = DragState{};
    if (d.started && Screen)
        Screen->SetCursor(d.savedCursor);
    d.source->SetMouseCapture(false);
    // A handler may destroy the source or the target; their widgets go with them.
    QPointer<QWidget> source = d.source->Widget();
    QPointer<QWidget> target = d.target ? d.target->Widget() : nullptr;
    TControl* dropped = nullptr;
    QPoint p;
    if (d.started && target) {
        p = ClientPos(d.target, d.pos);
        bool ignored = false;
        d.target->DragOver(d.source, p.x(), p.y(), dsDragLeave, ignored);
        if (drop && d.accepted && target && source) {
            dropped = d.target;
            dropped->DragDrop(d.source, p.x(), p.y());
        }
    }
    if (dropped && !target)
        dropped = nullptr;
    if (!dropped)
        p = QPoint(0, 0);
    if (source)
        d.source->DoEndDrag(dropped, p.x(), p.y());
}

bool TDragSession::MouseEvent(QMouseEvent* e)
{
    QPoint global = e->globalPosition().toPoint();
    LastMousePos() = global;
    if (!Drag().source)
        return false;
    switch (e->type()) {
    case QEvent::MouseMove:
        DragTo(global);
        break;
    case QEvent::MouseButtonRelease:
        if (e->button() == Qt::LeftButton) {
            if (global != Drag().pos)
                DragTo(global);
            Done(true);
        }
        break;
    default:
        break; // other buttons do nothing while a drag lasts
    }
    return true;
}

void TDragSession::ControlDestroyed(TControl* c)
{
    DragState& d = Drag();
    if (d.source == c) {
        // Nobody is left to tell the end to; put the cursor back.
        bool started = d.started;
        TCursor saved = d.savedCursor;
        d = DragState{};
        if (started && Screen)
            Screen->SetCursor(saved);
    } else if (d.target == c) {
        d.target = nullptr;
        d.accepted = false;
        if (d.started)
            ShowDragCursor();
    }
}

// ---------------------------------------------------------------------------------------------

void TControl::BeginDrag(bool immediate)
{
    TDragSession::Begin(this, immediate);
}

bool TControl::Dragging() const
{
    return Drag().source == this;
}

void TControl::EndDrag(bool drop)
{
    if (Dragging())
        TDragSession::Done(drop);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void CancelDrag()
{
    TDragSession::Done(false);
}

TControl* DragSource()
{
    return Drag().source;
}
