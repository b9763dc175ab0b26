#include "platform/ui/application.h"

#include <QApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QHash>
#include <QIcon>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include "platform/ui/clock.h"
#include "platform/ui/form.h"
#include "platform/ui/screen.h"
#include "platform/ui/widget_p.h"
#include "platform/ui/winapi_cursor.h"
#include "platform/ui/winapi_hooks.h"

TApplication* Application = nullptr;

namespace {
int g_paintDepth = 0; // paints in progress: an error box waits until they are done

// Every event the application delivers passes here first: the message hooks, the hint logic
// and the cursor position see it before the control does.
class AppFilter : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override;
};

TControl* ControlOf(QObject* obj)
{
    if (auto* frame = dynamic_cast<TFormFrame*>(obj))
        return frame->Form();
    return FindControlOfWidget(obj);
}

bool AppFilter::eventFilter(QObject* obj, QEvent* e)
{
    QEvent::Type t = e->type();
    bool mouse = t == QEvent::MouseMove || t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                 t == QEvent::MouseButtonDblClick;
    bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    if (!mouse && !key && t != QEvent::Paint)
        return false;
    TControl* c = ControlOf(obj);
    if (!c)
        return false;
    bool nonClient = dynamic_cast<TFormFrame*>(obj) != nullptr;
    GuardedCall([&] {
        MSG msg;
        msg.hwnd = c;
        TPoint cursor;
        if (mouse) {
            auto* me = static_cast<QMouseEvent*>(e);
            QPoint g = me->globalPosition().toPoint();
            SetCursorPos(g.x(), g.y());
            msg.message = MouseMessageOf(me, nonClient);
            msg.wParam = nonClient ? HTCAPTION : MouseKeyFlags(me->modifiers(), me->buttons());
            QPoint p = nonClient ? g : me->position().toPoint();
            msg.lParam = MakeLParam(p.x(), p.y());
        } else if (key) {
            auto* ke = static_cast<QKeyEvent*>(e);
            msg.message = t == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
            msg.wParam = VirtualKeyOf(ke);
        } else {
            auto* pe = static_cast<QPaintEvent*>(e);
            QRect r = pe->rect();
            msg.message = nonClient ? WM_NCPAINT : WM_PAINT;
            msg.updateRect = Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        }
        GetCursorPos(&cursor);
        msg.pt = cursor;
        if (HooksInstalled())
            CallGetMessageHooks(msg);
        if (!Application)
            return;
        if (mouse && t == QEvent::MouseMove && !nonClient)
            Application->HintMouseMessage(c, cursor);
        else if (mouse && t != QEvent::MouseMove)
            Application->CancelHint();
        else if (key && t == QEvent::KeyPress)
            Application->CancelHint();
    });
    return false;
}
} // namespace

// The number of paints in progress, for the error handler (widget.cpp counts them).
void EnterPaint()
{
    ++g_paintDepth;
}
void LeavePaint()
{
    --g_paintDepth;
}

// ---------------------------------------------------------------------------------------------

