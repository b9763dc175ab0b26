#pragma once
// Shared by the class library's tests: one application object for the run, attached to the
// QApplication the test main made, and helpers to answer modal boxes.
#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include "platform/ui/forms.h"
#include "platform/ui/widget_p.h"

inline TApplication& App()
{
    // One application object per test program, whichever test file makes it first.
    static TApplication* app = Application ? Application : new TApplication();
    return *app;
}

inline QWidget* W(TControl* c)
{
    return c->Widget();
}

inline void ShowAndWait(TForm* f)
{
    f->Show();
    (void)QTest::qWaitForWindowExposed(reinterpret_cast<QWidget*>(f->Frame()));
    QApplication::processEvents();
}

// Runs `answer` as soon as a modal window is up, from the event loop of that window.
inline void WhenModal(std::function<void()> answer)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer();
        }
    });
    timer->start(10);
}

// Arms an answer for the next message box: its text goes to *text and its first button is
// pressed. Call before the action that opens the box (which blocks until it is answered).
inline void AnswerNextMessageBox(std::string* text)
{
    WhenModal([text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text().toStdString();
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
        }
    });
}
