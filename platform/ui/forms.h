#pragma once
// Forms, the application object, the screen, hint windows and timers.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/controls.h"

class TFormFrame;
class QApplication;
class QObject;
class QEventLoop;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TModalResult = int;
enum : TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Someone who draws a form's caption bar and frame in the non-client margin around its client
// area (the caption-bar component). The form hands it the non-client paint and mouse messages.
class TNonClientPainter {
public:
    virtual ~TNonClientPainter() = default;
    // Paints the whole window; `canvas` covers the window (0, 0 is its top-left corner) and the
    // client area is painted over it afterwards by the form's own paint.
    virtual void PaintNonClient(TCanvas& canvas, const TRect& windowRect) = 0;
    // WM_NCHITTEST, WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN ...: lParam holds screen coordinates.
    virtual bool NonClientMessage(TMessage& msg) = 0;
    // The window was activated or deactivated (a caption bar changes its colours).
    virtual void ActivationChanged() {}
};

class TForm : public TCustomControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    // Reads the window definition (resources/<name>.frm as ":/<name>.frm", or a file path) into
    // this form: the form's own properties and its components, bound to Handlers.
    void ReadDefinition(const std::string& resourceName);

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool v) { keyPreview_ = v; }
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* c);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    bool Active() const;
    bool Modal() const { return modal_; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState s);

    // Non-client margin: the window is that much larger than its client area on each side.
    void SetNonClientMargins(int left, int top, int right, int bottom);
    TRect NonClientMargins() const { return margins_; }
    void SetNonClientPainter(TNonClientPainter* p);
    // Repaints the non-client margin.
    void InvalidateNonClient();

    TRect ClientRect() const override;
    void SetClientWidth(int w) override;
    void SetClientHeight(int h) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;

    void Show();
    void Hide() { SetVisible(false); }
    void Close();
    virtual bool CloseQuery();
    // Shows the form with every other window of the application disabled and returns when the
    // form's ModalResult is set (or it is closed, which sets mrCancel).
    TModalResult ShowModal();
    void BringToFront();
    void Release(); // destroyed once the current event is done

    THandlerTable Handlers;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    // Raised while the form is still whole, as it is freed (Free, its owner, Release); a plain
    // delete does not raise it.
    TNotifyEvent OnDestroy;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TNotifyEvent OnResize;

    TFormFrame* Frame() const { return frame_; }
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& msg) override;
    void Loaded() override;

protected:
    void Paint() override;
    void TextChanged() override;
    virtual void DoCreate();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    void BeforeDestruction() override;
    friend class TFormFrame;
    friend class TControlWidget;
    friend class TApplication;
    friend class TWinControl;

private:
    void ApplyWindowFlags();
    void LayoutClient();
    void FrameGeometryChanged();
    TFormFrame* frame_ = nullptr;
    TBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    TWindowState windowState_ = wsNormal;
    bool keyPreview_ = false;
    TWinControl* activeControl_ = nullptr;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool shownOnce_ = false;
    bool created_ = false;
    TRect margins_{0, 0, 0, 0};
    TNonClientPainter* ncPainter_ = nullptr;
};

// The platform's hint window: shown without taking the focus, above the other windows.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);
    ~THintWindow() override;
    // Shows the hint: caption, bounds, shown topmost without activation.
    virtual void ActivateHint(TRect rect, const std::string& hint);
    // The rectangle the hint text needs (at 0, 0), wrapped at maxWidth.
    virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
    void ReleaseHandle(); // hides the window (the system hide call)
    void CreateParams(TCreateParams& params) override;

protected:
    void Paint() override;
};

// Creates the application's hint window; SetHintWindowClass replaces it.
using THintWindowClass = std::function<THintWindow*(TComponent* owner)>;
template <class T>
THintWindowClass HintWindowClassOf()
{
    return [](TComponent* owner) -> THintWindow* { return new T(owner); };
}

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TMessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// MessageBox flags and answers.
enum : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_ICONERROR = 0x0010,
    MB_ICONSTOP = 0x0010,
    MB_ICONHAND = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONWARNING = 0x0030,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONASTERISK = 0x0040,
    MB_DEFBUTTON2 = 0x0100,
    MB_APPLMODAL = 0x0000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Chooses the windowing platform before the application object exists: on a Wayland desktop