void PlatformInitialize(int&, char**)
{
    RoundScaleFactor();
    // Placing windows, reading the cursor and the screen and keeping a window on top are not
    // open to Wayland clients, so a Wayland desktop gets the program through XWayland.
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((wayland && *wayland) || (session && std::string(session) == "wayland"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void RoundScaleFactor()
{
    // The program draws in 96-dpi pixels; only a whole scale factor shows them as crisp blocks.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    if (const char* set = std::getenv("QT_SCALE_FACTOR"); set && *set)
        setenv("QT_SCALE_FACTOR", WholeScaleFactor(set).c_str(), 1);
}

std::string WholeScaleFactor(const std::string& factor)
{
    char* end = nullptr;
    const double value = std::strtod(factor.c_str(), &end);
    if (end == factor.c_str() || !(value > 0) || value > 64)
        return factor; // not a factor Qt would take either
    return std::to_string(std::max(1L, std::lround(value)));
}

namespace {
int g_argc = 1;
char g_arg0[] = "pixmorph";
char* g_argv[] = {g_arg0, nullptr};

// What the window system platform Qt is about to start connects to, for the one line of a start
// that cannot: the X display, the Wayland one, or the platform itself.
std::string DisplayName()
{
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const std::string platform = chosen && *chosen ? chosen : "xcb";
    if (platform.rfind("xcb", 0) == 0) {
        const char* display = std::getenv("DISPLAY");
        return display && *display ? std::string("display ") + display : "display (DISPLAY is not set)";
    }
    if (platform.rfind("wayland", 0) == 0) {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        return std::string("display ") + (display && *display ? display : "wayland-0");
    }
    return "the window system platform \"" + platform + "\"";
}

// Qt's messages while the application object is made. Qt ends the process with an abort when no
// window system platform starts (no display, say), after a page of advice; so the messages are
// held back, and a start that fails says so in one line and ends with status 2, as on a usage
// error. A start that succeeds hands the held messages on as they came.
struct THeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};
std::vector<THeldMessage>& HeldMessages()
{
    static std::vector<THeldMessage> held;
    return held;
}
std::string& ProgramName()
{
    static std::string name;
    return name;
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const std::string line = ProgramName() + ": cannot open " + DisplayName() + "\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
        _exit(2); // in the middle of Qt's start-up: no destructor may run
    }
    HeldMessages().push_back({type, context.file ? context.file : "",
                              context.function ? context.function : "",
                              context.category ? context.category : "", context.line, text});
}

std::unique_ptr<QApplication> StartQt(int& argc, char** argv)
{
    const char* slash = argv && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    ProgramName() = slash ? slash + 1 : argv && argv[0] ? argv[0] : g_arg0;
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const THeldMessage& m : HeldMessages())
        previous(m.type,
                 QMessageLogContext(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                    m.function.empty() ? nullptr : m.function.c_str(),
                                    m.category.empty() ? nullptr : m.category.c_str()),
                 m.text);
    HeldMessages().clear();
    return app;
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr)
{
    Init(&argc, argv);
}
TApplication::TApplication() : TComponent(nullptr)
{
    Init(nullptr, nullptr);
}

void TApplication::Init(int* argc, char** argv)
{
    Application = this;
    if (!QApplication::instance()) {
        if (argc)
            PlatformInitialize(*argc, argv);
        ownApp_ = argc ? StartQt(*argc, argv) : StartQt(g_argc, g_argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    filter_ = std::make_unique<AppFilter>();
    QApplication::instance()->installEventFilter(filter_.get());
    if (!Screen)
        Screen = new TScreen(nullptr);
    InitHints();
}

TApplication::~TApplication()
{
    SetComponentState(csDestroying);
    DestroyHintWindow();
    // Forms go first, while the application still answers them.
    DestroyComponents();
    if (filter_ && QApplication::instance())
        QApplication::instance()->removeEventFilter(filter_.get());
    filter_.reset();
    hintTimer_.reset();
    if (Application == this)
        Application = nullptr;
    delete Screen;
    Screen = nullptr;
    ownApp_.reset();
}

void TApplication::SetIcon(const std::string& directory)
{
    QIcon icon;
    QDirIterator pictures(QString::fromStdString(directory), {"*.png"}, QDir::Files,
                          QDirIterator::Subdirectories);
    while (pictures.hasNext())
        icon.addFile(pictures.next());
    if (icon.isNull())
        throw std::runtime_error("No icon pictures in " + directory);
    QApplication::setWindowIcon(icon);
}

void TApplication::Run()
{
    if (mainForm_ && !mainForm_->Visible())
        mainForm_->Show();
    while (!terminated_) {
        QEventLoop loop;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
        runLoop_ = &loop;
        loop.exec();
        runLoop_ = nullptr;
        if (!mainForm_)
            break;
    }
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (runLoop_)
        runLoop_->quit();
}

void TApplication::ProcessMessages()
{
    QApplication::processEvents(QEventLoop::AllEvents);
}

namespace {

// Holds back a top-level window's update request that comes too soon after its last paint and
// delivers it once the interval is over. Qt sends a window one update request for all its dirty
// regions and none until that one is handled, so postponing it keeps every pending update.
class PaintThrottle : public QObject {
public:
    explicit PaintThrottle(int intervalMs) : interval_(intervalMs) {}

    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (e->type() != QEvent::UpdateRequest || !target->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(target);
        if (!window->isWindow())
            return false;
        const int64_t now = CurrentClock().NowMs();
        auto it = LastPaint().find(window);
        if (it == LastPaint().end()) {
            // A window made later at the same address is another window.
            QObject::connect(window, &QObject::destroyed, [window] { LastPaint().remove(window); });
            LastPaint().insert(window, now);
            return false;
        }
        // A paint stamped on another clock than today's (a test's clock came or went) is no
        // reason to wait.
        if (now - it.value() >= interval_ || now < it.value()) {
            it.value() = now;
            return false;
        }
        const int64_t last = it.value();
        QPointer<QWidget> w(window);
        CurrentClock().After(static_cast<int>(interval_ - (now - last)), [w] {
            if (w)
                QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest));
        });
        return true;
    }

private:
    static QHash<QWidget*, int64_t>& LastPaint()
    {
        // Never destroyed: a window that goes at exit still takes its entry out.
        static auto* last = new QHash<QWidget*, int64_t>;
        return *last;
    }
    int64_t interval_;
};

} // namespace

void TApplication::ProcessMessages(int paintIntervalMs)
{
    if (paintIntervalMs <= 0) {
        ProcessMessages();
        return;
    }
    PaintThrottle throttle(paintIntervalMs);
    qApp->installEventFilter(&throttle);
    QApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&throttle);
}

