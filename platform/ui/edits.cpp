/*
 * Runs a one-line edit field over the control's Text(), a UTF-8 string in which positions are byte
 * offsets. anchor_ and caret_ span the selection, and scroll_ shifts the text sideways so that the
 * caret stays in view. Typing, deleting and pasting end in Replace, which saves the undo state,
 * sets the text and places the caret; moves without a change go through MoveCaret. Both raise no
 * reset, because TextChanged reads editing_ to tell the field's own edits from text set by the
 * program, which resets caret and undo.
 */
#include "platform/ui/edits.h"
#include <algorithm>
#include "platform/dos/shortstr.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/clipbrd.h"
#include "platform/ui/formreader.h"
#include "platform/ui/stdpaint_p.h"

namespace {

constexpr int kBorder = 2; // the sunken border
constexpr int kIndent = 2; // space between the border and the text

// Characters arrive as single bytes in the Latin-1 range; the text is UTF-8.
std::string Utf8OfLatin1(unsigned char ch)
{
    if (ch < 0x80)
        return std::string(1, static_cast<char>(ch));
    // Two bytes cover the rest of Latin-1: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    return {static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F))};
}

// Byte offset where the character ending at pos begins. In the bytes 61 C3 A9 with pos 3, the loop
// steps from 2 back to 1, the two-byte character there ends at 3, and 1 is returned.
int PrevCharStart(const std::string& s, int pos)
{
    if (pos <= 0)
        return 0;
    int p = pos - 1;
    // Step back over continuation bytes, but only as far as a valid sequence reaches.
    while (p > 0 && (static_cast<unsigned char>(s[static_cast<size_t>(p)]) & 0xC0) == 0x80 && pos - p < 4)
        --p;
    // If the character found does not end exactly at pos, the bytes are not a whole sequence, so
    // the caret steps over a single byte instead of skipping text.
    if (p + static_cast<int>(CharacterBytes(s, static_cast<size_t>(p))) != pos)
        return pos - 1;
    return p;
}

int NextCharEnd(const std::string& s, int pos)
{
    if (pos >= static_cast<int>(s.size()))
        return static_cast<int>(s.size());
    return pos + static_cast<int>(CharacterBytes(s, static_cast<size_t>(pos)));
}

bool IsWordChar(char c)
{
    // The cast is needed because isalnum is undefined for negative char values. Every byte of a
    // multi-byte character has the high bit set and counts as part of a word, so word moves never
    // stop inside one.
    return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80);
}

} // namespace

TEdit::TEdit(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(Left(), Top(), 121, 25);
    SetColor(clWindow);
    SetTabStop(true);
    SetPaintsFocus(true);
    SetCursor(crIBeam);
    // Opaque holds because Paint fills the whole rectangle itself.
    SetControlStyle(ControlStyle() | csOpaque);
}

TEdit::~TEdit() = default;

void TEdit::SetMaxLength(int n)
{
    maxLength_ = std::max(0, n);
}

int TEdit::SelStart() const
{
    return std::min(anchor_, caret_);
}
int TEdit::SelLength() const
{
    return std::abs(caret_ - anchor_);
}

void TEdit::SetSelStart(int pos)
{
    pos = std::clamp(pos, 0, static_cast<int>(Text().size()));
    anchor_ = caret_ = pos;
    typing_ = false;
    ScrollToCaret();
    Invalidate();
}

// Keeps the lower end of the selection and makes it the anchor, so the caret ends up at the
// right-hand end. A negative length counts as 0.
void TEdit::SetSelLength(int len)
{
    int start = SelStart();
    anchor_ = start;
    caret_ = std::clamp(start + std::max(0, len), 0, static_cast<int>(Text().size()));
    ScrollToCaret();
    Invalidate();
}

