/*
 * Builds modal forms from the toolkit's own controls, runs them with ShowModal and turns the
 * user's choice into a return value. Each dialog makes a TDialogForm as a local, adds controls to
 * it, wires lambdas that capture those locals by reference, and reads the answer out of the
 * controls while the form still exists. In a message box the pressed button's modal result is the
 * answer. In the directory chooser and the save dialog the OK button has mrNone, so its handler
 * decides: it resolves the typed path with ResolveTyped, reports problems in a nested message box,
 * and sets mrOk only for a path it accepts. Values of the caller or of the component are written
 * only after ShowModal has returned mrOk.
 */
#include "platform/ui/dialogs.h"
#include <QApplication>
#include <algorithm>
#include <cctype>
#include "platform/dos/dosfs.h"
#include "platform/dos/shortstr.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/edits.h"
#include "platform/ui/filectrl.h"
#include "platform/ui/formreader.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"
#include "platform/ui/stdpaint_p.h"
#include "platform/ui/widget_p.h"

// The dynamic_cast gives null both when no modal widget is up and when the modal widget is not a
// TFormFrame, so a modal window of another kind also answers null.
TForm* ActiveDialog()
{
    QWidget* w = QApplication::activeModalWidget();
    if (auto* frame = dynamic_cast<TFormFrame*>(w))
        return frame->Form();
    return nullptr;
}

namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kMargin = 12;
constexpr int kGap = 8;
// Width in pixels at which the text of a message box wraps; the input dialog measures its prompt
// at twice this width.
constexpr int kMaxTextWidth = 320;

// A form of the dialog kind: fixed frame, centred, closing it answers Cancel.
class TDialogForm : public TForm {
public:
    // The sizes are those of the client area. A dialog whose size depends on its text passes a
    // provisional 100 by 100 first, because measuring needs the form's font, and sets the real
    // size later.
    TDialogForm(const std::string& caption, int clientWidth, int clientHeight) : TForm(nullptr)
    {
        SetCaption(caption);
        SetBorderStyle(bsDialog);
        SetBorderIcons(biSystemMenu);
        SetPosition(poScreenCenter);
        SetClientWidth(clientWidth);
        SetClientHeight(clientHeight);
    }

    // The form is passed as owner as well as parent, so callers get a pointer they must not
    // delete. `result` is what ShowModal returns after a click; with mrNone the click only runs
    // OnClick and the form stays up.
    TButton* AddButton(const char* name, const std::string& caption, int x, int y, int result)
    {
        auto* b = new TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetBounds(x, y, kButtonWidth, kButtonHeight);
        b->SetCaption(caption);
        b->SetModalResult(result);
        return b;
    }

    // `name` may be null for a fixed caption that no code looks up. Only the position is set here;
    // a caller that needs a given size sets the bounds itself, as the message box does.
    TLabel* AddLabel(const char* name, const std::string& caption, int x, int y)
    {
        auto* l = new TLabel(this);
        if (name)
            l->SetName(name);
        l->SetParent(this);
        l->SetLeft(x);
        l->SetTop(y);
        l->SetCaption(caption);
        return l;
    }

    // Works for a control class T that is constructed from its owner alone. The pointer keeps the
    // type T, so the caller can go on to set up what is special to that control.
    template <class T> T* Add(const char* name, int x, int y, int w, int h)
    {
        auto* c = new T(this);
        c->SetName(name);
        c->SetParent(this);
        c->SetBounds(x, y, w, h);
        return c;
    }
};

