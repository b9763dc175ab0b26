#pragma once
// The application object: the event loops, the general error handler and message boxes, the
// hints, and the choice of windowing platform made before it exists.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/hintwindow.h"

class QApplication;
class QObject;
class QEventLoop;
class TForm;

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
    // When no window system can be reached (no display), the process ends with status 2 after
    // one line on standard error that names the display.
    TApplication(int& argc, char** argv);
    TApplication();
    ~TApplication() override;

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& t) { title_ = t; }
    // The icon of every window of the program, that task bars and window lists show: the PNG
    // pictures in a directory and below it (a folder or a resource one, ":/icon"), one for each
    // size it is drawn in. Raises when there is none.
    void SetIcon(const std::string& directory);
    // Creates a form owned by the application; the first form created becomes the main form.
    template <class T> void CreateForm(T*& ref)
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
    void InitHints();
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

extern TApplication* Application;