std::string TEdit::SelText() const
{
    return Text().substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

std::string TEdit::Fitting(const std::string& s) const
{
    if (maxLength_ <= 0)
        return s;
    // Room left once the selection is gone, in characters.
    size_t kept = TextLength(Text()) - TextLength(SelText());
    // The test comes before the unsigned subtraction, which would wrap when the program has set a
    // text longer than the limit. With a limit of 10, 8 characters of text and 3 of them selected,
    // 5 are kept and 5 may come in.
    size_t room = kept >= static_cast<size_t>(maxLength_) ? 0 : maxLength_ - kept;
    return CutText(s, room);
}

// Does not look at readOnly_: that flag holds back the user, so the key and clipboard paths test
// it before they come here. The change is not marked as typed and gets an undo step of its own.
void TEdit::SetSelText(const std::string& s)
{
    Replace(SelStart(), SelStart() + SelLength(), Fitting(s));
}

void TEdit::CopyToClipboard()
{
    if (SelLength() > 0)
        Clipboard()->SetAsText(SelText());
}

// A read-only field refuses to cut but still lets its text be copied.
void TEdit::CutToClipboard()
{
    if (readOnly_ || SelLength() == 0)
        return;
    CopyToClipboard();
    ClearSelection();
}

void TEdit::PasteFromClipboard()
{
    if (readOnly_)
        return;
    // One line: a line break ends what is pasted.
    std::string text = Clipboard()->AsText();
    // Without a line break find_first_of gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    if (!text.empty() || SelLength() > 0)
        SetSelText(text);
}

void TEdit::Undo()
{
    if (readOnly_ || !canUndo_)
        return;
    // The present state is kept before SetText and stored as the new undo_, so undo and redo are
    // one swap and canUndo_ stays set.
    TState now{Text(), anchor_, caret_};
    editing_ = true;
    SetText(undo_.text);
    editing_ = false;
    // Measured after SetText, since OnChange has run by then and the saved positions must fit the
    // text as it is now.
    const int size = static_cast<int>(Text().size());
    anchor_ = std::clamp(undo_.anchor, 0, size);
    caret_ = std::clamp(undo_.caret, 0, size);
    undo_ = now;
    typing_ = false;
    ScrollToCaret();
    Invalidate();
}

void TEdit::SelectAll()
{
    anchor_ = 0;
    caret_ = static_cast<int>(Text().size());
    ScrollToCaret();
    Invalidate();
}

void TEdit::Replace(int from, int to, const std::string& with, bool typed)
{
    // A typed character that goes on where the last one ended joins its change.
    if (!(typed && typing_ && from == to && from == caret_)) {
        // Typing abc into an empty field saves the empty text once, at the a. The b and c find
        // typing_ set and the caret at the place of insertion, so one Undo removes all three.
        undo_ = {Text(), anchor_, caret_};
        canUndo_ = true;
    }
    typing_ = typed;
    std::string t = Text();
    t.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), with);
    // Without the flag TextChanged would take this for text set by the program, drop the undo
    // state just saved and send the caret to the end.
    editing_ = true;
    SetText(t);
    editing_ = false;
    anchor_ = caret_ = from + static_cast<int>(with.size());
    ScrollToCaret();
    Invalidate();
}

void TEdit::TextChanged()
{
    TCustomControl::TextChanged();
    if (!editing_) {
        // Text set by the program: the caret goes to the end, nothing stays selected, and
        // there is nothing to undo.
        canUndo_ = false;
        typing_ = false;
        anchor_ = caret_ = static_cast<int>(Text().size());
        // Scrolling is worked out afresh from the start of the text, as the old offset belonged to
        // another string.
        scroll_ = 0;
        ScrollToCaret();
    }
    Invalidate();
    Change();
}

void TEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

// Claims the arrow keys and characters, which dialog handling would otherwise use to move the
// focus. Tab is not claimed and still leaves the field.
LRESULT TEdit::GetDialogCode()
{
    return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
}

// Control x of the left edge of the character at pos, scrolling included: 4 for pos 0 when nothing
// is scrolled. It sets the canvas font on each call, so a caller that is painting must choose its
// text colour afterwards.
int TEdit::XOfPos(int pos)
{
    TCanvas* c = Canvas();
    c->SetFont(*Font());
    return kBorder + kIndent - scroll_ + c->TextWidth(Text().substr(0, static_cast<size_t>(pos)));
}