// The picture of a message box's kind, drawn in the classic manner at 32 x 32.
class TMessageIcon : public TGraphicControl {
public:
    TMessageIcon(TComponent* owner, TMsgDlgType type) : TGraphicControl(owner), type_(type)
    {
        SetBounds(0, 0, 32, 32);
    }

protected:
    // FillSolid leaves the brush in the colour it filled with, so the outlined shape, which needs
    // the brush colour set just before it, must be drawn before the blocks on top of it.
    void Paint() override
    {
        TCanvas* c = Canvas();
        c->Pen().SetStyle(psSolid);
        c->Pen().SetWidth(1);
        c->Pen().SetColor(clBlack);
        c->Brush().SetStyle(bsSolid);
        switch (type_) {
        case mtWarning: {
            c->Brush().SetColor(clYellow);
            TPoint tri[] = {Point(15, 1), Point(30, 29), Point(1, 29)};
            c->Polygon(tri, 3);
            FillSolid(*c, Rect(14, 9, 17, 21), clBlack);
            FillSolid(*c, Rect(14, 23, 17, 26), clBlack);
            break;
        }
        case mtError: {
            c->Brush().SetColor(clRed);
            c->Ellipse(1, 1, 31, 31);
            // A white cross three pixels thick.
            c->Pen().SetColor(clWhite);
            // Each pass draws both strokes one pixel further right, for d = -1, 0 and 1. With a
            // LineTo that stops short of its end point, as in GDI, the middle strokes run from 9
            // to 22 and from 22 to 9, so both arms cover the same columns.
            for (int d = -1; d <= 1; ++d) {
                c->MoveTo(9 + d, 9);
                c->LineTo(23 + d, 23);
                c->MoveTo(22 + d, 9);
                c->LineTo(8 + d, 23);
            }
            break;
        }
        case mtInformation: {
            c->Brush().SetColor(clWhite);
            c->Ellipse(1, 1, 31, 31);
            FillSolid(*c, Rect(14, 6, 18, 10), clBlue);
            FillSolid(*c, Rect(14, 12, 18, 24), clBlue);
            FillSolid(*c, Rect(12, 12, 14, 14), clBlue);
            FillSolid(*c, Rect(12, 24, 20, 26), clBlue);
            break;
        }
        case mtConfirmation: {
            c->Brush().SetColor(clWhite);
            c->Ellipse(1, 1, 31, 31);
            // A question mark of blocks: the hook, the stem and the dot.
            FillSolid(*c, Rect(11, 7, 21, 9), clBlue);
            FillSolid(*c, Rect(9, 9, 12, 13), clBlue);
            FillSolid(*c, Rect(20, 9, 23, 15), clBlue);
            FillSolid(*c, Rect(17, 15, 21, 17), clBlue);
            FillSolid(*c, Rect(15, 17, 18, 21), clBlue);
            FillSolid(*c, Rect(15, 23, 18, 26), clBlue);
            break;
        }
        case mtCustom:
            break;
        }
    }

private:
    TMsgDlgType type_;
};

// DT_CALCRECT makes DrawText store the needed size in r instead of drawing, so a 1 by 1 bitmap is
// enough to supply a canvas. DT_NOPREFIX counts an ampersand as a visible character, which matches
// the labels that turn accelerator characters off. Empty text is measured as one space so that it
// still has the height of a line.
TSize MeasureText(const TFont& font, const std::string& text, int maxWidth)
{
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TCanvas* c = scratch.Canvas();
    c->SetFont(font);
    TRect r = Rect(0, 0, maxWidth, 0);
    c->DrawText(text.empty() ? std::string(" ") : text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return TSize{r.Width(), r.Height()};
}

struct ButtonKind {
    TMsgDlgBtn bit;
    const char* name;
    const char* caption;
    int result;
};
// The order of the rows is the order of the buttons from left to right, and the default index
// counts only the buttons present: for mbYes | mbCancel, index 1 is Cancel. The names must stay
// equal to the kDlg... constants by which the buttons are looked up.
const ButtonKind kButtons[] = {
    {mbYes, "YesButton", "&Yes", mrYes},
    {mbNo, "NoButton", "&No", mrNo},
    {mbOK, "OKButton", "OK", mrOk},
    {mbCancel, "CancelButton", "Cancel", mrCancel},
    {mbAbort, "AbortButton", "&Abort", mrAbort},
    {mbRetry, "RetryButton", "&Retry", mrRetry},
    {mbIgnore, "IgnoreButton", "&Ignore", mrIgnore},
    {mbAll, "AllButton", "&All", mrAll},
};

// mtCustom leaves the switch and takes the application's title, or an empty caption when there is
// no Application object.
std::string TypeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    case mtCustom:
        break;
    }
    return Application ? Application->Title() : std::string();
}

