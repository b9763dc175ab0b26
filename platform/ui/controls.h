#pragma once
// Controls: TControl, TWinControl, TGraphicControl, TCustomControl. Each control is backed by a
// widget of the platform (see platform/ui/NOTES.md); program code sees only these classes.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/graphics/types.h"
#include "platform/ui/classes.h"
#include "platform/ui/messages.h"

class TCanvas;
class TFont;
class TBitmap;
class TWinControl;
class TForm;
class TPopupMenu;
class TControlWidget; // the platform's widget behind a control (platform/ui/widget_p.h)

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of shift-state flags.
enum TShiftStateFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = unsigned;

enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

using TCursor = int16_t;
enum : TCursor {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSize = -5,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crHandPoint = -21,
};

// Control style flags: what the control paints and how it takes part in its parent's layout.
enum TControlStyleFlag : unsigned {
    csAcceptsControls = 1,
    csCaptureMouse = 2,
    csClickEvents = 4,
    csFramed = 8,
    csSetCaption = 16,
    csOpaque = 32,
    csDoubleClicks = 64,
    csFixedWidth = 128,
    csFixedHeight = 256,
    csNoStdEvents = 512,
};
using TControlStyle = unsigned;

// Window styles, extended styles and class styles of the creation parameters. The platform
// obeys WS_VISIBLE, WS_DISABLED, WS_POPUP, WS_EX_TRANSPARENT, WS_EX_TOPMOST and CS_SAVEBITS; the
// others are kept for the program to read.
enum : uint32_t {
    WS_OVERLAPPED = 0x00000000,
    WS_TABSTOP = 0x00010000,
    WS_GROUP = 0x00020000,
    WS_THICKFRAME = 0x00040000,
    WS_SYSMENU = 0x00080000,
    WS_HSCROLL = 0x00100000,
    WS_VSCROLL = 0x00200000,
    WS_DLGFRAME = 0x00400000,
    WS_BORDER = 0x00800000,
    WS_CAPTION = 0x00C00000,
    WS_MAXIMIZE = 0x01000000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_CLIPSIBLINGS = 0x04000000,
    WS_DISABLED = 0x08000000,
    WS_VISIBLE = 0x10000000,
    WS_MINIMIZE = 0x20000000,
    WS_CHILD = 0x40000000,
    WS_POPUP = 0x80000000,
    WS_MINIMIZEBOX = 0x00020000,
    WS_MAXIMIZEBOX = 0x00010000,

    WS_EX_DLGMODALFRAME = 0x00000001,
    WS_EX_NOPARENTNOTIFY = 0x00000004,
    WS_EX_TOPMOST = 0x00000008,
    WS_EX_ACCEPTFILES = 0x00000010,
    WS_EX_TRANSPARENT = 0x00000020,
    WS_EX_TOOLWINDOW = 0x00000080,

    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
    CS_DBLCLKS = 0x0008,
    CS_OWNDC = 0x0020,
    CS_CLASSDC = 0x0040,
    CS_PARENTDC = 0x0080,
    CS_NOCLOSE = 0x0200,
    CS_SAVEBITS = 0x0800,
    CS_BYTEALIGNCLIENT = 0x1000,
};

// A brush the window class fills the background with: a colour, or none (the hollow brush).
struct TClassBrush {
    bool Hollow = false;
    TColor Color = 0;
};

