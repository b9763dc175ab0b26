#include "platform/ui/hintwindow.h"

#include <QWidget>
#include "platform/graphics/graphics.h"
#include "platform/ui/screen.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_placement.h"

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner)
{
    popupWindow_ = true;
    visible_ = false;
    widget_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    SetColor(0x0080FFFF);
    TFont font;
    font.SetName("MS Sans Serif");
    font.SetSize(8);
    Canvas()->SetFont(font);
    Canvas()->Brush().SetStyle(bsClear);
}

THintWindow::~THintWindow() = default;

void THintWindow::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP | WS_BORDER;
    params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint)
{
    TRect r = Rect(0, 0, maxWidth, 0);
    Canvas()->DrawText(hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r.Right += 6;
    r.Bottom += 2;
    return r;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint)
{
    SetCaption(hint);
    if (Screen) {
        if (rect.Right > Screen->Width()) {
            int w = rect.Width();
            rect.Left = Screen->Width() - w;
            rect.Right = rect.Left + w;
        }
        if (rect.Left < 0) {
            rect.Right -= rect.Left;
            rect.Left = 0;
        }
    }
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    SetWindowPos(this, HWND_TOPMOST, rect.Left, rect.Top, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    Invalidate();
}

void THintWindow::ReleaseHandle()
{
    ShowWindow(this, SW_HIDE);
}

void THintWindow::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    TBrush old = c->Brush();
    c->Brush().SetStyle(bsSolid);
    c->Brush().SetColor(Color());
    c->FillRect(r);
    c->Brush().SetColor(clBlack);
    c->FrameRect(r);
    c->SetBrush(old);
    r = Rect(r.Left + 2, r.Top + 1, r.Right - 2, r.Bottom - 1);
    c->Font().SetColor(clInfoText);
    c->DrawText(Caption(), r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}