// Strips blanks only, not tabs. Text of nothing but blanks gives an empty string, which the
// callers treat as nothing typed; past that test the second search must find a character.
std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// A typed path counted from `base` (a full DOS path) unless it names its drive or root, with
// "." and ".." resolved but never above the root. The drive letter is in lower case as every
// text shows it; the names stay as typed, so that a directory made from it is named as the user
// wrote it.
std::string ResolveTyped(const std::string& base, const std::string& typed)
{
    // For example, base "C:\WORK\ART" with typed "..\New" first collects WORK and ART, then ".."
    // drops ART and New is added, which gives "c:\WORK\New".
    std::string rest = typed;
    char drive = base.empty() ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(base[0])));
    std::string start = base;
    // A drive letter is cut off before the rest is examined. When it differs from base's drive,
    // counting starts at GetDir of that drive, numbered 1 for A, 2 for B and so on, so "D:SUB"
    // goes below the current directory of D. The same letter as base's keeps counting from base.
    if (rest.size() >= 2 && rest[1] == ':') {
        char d = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest = rest.substr(2);
        if (d != drive)
            start = GetDir(d - 'A' + 1);
        drive = d;
    }
    std::vector<std::string> parts;
    // Applies one path to the shared list of parts, so the calls must run in order, base before
    // typed text. Empty pieces from doubled, leading or trailing separators and "." are dropped,
    // and ".." on an empty list does nothing, which is what stops at the root.
    auto split = [&](const std::string& path) {
        size_t pos = 0;
        while (pos <= path.size()) {
            size_t end = path.find_first_of("\\/", pos);
            if (end == std::string::npos)
                end = path.size();
            std::string part = path.substr(pos, end - pos);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            pos = end + 1;
        }
    };
    // Typed text that begins with a separator skips the base and so starts at the root. substr(2)
    // removes the drive and colon, which are put back below.
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
        split(start.size() > 2 ? start.substr(2) : std::string());
    split(rest);
    std::string out(1, static_cast<char>(std::tolower(static_cast<unsigned char>(drive))));
    out += ":";
    for (const auto& p : parts)
        out += "\\" + p;
    // Only the root ends in a backslash: "c:\" but "c:\WORK". Code that splits the result relies
    // on at least one backslash being there.
    if (parts.empty())
        out += "\\";
    return out;
}

// Opens a second modal box on top of the dialog. The handlers return right after it without
// setting a modal result, so the user is back in the dialog with the text still there to correct.
void ShowDialogError(const std::string& text)
{
    MessageDlg(text, mtError, mbOK);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Message boxes

int MessageDlgCaption(const std::string& msg, const std::string& caption, TMsgDlgType type,
                      TMsgDlgButtons buttons, int defaultIndex)
{
    if (Application)
        Application->CancelHint();
    // The eight button bits fill the low byte. With none of them set the box gets an OK button, so
    // there is at least one button and the clamp of the default index below has a valid range.
    if ((buttons & 0xFF) == 0)
        buttons = mbOK;
    TDialogForm form(caption, 100, 100);
    bool hasIcon = type != mtCustom;
    TSize text = MeasureText(*form.Font(), msg, kMaxTextWidth);
    // Worked example with an icon, a text of 100 by 13 and two buttons: textLeft is 12 + 32 + 12 =
    // 56, the body is 32 high, the button row is 2 * 75 + 8 = 158 wide, and the width is the
    // largest of 168, 182 and 180, so 182. The buttons start at 12 + 32 + 12 + 4 = 60, which makes
    // the client height 60 + 25 + 12 = 97.
    int textLeft = hasIcon ? kMargin + 32 + kMargin : kMargin;
    int bodyHeight = std::max(text.cy, hasIcon ? 32 : 0);
    std::vector<const ButtonKind*> kinds;
    for (const ButtonKind& k : kButtons)
        if (buttons & k.bit)
            kinds.push_back(&k);
    int n = static_cast<int>(kinds.size());
    int rowWidth = n * kButtonWidth + (n - 1) * kGap;
    int width = std::max({textLeft + text.cx + kMargin, rowWidth + 2 * kMargin, 180});
    int buttonsTop = kMargin + bodyHeight + kMargin + 4;
    form.SetClientWidth(width);
    form.SetClientHeight(buttonsTop + kButtonHeight + kMargin);

    if (hasIcon) {
        auto* icon = new TMessageIcon(&form, type);
        icon->SetName(kDlgIcon);
        icon->SetParent(&form);
        icon->SetBounds(kMargin, kMargin, 32, 32);
    }
    // The text goes in last, after accelerator characters and automatic sizing are off and the
    // measured bounds are set, so the label keeps the size the layout was computed for. A text
    // lower than the icon is centred beside it: 13 pixels against 32 moves it down by 9.
    TLabel* label = form.AddLabel(kDlgMessage, "", textLeft, kMargin + (bodyHeight - text.cy) / 2);
    label->SetShowAccelChar(false);
    label->SetWordWrap(true);
    label->SetAutoSize(false);
    label->SetBounds(textLeft, kMargin + (bodyHeight - text.cy) / 2, text.cx, text.cy);
    label->SetCaption(msg);

    // Escape and closing the box answer the most cautious button there is.
    int cancelResult = (buttons & mbCancel) ? mrCancel
                       : (buttons & mbNo)   ? mrNo
                       : (buttons & mbOK)   ? mrOk
                                            : mrCancel;
    int x = (width - rowWidth) / 2;
    TButton* first = nullptr;
    // An index beyond the last button falls back to that button; a one-button box asked for its
    // second button makes its only one the default.
    defaultIndex = std::clamp(defaultIndex, 0, n - 1);
    for (int i = 0; i < n; ++i) {
        const ButtonKind* k = kinds[static_cast<size_t>(i)];
        TButton* b = form.AddButton(k->name, k->caption, x, buttonsTop, k->result);
        // Matches by result, so at most one button is the cancel button. For Abort, Retry, Ignore
        // the result is mrCancel, which none of these buttons has, and so none is marked.
        b->SetCancel(k->result == cancelResult);
        if (i == defaultIndex) {
            b->SetDefault(true);
            first = b;
        }
        x += kButtonWidth + kGap;
    }
    if (first)
        form.SetActiveControl(first);
    int result = form.ShowModal();
    // Closing the window yields mrCancel even when the box has no Cancel button. It is then
    // replaced, so a Yes/No box answers mrNo and a box with only OK answers mrOk; Abort, Retry,
    // Ignore still answers mrCancel.
    if (result == mrCancel && !(buttons & mbCancel))
        result = cancelResult;
    return result;
}

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    return MessageDlgCaption(msg, TypeCaption(type), type, buttons, 0);
}