struct TCreateParams {
    std::string Caption;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    TWinControl* WndParent = nullptr;
    struct {
        uint32_t style = 0;
        TClassBrush hbrBackground;
    } WindowClass;
    std::string WinClassName;
};

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // Parent and place.
    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    // The client area in the control's own coordinates; (0, 0) is its top-left corner.
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    virtual void SetClientWidth(int w);
    virtual void SetClientHeight(int h);
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;
    // The client area's top-left corner in screen coordinates.
    TPoint ClientOrigin() const;

    // State.
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and every parent up to a shown top-level window visible too.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s);
    const std::string& Text() const { return caption_; }
    void SetText(const std::string& s) { SetCaption(s); }
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool v);
    TFont* Font() const { return font_.get(); }
    void SetFont(const TFont& f);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool v);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& s) { hint_ = s; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool v);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);
    TCursor DragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor c) { dragCursor_ = c; }
    TDragMode DragMode() const { return dragMode_; }
    void SetDragMode(TDragMode m) { dragMode_ = m; }
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* m) { popupMenu_ = m; }
    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle s) { controlStyle_ = s; }
    // True while the mouse is captured by this control (its left button went down on it).
    bool MouseCapture() const;
    void SetMouseCapture(bool v);

    // Drag and drop within the application. BeginDrag makes this control the source: at once,
    // or (immediate false) once the mouse has moved DragThreshold pixels with the button down.
    // With dmAutomatic a left press begins one instead of reaching MouseDown. While it lasts
    // the mouse stays with the source, the control under it is asked through DragOver, the
    // screen cursor shows DragCursor over a target that accepts and crNoDrop elsewhere, and
    // Escape cancels; the left release drops, and the source gets OnEndDrag.
    void BeginDrag(bool immediate);
    // True from BeginDrag until the drag ends, also before the threshold is passed.
    bool Dragging() const;
    // Ends this control's drag: dropped on the target under the mouse if drop and it accepts.
    void EndDrag(bool drop);
    // Drop of a dragged source on this control, in its client coordinates (raises OnDragDrop).
    virtual void DragDrop(TObject* source, int x, int y);

    // Painting.
    void Invalidate();
    void InvalidateRect(const TRect& r); // client coordinates
    void Update();                       // paints what is invalid now
    virtual void Repaint();              // invalidate and paint now
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // Messages: every message the platform delivers goes through WndProc; overrides handle the
    // messages they want and pass the rest to the inherited WndProc. DefaultHandler answers what
    // nobody handled.
    virtual void WndProc(TMessage& msg);
    virtual void DefaultHandler(TMessage& msg);
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // The form this control sits on, or null.
    TForm* GetParentForm() const;
    // The platform widget (for the platform's own code only).
    TControlWidget* Widget() const { return widget_; }
    // True for controls without a window of their own (TGraphicControl).
    virtual bool IsGraphic() const { return false; }
    // Expires as the control is destroyed. A step that raises events whose handlers may free the
    // control holds one, and touches nothing of the control once it has expired.
    std::weak_ptr<const void> AliveToken() const { return alive_; }

    void Loaded() override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TDragDropEvent OnDragDrop;
    TDragOverEvent OnDragOver;
    TEndDragEvent OnEndDrag;

protected:
    // Steps subclasses override; each ends by raising its event in the inherited call.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // Paints the control through Canvas() (TCustomControl, TGraphicControl, forms).
    virtual void Paint() {}
    // The control's caption or text changed (CM_TEXTCHANGED).
    virtual void TextChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void VisibleChanging() {}
    // A dragged source over this control: a control refuses unless it has an OnDragOver
    // handler, which finds Accept true and may refuse.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    // The end of this control's drag: target null when nothing took the drop (raises OnEndDrag).
    virtual void DoEndDrag(TObject* target, int x, int y);
    // Whether the control fills its background itself on WM_ERASEBKGND (answer: true = done).
    virtual bool EraseBackground();
    virtual void RequestAlign();

    TControlWidget* widget_ = nullptr;
    // A parentless control that is a window of its own (hint windows).
    bool popupWindow_ = false;
    bool visible_ = true;
    friend class TControlWidget;
    friend class TWinControl;
    friend class TForm;
    friend class TApplication;
    friend bool ShowWindow(HWND wnd, int cmd);
    friend class TDragSession;

    // Paint steps used by the widget: canvas for the paint in progress.
    virtual TCanvas* PaintCanvas() { return nullptr; }
    void ParentFontChanged();
    void ParentColorChanged();
    void ParentShowHintChanged();
    bool EffectiveShowHint() const;