int TEdit::PosFromX(int x)
{
    const std::string& t = Text();
    int pos = 0;
    while (pos < static_cast<int>(t.size())) {
        int next = NextCharEnd(t, pos);
        // Past the middle of a character the caret goes behind it.
        if (x < (XOfPos(pos) + XOfPos(next) + 1) / 2)
            break;
        pos = next;
    }
    return pos;
}

// Moves the text only when the caret is out of view, and then by a third of the width more, so
// that the next few steps need no scrolling. With 113 pixels inside and the caret at 150, scroll_
// becomes 150 - 113 + 37 = 74; going back to 50 makes it 50 - 37 = 13.
void TEdit::ScrollToCaret()
{
    int inner = Width() - 2 * (kBorder + kIndent);
    if (inner <= 0)
        return;
    int x = XOfPos(caret_) + scroll_ - kBorder - kIndent; // caret in text coordinates
    if (x - scroll_ > inner)
        scroll_ = x - inner + inner / 3;
    if (x < scroll_)
        scroll_ = std::max(0, x - inner / 3);
}

void TEdit::MoveCaret(int pos, bool extend)
{
    caret_ = std::clamp(pos, 0, static_cast<int>(Text().size()));
    if (!extend)
        anchor_ = caret_;
    // A caret move ends the run of typing, so what is typed next can be undone separately.
    typing_ = false;
    ScrollToCaret();
    Invalidate();
}

// Handles a key by setting it to 0 at the end; the early returns leave it unchanged for whoever
// comes next.
void TEdit::KeyDown(Word& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    const std::string& t = Text();
    bool extend = (shift & ssShift) != 0;
    bool word = (shift & ssCtrl) != 0;
    // In "foo bar" this goes from 7 to 4 and then to 0: separators first, then the word. wordRight
    // takes the word first and so lands on the start of the next one, from 0 to 4.
    auto wordLeft = [&](int p) {
        while (p > 0 && !IsWordChar(t[static_cast<size_t>(p - 1)]))
            --p;
        while (p > 0 && IsWordChar(t[static_cast<size_t>(p - 1)]))
            --p;
        return p;
    };
    auto wordRight = [&](int p) {
        int n = static_cast<int>(t.size());
        while (p < n && IsWordChar(t[static_cast<size_t>(p)]))
            ++p;
        while (p < n && !IsWordChar(t[static_cast<size_t>(p)]))
            ++p;
        return p;
    };
    switch (key) {
    case VK_LEFT:
        // With a selection and neither Shift nor Ctrl, the arrow only collapses it to that side.
        if (!extend && SelLength() > 0 && !word)
            MoveCaret(SelStart(), false);
        else
            MoveCaret(word ? wordLeft(caret_) : PrevCharStart(t, caret_), extend);
        break;
    case VK_RIGHT:
        if (!extend && SelLength() > 0 && !word)
            MoveCaret(SelStart() + SelLength(), false);
        else
            MoveCaret(word ? wordRight(caret_) : NextCharEnd(t, caret_), extend);
        break;
    case VK_HOME:
        MoveCaret(0, extend);
        break;
    case VK_END:
        MoveCaret(static_cast<int>(t.size()), extend);
        break;
    case VK_INSERT:
        if (word && !extend)
            CopyToClipboard();
        else if (extend && !word)
            PasteFromClipboard();
        else
            return;
        break;
    case VK_DELETE:
        if (extend && !word) {
            CutToClipboard();
            break;
        }
        if (readOnly_)
            break;
        if (SelLength() > 0)
            ClearSelection();
        else if (caret_ < static_cast<int>(t.size()))
            Replace(caret_, NextCharEnd(t, caret_), "");
        break;
    case VK_BACK:
        if (readOnly_)
            break;
        if (SelLength() > 0)
            ClearSelection();
        else if (caret_ > 0)
            Replace(word ? wordLeft(caret_) : PrevCharStart(t, caret_), caret_, "");
        break;
    default:
        // Ctrl+Alt is left alone because AltGr can arrive that way and may still produce a
        // character.
        if (!word || extend || (shift & ssAlt))
            return;
        if (key == 'A')
            SelectAll();
        else if (key == 'C')
            CopyToClipboard();
        else if (key == 'X')
            CutToClipboard();
        else if (key == 'V')
            PasteFromClipboard();
        else if (key == 'Z')
            Undo();
        else
            return;
        break;
    }
    key = 0;
}