void ShowMessage(const std::string& msg)
{
    MessageDlgCaption(msg, TypeCaption(mtCustom), mtCustom, mbOK);
}

int MessageBoxDialog(const std::string& text, const std::string& caption, unsigned flags)
{
    TMsgDlgType type = mtCustom;
    // The icon is a number in this group of four bits, not a set of flags: MB_ICONWARNING is 0x30,
    // which contains the bits of both MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20). The masked
    // value must therefore be compared whole. Other values leave the box without an icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        type = mtError;
        break;
    case MB_ICONQUESTION:
        type = mtConfirmation;
        break;
    case MB_ICONWARNING:
        type = mtWarning;
        break;
    case MB_ICONINFORMATION:
        type = mtInformation;
        break;
    default:
        break;
    }
    TMsgDlgButtons buttons = mbOK;
    // The low four bits are likewise one number that selects a set of buttons. MB_OK, which is 0,
    // and values not listed keep the single OK button set above.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        buttons = mbOK | mbCancel;
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = mbAbort | mbRetry | mbIgnore;
        break;
    case MB_YESNOCANCEL:
        buttons = mbYes | mbNo | mbCancel;
        break;
    case MB_YESNO:
        buttons = mbYes | mbNo;
        break;
    case MB_RETRYCANCEL:
        buttons = mbRetry | mbCancel;
        break;
    default:
        break;
    }
    // The results of the class library and the system's answers share their numbers.
    return MessageDlgCaption(text, caption, type, buttons, (flags & MB_DEFBUTTON2) ? 1 : 0);
}

// Does nothing while Application is null, so it has to be called after the application object
// exists.
void InstallMessageBoxDialog()
{
    if (Application)
        Application->SetMessageBoxHandler(&MessageBoxDialog);
}