private:
    std::shared_ptr<const void> alive_ = std::make_shared<char>(0);
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool enabled_ = true;
    std::string caption_;
    TColor color_;
    bool parentColor_ = false;
    std::unique_ptr<TFont> font_;
    bool parentFont_ = true;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TCursor cursor_ = crDefault;
    TCursor dragCursor_ = crDrag;
    TDragMode dragMode_ = dmManual;
    TPopupMenu* popupMenu_ = nullptr;
    TControlStyle controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    bool fontChanging_ = false;
    void ApplyCursor();
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // Children in stacking order (bottom first); graphic controls always lie below windowed ones.
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    bool ContainsControl(const TControl* c) const;

    // Focus.
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool v) { tabStop_ = v; }
    int TabOrder() const;
    void SetTabOrder(int order);
    virtual bool CanFocus() const;
    virtual void SetFocus();
    bool Focused() const;
    // The windowed children in tab order, and the tab-stop controls of the whole tree below.
    std::vector<TWinControl*> GetTabOrderList() const;
    // Moves the focus to the next (or previous) tab-stop control after `current` within this
    // control's tree; returns the control that took it.
    TWinControl* SelectNext(TWinControl* current, bool forward, bool checkTabStop);

    // Window creation: the parameters are asked once, when the window is first needed.
    virtual void CreateParams(TCreateParams& params);
    // Applies the creation parameters to the platform window; subclasses that override it call
    // the inherited one first.
    virtual void CreateWnd();
    bool HandleAllocated() const { return handleCreated_; }
    HWND Handle();
    void HandleNeeded() { Handle(); }
    // Recreates the window's parameters (after a change that CreateParams answers differently).
    void RecreateWnd();
    const TCreateParams& Params() const { return params_; }

    // Alignment of the children: alTop, alBottom, alLeft, alRight, then alClient.
    void AlignControls(TControl* control, TRect& rect);
    void Realign();
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();
    // Area the aligned children share; subclasses with borders shrink it.
    virtual void AdjustClientRect(TRect& rect) const;

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    void DefaultHandler(TMessage& msg) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetParent(TWinControl* parent) override;
    void Loaded() override;

protected:
    virtual void KeyDown(Word& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void KeyUp(Word& key, TShiftState shift);
    virtual void DoEnter();
    virtual void DoExit();
    // Answer to WM_GETDLGCODE; the default wants nothing, so Tab and arrows move the focus.
    virtual LRESULT GetDialogCode() { return 0; }
    void RestackChildren();
    friend class TControl;
    friend class TControlWidget;
    friend class TForm;
    friend class TApplication;

private:
    std::vector<TControl*> controls_;   // stacking order, bottom first
    std::vector<TWinControl*> tabList_; // tab order
    bool tabStop_ = false;
    bool handleCreated_ = false;
    TCreateParams params_;
    int alignDisabled_ = 0;
    bool aligning_ = false;
};

// A control that has a canvas and paints itself in Paint().
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    // Valid while the control paints (bound to its window then); at other times it draws on the
    // control's back buffer, which the next paint shows.
    TCanvas* Canvas() const;
    // A control that draws its focus repaints when the focus comes and when it goes.
    void SetPaintsFocus(bool v) { paintsFocus_ = v; }

protected:
    TCanvas* PaintCanvas() override { return Canvas(); }
    void DoEnter() override;
    void DoExit() override;

private:
    bool paintsFocus_ = false;
};

// A control without a window of its own: never focused, always below its windowed siblings.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const;
    bool IsGraphic() const override { return true; }

protected:
    TCanvas* PaintCanvas() override { return Canvas(); }
};

// Distance in pixels the mouse moves with the button down before a pending drag starts.
constexpr int DragThreshold = 5;
// Cancels the drag in progress, if any: nothing is dropped and the source gets OnEndDrag.
void CancelDrag();
// The control being dragged, or null.
TControl* DragSource();

// Finds the control whose platform window this is, or null.
TControl* FindControlOfWidget(const void* qwidget);
// The platform's system-colour lookup for controls' default colours.
TColor DefaultControlColor();

// Exceptions the class library raises for bad window operations.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
