/*
 * Answers questions about the primary display and the active form, and keeps Qt's cursor override
 * in step with cursor_.
 */
#include "platform/ui/screen.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include "platform/ui/form.h"
#include "platform/ui/widget_p.h"

TScreen* Screen = nullptr;

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

int TScreen::Width() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 640;
}

int TScreen::Height() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 480;
}

void TScreen::SetCursor(TCursor c)
{
    if (c == cursor_)
        return;
    // Qt stacks override cursors, so the old one is popped before another is pushed; without this,
    // crDefault would uncover an earlier override instead of the controls' own cursors.
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    cursor_ = c;
    if (c != crDefault)
        QApplication::setOverrideCursor(QCursor(CursorShapeOf(c)));
}

TForm* TScreen::ActiveForm() const
{
    for (TForm* f : forms_)
        if (f->Active())
            return f;
    return nullptr;
}

TWinControl* TScreen::ActiveControl() const
{
    TForm* f = ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}
