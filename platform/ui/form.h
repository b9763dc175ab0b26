#pragma once
// Forms: the top-level windows of the program, their border, position and modal result, and the
// component that may draw a form's caption bar and frame.
#include <functional>
#include <string>
#include "platform/ui/controls.h"

class TFormFrame;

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
    // A window without a caption: bsNone, or a pop-up window style asked for in CreateParams.
    bool Captionless() const;
    // Ties the form, while it runs modal, to the window that opened it (a null owner unties it):
    // the window manager keeps it with that window, and a pop-up form off task bars and pagers.
    void SetOwnerWindow(TFormFrame* owner);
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
    bool ownedPopup_ = false;
    bool shownOnce_ = false;
    bool created_ = false;
    TRect margins_{0, 0, 0, 0};
    TNonClientPainter* ncPainter_ = nullptr;
};