// ---------------------------------------------------------------------------------------------
// The one-line input dialog

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value, int maxLength)
{
    if (Application)
        Application->CancelHint();
    TDialogForm form(caption, 100, 100);
    TSize promptSize = MeasureText(*form.Font(), prompt, 2 * kMaxTextWidth);
    // Room for the prompt, or for both buttons with 100 pixels to spare, plus a gap on each side.
    // A prompt 100 wide gives 258 + 16 = 274, one 400 wide gives 416.
    int width = std::max(promptSize.cx, 2 * kButtonWidth + kGap + 100) + 2 * kGap;
    width = std::max(width, 260);
    TLabel* label = form.AddLabel(kDlgPrompt, prompt, kGap, kGap);
    label->SetShowAccelChar(false);
    int editTop = kGap + promptSize.cy + 4;
    auto* edit = form.Add<TEdit>(kDlgValueEdit, kGap, editTop, width - 2 * kGap, 22);
    edit->SetMaxLength(maxLength);
    edit->SetText(value);
    int buttonsTop = editTop + 22 + 12;
    // Places the pair of buttons against the right margin: at width 274 OK starts at 108 and
    // Cancel at 191, ending at 266, one gap from the edge.
    int x = width - kGap - 2 * kButtonWidth - kGap;
    TButton* ok = form.AddButton(kDlgOKButton, "OK", x, buttonsTop, mrOk);
    ok->SetDefault(true);
    TButton* cancel =
        form.AddButton(kDlgCancelButton, "Cancel", x + kButtonWidth + kGap, buttonsTop, mrCancel);
    cancel->SetCancel(true);
    form.SetClientWidth(width);
    form.SetClientHeight(buttonsTop + kButtonHeight + kGap);
    form.SetActiveControl(edit);
    // Selected after the text is set, so that typing at once replaces the old value.
    edit->SelectAll();
    if (form.ShowModal() != mrOk)
        return false;
    value = edit->Text();
    return true;
}

// The answer of InputQuery can be ignored because it leaves `value` alone on Cancel, so the
// default comes back unchanged.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue)
{
    std::string value = defaultValue;
    InputQuery(caption, prompt, value);
    return value;
}

// ---------------------------------------------------------------------------------------------
// The directory chooser

void ForceDirectories(const std::string& dir)
{
    // Resolved here rather than by ExpandFileName, which gives upper case: the new directories
    // are named as written.
    std::string full = CheckedPath(ResolveTyped(GetDir(0), dir));
    // "c:\" is three characters long and must keep its backslash; a longer path loses a trailing
    // one.
    if (full.size() > 3 && full.back() == '\\')
        full.pop_back();
    // Each missing step from the root down; the root itself always exists on a drive.
    size_t pos = 3;
    // For "c:\a\b" the search starts behind the root, so the steps are "c:\a" and then "c:\a\b".
    // Parents come first because MkDir makes one level at a time. When a step fails, the exception
    // ends the loop and the directories made before it remain.
    while (pos <= full.size()) {
        size_t end = full.find('\\', pos);
        if (end == std::string::npos)
            end = full.size();
        std::string step = full.substr(0, end);
        if (!DirectoryExists(step))
            MkDir(step);
        pos = end + 1;
    }
}

