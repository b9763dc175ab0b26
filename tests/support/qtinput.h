#pragma once
// Mouse moves for tests that run under the offscreen platform and under X11 alike.
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

// Moves the mouse over w to p as a user does and returns once the move has been delivered.
// A move without a button goes through the real pointer: under X11 the server answers with a
// motion event some time later, and moves queued together are merged into the last one, so a
// test that moves twice would otherwise see a single move or none at all.
inline void MoveMouse(QWidget* w, QPoint p)
{
    struct Arrival : QObject {
        QPoint global;
        bool seen = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // A move into a window from outside arrives as its entry.
            if ((e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) &&
                static_cast<QSinglePointEvent*>(e)->globalPosition().toPoint() == global)
                seen = true;
            return false;
        }
    } arrival;
    arrival.global = w->mapToGlobal(p);
    // The window system reports no move to where the pointer already is.
    const bool moves = QCursor::pos() != arrival.global;
    qApp->installEventFilter(&arrival);
    QTest::mouseMove(w, p);
    if (moves)
        (void)QTest::qWaitFor([&] { return arrival.seen; }, 2000);
    qApp->removeEventFilter(&arrival);
}