void TEdit::KeyPress(char& key)
{
    TCustomControl::KeyPress(key);
    auto ch = static_cast<unsigned char>(key);
    // Control characters (Backspace, Enter, Escape, Ctrl+letter) are not text.
    if (ch < 0x20 || ch == 0x7F || readOnly_)
        return;
    const std::string insert = Fitting(Utf8OfLatin1(ch));
    if (!insert.empty() || SelLength() > 0)
        Replace(SelStart(), SelStart() + SelLength(), insert, true);
    key = 0;
}

void TEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    // The second press of a double click must not move the caret, which would undo the selection
    // DblClick makes.
    if (button == mbLeft && !(shift & ssDouble))
        MoveCaret(PosFromX(x), (shift & ssShift) != 0);
    TCustomControl::MouseDown(button, shift, x, y);
}

void TEdit::MouseMove(TShiftState shift, int x, int y)
{
    // The capture test keeps a drag that began in another control from selecting text here.
    if ((shift & ssLeft) && MouseCapture())
        MoveCaret(PosFromX(x), true);
    TCustomControl::MouseMove(shift, x, y);
}

void TEdit::DblClick()
{
    SelectAll();
    TCustomControl::DblClick();
}

void TEdit::DoEnter()
{
    // Tabbing into a field selects its text, so that typing replaces it.
    if (autoSelect_)
        SelectAll();
    TCustomControl::DoEnter();
}

void TEdit::Paint()
{
    TCanvas* c = Canvas();
    TRect all = Rect(0, 0, Width(), Height());
    FillSolid(*c, all, Enabled() ? Color() : clBtnFace);
    c->SetFont(*Font());
    if (!Enabled())
        c->Font().SetColor(clGrayText);
    int textH = c->TextHeight("Wg");
    int y = (Height() - textH) / 2;
    int x0 = kBorder + kIndent - scroll_;
    TRect inner = Rect(kBorder, kBorder, Width() - kBorder, Height() - kBorder);
    const std::string& t = Text();
    c->Brush().SetStyle(bsClear);
    c->TextRect(inner, x0, y, t);
    bool focused = Focused();
    if (focused && SelLength() > 0) {
        // Both ends are measured before the highlight colour is set, because XOfPos sets the font
        // again.
        int a = XOfPos(SelStart()), b = XOfPos(SelStart() + SelLength());
        TRect sel = Rect(std::max(a, inner.Left), y, std::min(b, inner.Right), y + textH);
        FillSolid(*c, sel, clHighlight);
        c->SetFont(*Font());
        c->Font().SetColor(clHighlightText);
        c->Brush().SetStyle(bsClear);
        // The whole text is drawn again from the same x0 and clipped to the selection, so the
        // highlighted letters fall exactly on those beneath.
        c->TextRect(sel, x0, y, t);
    }
    if (focused) {
        int cx = XOfPos(caret_);
        if (cx >= inner.Left && cx < inner.Right) {
            c->Pen().SetStyle(psSolid);
            c->Pen().SetWidth(1);
            // Inverting shows the caret on field and highlight alike; the pen goes back to pmCopy
            // for the drawing that follows.
            c->Pen().SetMode(pmNot);
            c->MoveTo(cx, y);
            c->LineTo(cx, y + textH);
            c->Pen().SetMode(pmCopy);
        }
    }
    DrawSunkenEdge(*c, all);
}

void RegisterEdit()
{
    auto& info = TClassRegistry::Register<TEdit, TCustomControl>("TEdit");
    // Goes through the setter, so a negative value from a form becomes 0, no limit.
    PropInt(info, "MaxLength", &TEdit::SetMaxLength);
    PropBool(info, "ReadOnly", &TEdit::SetReadOnly);
    PropBool(info, "AutoSelect", &TEdit::SetAutoSelect);
    PropEvent(info, "OnChange", &TEdit::OnChange);
}