void TApplication::HandleMessage()
{
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::HandleException(const std::exception& e)
{
    if (OnException) {
        TExceptionEvent handler = OnException;
        try {
            handler(this, e);
            return;
        } catch (const std::exception& inner) {
            ShowException(inner);
            return;
        }
    }
    ShowException(e);
}

void TApplication::ShowException(const std::exception& e)
{
    std::string text = e.what();
    // A box opened inside a paint (or over another error box) waits until that is done, so the
    // nested loop never runs inside Qt's painting and boxes never pile up.
    if (g_paintDepth > 0 || errorBoxDepth_ > 0) {
        pendingErrors_.push_back(text);
        if (pendingErrors_.size() == 1)
            QTimer::singleShot(0, [this] { ShowPendingErrors(); });
        return;
    }
    ++errorBoxDepth_;
    try {
        MessageBox(text, title_.empty() ? "Error" : title_, MB_OK | MB_ICONERROR);
    } catch (...) {
    }
    --errorBoxDepth_;
    ShowPendingErrors();
}

void TApplication::ShowPendingErrors()
{
    if (g_paintDepth > 0 || errorBoxDepth_ > 0 || pendingErrors_.empty())
        return;
    std::string text = pendingErrors_.front();
    pendingErrors_.erase(pendingErrors_.begin());
    ShowException(Exception(text));
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    CancelHint();
    if (messageBoxHandler_)
        return messageBoxHandler_(text, caption, flags);
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setWindowModality(Qt::ApplicationModal);
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice {
        const char* label;
        int id;
        QMessageBox::ButtonRole role;
    };
    std::vector<Choice> choices;
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        choices = {{"OK", IDOK, QMessageBox::AcceptRole}, {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MB_ABORTRETRYIGNORE:
        choices = {{"&Abort", IDABORT, QMessageBox::RejectRole},
                   {"&Retry", IDRETRY, QMessageBox::AcceptRole},
                   {"&Ignore", IDIGNORE, QMessageBox::AcceptRole}};
        break;
    case MB_YESNOCANCEL:
        choices = {{"&Yes", IDYES, QMessageBox::YesRole},
                   {"&No", IDNO, QMessageBox::NoRole},
                   {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MB_YESNO:
        choices = {{"&Yes", IDYES, QMessageBox::YesRole}, {"&No", IDNO, QMessageBox::NoRole}};
        break;
    case MB_RETRYCANCEL:
        choices = {{"&Retry", IDRETRY, QMessageBox::AcceptRole},
                   {"Cancel", IDCANCEL, QMessageBox::RejectRole}};
        break;
    default:
        choices = {{"OK", IDOK, QMessageBox::AcceptRole}};
        break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (size_t i = 0; i < choices.size(); ++i) {
        QPushButton* b = box.addButton(QString::fromUtf8(choices[i].label), choices[i].role);
        buttons.emplace_back(b, choices[i].id);
        if ((i == 1 && (flags & MB_DEFBUTTON2)) || (i == 0 && !(flags & MB_DEFBUTTON2)))
            box.setDefaultButton(b);
    }
    if (choices.size() == 1 || (flags & 0x0F) == MB_OKCANCEL || (flags & 0x0F) == MB_YESNOCANCEL ||
        (flags & 0x0F) == MB_RETRYCANCEL)
        box.setEscapeButton(buttons.back().first);
    std::vector<TForm*> disabled;
    if (Screen)
        for (TForm* f : Screen->forms_)
            if (f->Enabled() && f->Visible()) {
                f->SetEnabled(false);
                disabled.push_back(f);
            }
    box.exec();
    for (TForm* f : disabled)
        if (Screen && std::find(Screen->forms_.begin(), Screen->forms_.end(), f) != Screen->forms_.end())
            f->SetEnabled(true);
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [b, id] : buttons)
        if (b == clicked)
            return id;
    return choices.size() == 1 ? IDOK : IDCANCEL;
}