bool SelectDirectory(std::string& directory, TSelectDirOpts options, int)
{
    if (Application)
        Application->CancelHint();
    TDialogForm form("Select Directory", 300, 262);
    form.AddLabel(nullptr, "Directory &Name:", kGap, 6);
    auto* edit = form.Add<TEdit>(kDlgDirEdit, kGap, 22, 284, 22);
    edit->SetMaxLength(static_cast<int>(kMaxPathLength));
    form.AddLabel(nullptr, "&Directories:", kGap, 52);
    TLabel* dirLabel = form.AddLabel(kDlgDirLabel, "", kGap, 68);
    dirLabel->SetShowAccelChar(false);
    auto* dirs = form.Add<TDirectoryListBox>(kDlgDirList, kGap, 86, 190, 120);
    form.AddLabel(nullptr, "Dri&ves:", kGap, 212);
    auto* drives = form.Add<TDriveComboBox>(kDlgDriveCombo, kGap, 228, 190, 24);
    // mrNone keeps a click from closing the form; the OnClick handler below checks the path and
    // closes it.
    TButton* ok = form.AddButton(kDlgOKButton, "OK", 217, 86, mrNone);
    ok->SetDefault(true);
    TButton* cancel = form.AddButton(kDlgCancelButton, "Cancel", 217, 118, mrCancel);
    cancel->SetCancel(true);

    drives->SetDirList(dirs);
    dirs->SetDirLabel(dirLabel);
    // Copies the state of the directory list into the name field and the drive list. It runs on
    // each change, and once by hand after the start directory is set, since the fields need
    // filling even when no start directory was applied.
    auto follow = [&] {
        edit->SetText(dirs->Directory());
        drives->SetDrive(dirs->Drive());
    };
    dirs->OnChange = [&](TObject*) { follow(); };
    if (!directory.empty() && DirectoryExists(directory))
        dirs->SetDirectory(directory);
    follow();

    std::string chosen;
    ok->OnClick = [&](TObject*) {
        // Enter in the directory list opens the highlighted directory rather than choosing.
        if (form.ActiveControl() == dirs && dirs->ItemIndex() >= 0 &&
            dirs->GetItemPath(dirs->ItemIndex()) != dirs->Directory()) {
            dirs->OpenCurrent();
            return;
        }
        // An empty field means the directory now listed. Other text counts from that directory,
        // not from the current directory of the process.
        std::string typed = Trim(edit->Text());
        std::string path = typed.empty() ? dirs->Directory() : ResolveTyped(dirs->Directory(), typed);
        if (!FitsIn(path, kMaxPathLength)) {
            ShowDialogError(DosErrorMessage(dePathNotFound, path));
            return;
        }
        // For a directory that does not exist, creation must be allowed and the name must not
        // belong to a file; then sdPrompt asks, and sdPerformCreate creates. Each return on the
        // way leaves the dialog open.
        if (!DirectoryExists(path)) {
            if (!(options & sdAllowCreate) || FileExists(path)) {
                ShowDialogError(DosErrorMessage(dePathNotFound, path));
                return;
            }
            if ((options & sdPrompt) && MessageDlg("The specified directory does not exist. Create it?",
                                                   mtConfirmation, mbYes | mbNo) != mrYes)
                return;
            if (options & sdPerformCreate) {
                // Caught inside the handler so that a failed creation becomes a message and the
                // user can try another name.
                try {
                    ForceDirectories(path);
                } catch (const EInOutError& e) {
                    ShowDialogError(e.Message());
                    return;
                }
            }
        }
        // The directory can still be missing here when sdPerformCreate is off. The path is then
        // returned as resolved, and creating it is left to the caller.
        chosen = DirectoryExists(path) ? HostSpelledDir(path) : path;
        form.SetModalResult(mrOk);
    };
    form.SetActiveControl(edit);
    if (form.ShowModal() != mrOk)
        return false;
    directory = chosen;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The save dialog

TSaveDialog::TSaveDialog(TComponent* owner) : TComponent(owner) {}
TSaveDialog::~TSaveDialog() = default;

void TSaveDialog::SetDefaultExt(const std::string& s)
{
    // Drops one leading dot, because Execute puts its own dot between name and extension.
    defaultExt_ = !s.empty() && s[0] == '.' ? s.substr(1) : s;
}

// Cuts the text at each bar and then pairs the pieces. "Bitmaps|*.bmp|All" gives (Bitmaps, *.bmp)
// and (All, *.*); an empty pattern also becomes "*.*". A bar at the very end of complete pairs
// leaves one empty piece, which is ignored, and an empty filter gives no pairs.
std::vector<std::pair<std::string, std::string>> TSaveDialog::ParseFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size() && !filter.empty()) {
        size_t end = filter.find('|', start);
        if (end == std::string::npos)
            end = filter.size();
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        out.emplace_back(parts[i], parts[i + 1].empty() ? "*.*" : parts[i + 1]);
    // A description without a pattern stands for every file.
    if (parts.size() % 2 == 1 && !parts.back().empty())
        out.emplace_back(parts.back(), "*.*");
    return out;
}

