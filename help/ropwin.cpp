#include "help/ropwin.h"

#include "platform/graphics/bitmap.h"
#include "platform/ui/formpart.h"
#include "platform/ui/formreader.h"
#include "platform/ui/winapi.h"

namespace {
// Distance of the shadow from the body, and its width.
constexpr int ShadowOffset = 16;

// Text measured and drawn as the lines stand: no word wrapping, & marks the next character.
constexpr uint32_t MeasureFlags = DT_CALCRECT | DT_LEFT | DT_TOP;
constexpr uint32_t TextFlags = DT_LEFT | DT_TOP;

// An 8 x 8 checkerboard, rows 0xAA and 0x55 from the top, the leftmost pixel in the high bit.
// Set bits are white, so as a pattern they take the background colour.
void MakeCheckerboard(TBitmap& bmp)
{
    bmp.SetSize(8, 8);
    bmp.SetMonochrome(true);
    for (int y = 0; y < 8; ++y) {
        const unsigned row = (y % 2 == 0) ? 0xAAu : 0x55u;
        for (int x = 0; x < 8; ++x)
            bmp.ScanLine(y)[x] = ((row >> (7 - x)) & 1u) ? 0xFFFFFFu : 0u;
    }
    bmp.Modified();
}
} // namespace

TRopInst::TRopInst(TComponent* owner) : TForm(owner)
{
    Handlers.Add("FormCreate", this, &TRopInst::FormCreate);
    Handlers.Add("FormClose", this, &TRopInst::FormClose);
    Handlers.Add("FormKeyDown", this, &TRopInst::FormKeyDown);
    Handlers.Add("FormMouseDown", this, &TRopInst::FormMouseDown);
    Handlers.Add("FormPaint", this, &TRopInst::FormPaint);
    Handlers.Add("Timer1Timer", this, &TRopInst::Timer1Timer);
    ReadDefinition("ropwin");
    Timer1 = FormPart<TTimer>(*this, "Timer1", "instruction pop-up");
}

TRopInst::~TRopInst() = default;

void TRopInst::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    params.Style |= WS_POPUP;
    params.Style &= ~(WS_CHILD | WS_CAPTION);
    // No class brush and saved bits: what the form does not paint keeps the screen under it.
    params.WindowClass.hbrBackground = TClassBrush{true, 0};
    params.WindowClass.style |= CS_SAVEBITS;
}

void TRopInst::WndProc(TMessage& msg)
{
    if (msg.Msg == WM_ERASEBKGND) {
        msg.Result = 1;
        return;
    }
    TForm::WndProc(msg);
}

void TRopInst::FormCreate(TObject*)
{
    PopLines = std::make_unique<TStringList>();
    PopBrush = std::make_unique<TBrush>();
    PopX = 0;
    PopY = 0;
    PopTimeClose = 0;
}

std::string TRopInst::PopText() const
{
    std::string text;
    if (!PopLines)
        return text;
    for (int i = 0; i < PopLines->Count(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += PopLines->Get(i);
    }
    return text;
}

void TRopInst::PlaceWindow()
{
    if (Designing())
        return;
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    const std::string text = PopText();
    // Later paints draw with this font and pen.
    Canvas()->SetFont(*Font());
    Canvas()->Pen().SetWidth(2);
    TRect r = Rect(0, 0, 0, 0);
    Canvas()->DrawText(text, r, MeasureFlags);
    const int w = r.Width();
    const int h = r.Height();
    // The text is centred, not the window, so a centred pop-up sits a little right of and
    // below the middle of the screen.
    const int x = PopX != 0 ? PopX : (cx - w) / 2;
    const int y = PopY != 0 ? PopY : (cy - h) / 2;
    SetBounds(x, y, w + 40, h + 30);
    if (PopTimeClose > 0) {
        Timer1->SetInterval(PopTimeClose);
        Timer1->SetEnabled(true);
    }
}

void TRopInst::FormPaint(TObject*)
{
    // The list and brush are gone once the form has closed; a late paint has nothing to show.
    if (!PopLines || !PopBrush)
        return;
    TCanvas& canvas = *Canvas();
    const int wc = ClientWidth();
    const int hc = ClientHeight();

    TBitmap pattern;
    MakeCheckerboard(pattern);

    // The first rectangle is the ground that a hatched or clear pop-up brush lets through.
    canvas.Rectangle(1, 1, wc - ShadowOffset, hc - ShadowOffset);
    canvas.SetBrush(*PopBrush);
    canvas.Rectangle(1, 1, wc - ShadowOffset, hc - ShadowOffset);

    canvas.SetBackgroundMode(bmTransparent);
    TRect textRect = Rect(6, 6, wc - 21, hc - 21);
    canvas.DrawText(PopText(), textRect, TextFlags);

    // Shadow: every other pixel darkened (with the default colours), the rest left as the screen
    // under the window was. The square where the strips meet gets the same result twice.
    const TBrush previous = canvas.Brush();
    canvas.Brush().SetBitmap(&pattern);
    canvas.PatBlt(ShadowOffset, hc - ShadowOffset, wc - ShadowOffset, ShadowOffset, DSTANDPAT);
    canvas.PatBlt(wc - ShadowOffset, ShadowOffset, ShadowOffset, hc - ShadowOffset, DSTANDPAT);
    canvas.SetBrush(previous);
}

void TRopInst::FormClose(TObject*, TCloseAction&)
{
    PopLines.reset();
    PopBrush.reset();
}

void TRopInst::FormKeyDown(TObject*, Word&, TShiftState)
{
    Close();
}

void TRopInst::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    Close();
}

void TRopInst::Timer1Timer(TObject*)
{
    Timer1->SetEnabled(false);
    Close();
}

void RegisterRopInst()
{
    TClassRegistry::Register<TRopInst, TForm>("TRopInst");
}
