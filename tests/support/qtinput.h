#pragma once
// Mouse moves for tests that run under the offscreen platform and under X11 alike.
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

// Moves the mouse over w to p as a user does and returns once the move has been delivered.
// A move without a button goes through the real pointer: under X11 the server answers with a
// motion event some time later, and moves queued together are merged into the last one, so a
// test that moves twice would otherwise see a single move or none at all.
inline void MoveMouse(QWidget* w, QPoint p)
{
    QTest::mouseMove(w, p);
    QGuiApplication::sync();
}