bool TSaveDialog::Execute()
{
    if (Application)
        Application->CancelHint();
    TDialogForm form(title_.empty() ? "Save As" : title_, 395, 232);
    form.AddLabel(nullptr, "File &Name:", kGap, 6);
    auto* nameEdit = form.Add<TEdit>(kDlgFileNameEdit, kGap, 22, 144, 22);
    nameEdit->SetMaxLength(static_cast<int>(kMaxPathLength));
    auto* files = form.Add<TFileListBox>(kDlgFileList, kGap, 50, 144, 122);
    form.AddLabel(nullptr, "Save File as &Type:", kGap, 178);
    auto* types = form.Add<TComboBox>(kDlgFilterCombo, kGap, 194, 144, 24);
    form.AddLabel(nullptr, "&Directories:", 162, 6);
    TLabel* dirLabel = form.AddLabel(kDlgDirLabel, "", 162, 26);
    dirLabel->SetShowAccelChar(false);
    auto* dirs = form.Add<TDirectoryListBox>(kDlgDirList, 162, 50, 144, 122);
    form.AddLabel(nullptr, "Dri&ves:", 162, 178);
    auto* drives = form.Add<TDriveComboBox>(kDlgDriveCombo, 162, 194, 144, 24);
    TButton* ok = form.AddButton(kDlgOKButton, "OK", 314, 22, mrNone);
    ok->SetDefault(true);
    TButton* cancel = form.AddButton(kDlgCancelButton, "Cancel", 314, 54, mrCancel);
    cancel->SetCancel(true);

    auto filters = ParseFilter(filter_);
    // Guarantees at least one entry, which both the clamp and the indexing below depend on.
    if (filters.empty())
        filters.emplace_back("All files", "*.*");
    for (const auto& f : filters)
        types->Items()->Add(f.first);
    // filterIndex_ counts from 1, the combo box from 0. With two filters, 2 selects entry 1, 0 is
    // raised to the first entry and 5 is lowered to the last. The combo items are added in the
    // order of `filters`, so an item index is also an index into it.
    int typeIndex = std::clamp(filterIndex_ - 1, 0, static_cast<int>(filters.size()) - 1);
    types->SetItemIndex(typeIndex);
    files->SetMask(filters[static_cast<size_t>(typeIndex)].second);

    // Where to open: the directory FileName names, else InitialDir, else the current one.
    std::string name = fileName_;
    // The separator stays with the directory: "c:\art\a.bmp" splits into "c:\art\" and "a.bmp". If
    // that directory does not exist it is dropped, but the name is still kept for the field.
    size_t cut = name.find_last_of("\\:");
    std::string startDir;
    if (cut != std::string::npos) {
        std::string dirPart = name.substr(0, cut + 1);
        if (DirectoryExists(dirPart))
            startDir = dirPart;
        name = name.substr(cut + 1);
    }
    if (startDir.empty() && !initialDir_.empty() && DirectoryExists(initialDir_))
        startDir = initialDir_;
    // Chains the controls: the drive list steers the directory list, which steers the file list.
    // This is done before SetDirectory so that the start directory reaches the file list too, and
    // OnChange reports a new drive back to the combo box.
    drives->SetDirList(dirs);
    dirs->SetDirLabel(dirLabel);
    dirs->SetFileList(files);
    dirs->OnChange = [&](TObject*) { drives->SetDrive(dirs->Drive()); };
    if (!startDir.empty())
        dirs->SetDirectory(startDir);
    drives->SetDrive(dirs->Drive());
    nameEdit->SetText(name);

    types->OnChange = [&](TObject*) {
        int i = types->ItemIndex();
        if (i >= 0)
            files->SetMask(filters[static_cast<size_t>(i)].second);
    };
    files->OnClick = [&](TObject*) {
        if (files->ItemIndex() >= 0)
            nameEdit->SetText(files->Items()->Get(files->ItemIndex()));
    };

    std::string chosen;
    // Decides what OK means, in this order: open the highlighted directory, ignore an empty name,
    // apply a pattern, enter a directory, or choose a file. Only the last sets mrOk; the other
    // ways out leave the dialog open. The order matters, since a pattern must be caught before the
    // text is resolved as a file name.
    auto accept = [&] {
        if (form.ActiveControl() == dirs && dirs->ItemIndex() >= 0 &&
            dirs->GetItemPath(dirs->ItemIndex()) != dirs->Directory()) {
            dirs->OpenCurrent();
            return;
        }
        std::string typed = Trim(nameEdit->Text());
        if (typed.empty())
            return;
        if (typed.find_first_of("*?") != std::string::npos) {
            // A pattern lists the files it matches instead of naming one.
            size_t slash = typed.find_last_of("\\:");
            if (slash != std::string::npos) {
                // The part up to the last separator is the directory to list and the rest is the
                // mask: "sub\*.bmp" enters sub and leaves "*.bmp" in the field. If the directory
                // is missing, neither the list nor the mask changes.
                std::string dirPart = ResolveTyped(dirs->Directory(), typed.substr(0, slash + 1));
                if (!DirectoryExists(dirPart)) {
                    ShowDialogError(DosErrorMessage(dePathNotFound, dirPart));
                    return;
                }
                dirs->SetDirectory(dirPart);
                typed = typed.substr(slash + 1);
            }
            files->SetMask(typed);
            nameEdit->SetText(typed);
            nameEdit->SelectAll();
            return;
        }
        std::string path = ResolveTyped(dirs->Directory(), typed);
        if (DirectoryExists(path)) {
            dirs->SetDirectory(path);
            nameEdit->SetText("");
            return;
        }
        // ResolveTyped always puts a backslash after the drive, so the search succeeds. "c:\a.bmp"
        // splits into "c:\" and "a.bmp".
        size_t slash = path.find_last_of('\\');
        std::string dirPart = path.substr(0, slash + 1);
        std::string filePart = path.substr(slash + 1);
        if (filePart.empty())
            return;
        if (!DirectoryExists(dirPart)) {
            ShowDialogError(DosErrorMessage(dePathNotFound, dirPart));
            return;
        }
        // The name as typed keeps its letters; the directory is spelled as the host spells it.
        std::string typedName = typed.substr(std::min(typed.size(), typed.find_last_of("\\:") + 1));
        // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole text
        // is the name. Text that ends in a separator, such as "new\", leaves nothing, and the last
        // part of the resolved path is used.
        if (typedName.empty())
            typedName = filePart;
        // Any dot in the name counts as an extension: with "bmp" as default, "a" becomes "a.bmp"
        // while "a." stays as typed.
        if (typedName.find('.') == std::string::npos && !defaultExt_.empty())
            typedName += "." + defaultExt_;
        std::string full = AddBackslash(HostSpelledDir(dirPart), typedName);
        // Measured only now, because the extension and the host's spelling of the directory are
        // part of the final length.
        if (!FitsIn(full, kMaxPathLength)) {
            ShowDialogError(DosErrorMessage(dePathNotFound, full));
            return;
        }
        // Tested again because the added extension can turn the name into that of a directory:
        // "art" may not exist while "art.bmp" is one.
        if (DirectoryExists(full)) {
            dirs->SetDirectory(full);
            nameEdit->SetText("");
            return;
        }
        // The file is looked up only when the option is set. An answer other than Yes, which
        // includes Escape, returns to the dialog with the name still in the field.
        if ((options_ & ofOverwritePrompt) && FileExists(full) &&
            MessageDlgCaption(full + " already exists.\nDo you want to replace it?", form.Caption(),
                              mtWarning, mbYes | mbNo) != mrYes)
            return;
        chosen = full;
        form.SetModalResult(mrOk);
    };
    ok->OnClick = [&](TObject*) { accept(); };
    // The name is copied here before accept runs, since accept reads the field and not the list.
    files->OnDblClick = [&](TObject*) {
        if (files->ItemIndex() >= 0) {
            nameEdit->SetText(files->Items()->Get(files->ItemIndex()));
            accept();
        }
    };
    form.SetActiveControl(nameEdit);
    nameEdit->SelectAll();
    if (form.ShowModal() != mrOk)
        return false;
    fileName_ = chosen;
    // Converted back to counting from 1, so the next Execute starts with the type used last.
    filterIndex_ = types->ItemIndex() + 1;
    return true;
}

// The save dialog is a component of window definitions like any other.
void RegisterSaveDialog()
{
    // Ties property names, as written in window definitions, to the setters that code uses as
    // well, so a DefaultExt of ".bmp" in a definition loses its dot in the same way. For Options,
    // each listed name stands for its bit.
    auto& info = TClassRegistry::Register<TSaveDialog, TComponent>("TSaveDialog");
    PropString(info, "FileName", &TSaveDialog::SetFileName);
    PropString(info, "InitialDir", &TSaveDialog::SetInitialDir);
    PropString(info, "DefaultExt", &TSaveDialog::SetDefaultExt);
    PropString(info, "Filter", &TSaveDialog::SetFilter);
    PropInt(info, "FilterIndex", &TSaveDialog::SetFilterIndex);
    PropString(info, "Title", &TSaveDialog::SetTitle);
    PropSet(info, "Options", &TSaveDialog::SetOptions,
            {{"ofOverwritePrompt", ofOverwritePrompt},
             {"ofHideReadOnly", ofHideReadOnly},
             {"ofNoChangeDir", ofNoChangeDir},
             {"ofPathMustExist", ofPathMustExist},
             {"ofNoValidate", ofNoValidate}});
}