// the program runs on XWayland (xcb) unless QT_QPA_PLATFORM says otherwise.
void PlatformInitialize(int& argc, char** argv);
// Rounds the scale factor to a whole number, the user's QT_SCALE_FACTOR and the screen's alike,
// so that every pixel of ours is a whole block of device pixels. Part of PlatformInitialize.
void RoundScaleFactor();
// A scale factor's text rounded to the nearest whole number, at least 1 ("1.5" gives "2").
std::string WholeScaleFactor(const std::string& factor);

class TApplication : public TComponent {
public:
    // Creates the Qt application, or attaches to the one that exists (tests create their own).
    TApplication(int& argc, char** argv);
    TApplication();
    ~TApplication() override;

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& t) { title_ = t; }
    // Creates a form owned by the application; the first form created becomes the main form.
    template <class T>
    void CreateForm(T*& ref)
    {
        T* form = new T(this);
        ref = form;
        if (!mainForm_)
            mainForm_ = form;
    }
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* f) { mainForm_ = f; }
    // Shows the main form and runs the event loop until the main form is closed or Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    // As ProcessMessages, but a window that painted less than paintIntervalMs ago paints again only
    // when the interval is over (its pending updates are kept, not lost), so that a long loop that
    // changes a caption after every step and processes messages each time neither crawls nor
    // starves input.
    void ProcessMessages(int paintIntervalMs);
    // Waits for the next event and handles it (for modal loops).
    void HandleMessage();

    // The general error handler: OnException if set, else ShowException.
    void HandleException(const std::exception& e);
    void ShowException(const std::exception& e);
    TExceptionEvent OnException;
    // A message box owned by the application's window; returns IDOK, IDYES, ...
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
    // The dialogs replace the platform's plain message box with their own forms.
    void SetMessageBoxHandler(TMessageBoxHandler h) { messageBoxHandler_ = std::move(h); }

    // Hints.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v);
    TColor HintColor() const { return hintColor_; }
    void SetHintColor(TColor c);
    int HintPause() const { return hintPause_; }
    void SetHintPause(int ms) { hintPause_ = ms; }
    int HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int ms) { hintHidePause_ = ms; }
    void CancelHint();
    THintWindow* HintWindow() const { return hintWindow_; }
    void SetHintWindowClass(THintWindowClass cls);
    // The hint of the control the mouse rests on (after the hint pause), or empty.
    const std::string& Hint() const { return currentHint_; }
    TNotifyEvent OnHint;

    // Internal: the event filter and the hint logic.
    void HintMouseMessage(TControl* control, TPoint screenPos);
    void HintLeave(TControl* control);
    void HintTimerExpired();
    void HideHintTimerExpired();
    bool ErrorBoxShowing() const { return errorBoxDepth_ > 0; }

private:
    void Init(int* argc, char** argv);
    void ShowPendingErrors();
    QEventLoop* runLoop_ = nullptr;
    void DestroyHintWindow();
    void CreateHintWindow();
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<QObject> filter_;
    std::unique_ptr<QObject> hintTimer_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    TMessageBoxHandler messageBoxHandler_;
    bool showHint_ = false;
    TColor hintColor_ = 0x0080FFFF;
    int hintPause_ = 500;
    int hintHidePause_ = 2500;
    THintWindowClass hintWindowClass_;
    THintWindow* hintWindow_ = nullptr;
    TControl* hintControl_ = nullptr;
    std::string currentHint_;
    bool hintActive_ = false;
    int errorBoxDepth_ = 0;
    std::vector<std::string> pendingErrors_;
    friend class TForm;
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);
    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return 96; }
    TCursor Cursor() const { return cursor_; }
    // Changes the cursor of the whole application (crDefault gives the controls their own back).
    void SetCursor(TCursor c);
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TForm* Forms(int i) const { return forms_.at(static_cast<size_t>(i)); }
    TForm* ActiveForm() const;
    TWinControl* ActiveControl() const;

private:
    friend class TForm;
    friend class TApplication;
    TCursor cursor_ = crDefault;
    std::vector<TForm*> forms_;
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    TNotifyEvent OnTimer;
    void Loaded() override;

private:
    void UpdateTimer();
    std::unique_ptr<QObject> timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};

extern TApplication* Application;
extern TScreen* Screen;

// Exceptions the class library raises for bad window operations.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
