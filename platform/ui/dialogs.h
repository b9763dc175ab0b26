#pragma once
// The standard dialogs, as modal forms of our own in the classic look working in the DOS view of
// platform/dos: message boxes, the one-line input dialog, the directory chooser and the save
// dialog. Each returns when the user closes it; Tab moves between the controls, Enter presses
// the default button and Escape cancels.
//
// Tests find the dialog shown with ActiveDialog() and its controls by the component names below
// (form->FindComponent(kDlgOKButton)), then type and click on them as a user does.
#include <string>
#include <vector>
#include "platform/ui/application.h"
#include "platform/ui/form.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    mbAll = 128,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Component names of the dialogs' controls.
inline constexpr const char* kDlgOKButton = "OKButton";         // every dialog with OK
inline constexpr const char* kDlgCancelButton = "CancelButton"; // every dialog with Cancel
inline constexpr const char* kDlgYesButton = "YesButton";
inline constexpr const char* kDlgNoButton = "NoButton";
inline constexpr const char* kDlgMessage = "Message";           // the text of a message box
inline constexpr const char* kDlgIcon = "Image";                // its icon
inline constexpr const char* kDlgPrompt = "Prompt";             // the input dialog's prompt
inline constexpr const char* kDlgValueEdit = "Value";           // and its field
inline constexpr const char* kDlgDirEdit = "DirEdit";           // the directory chooser's field
inline constexpr const char* kDlgFileNameEdit = "FileNameEdit"; // the save dialog's field
inline constexpr const char* kDlgFileList = "FileList";
inline constexpr const char* kDlgDirList = "DirList";
inline constexpr const char* kDlgDirLabel = "DirLabel";
inline constexpr const char* kDlgDriveCombo = "DriveCombo";
inline constexpr const char* kDlgFilterCombo = "FilterCombo";

// The form of the modal window now active, or null (a dialog of ours that is up).
TForm* ActiveDialog();

// A message box: the icon of its type, the text (wrapped), one button for each of `buttons`
// in the order Yes, No, OK, Cancel, Abort, Retry, Ignore, All. The caption follows the type:
// "Warning", "Error", "Information", "Confirm", and the application's title for mtCustom. The
// first button is the default one; Escape (and closing the window) answers Cancel, else No,
// else OK. Returns mrYes, mrNo, mrOk, ...
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
// The same with a caption of the caller's choice; defaultIndex chooses the default button.
int MessageDlgCaption(const std::string& msg, const std::string& caption, TMsgDlgType type,
                      TMsgDlgButtons buttons, int defaultIndex = 0);
// Information box with the application's title and one OK button.
void ShowMessage(const std::string& msg);
// The application's message box in our own look: MB_* flags for buttons, icon and default
// button; answers IDOK, IDYES, ... (IDCANCEL when closed without a choice, where the box has a
// cancel-like button).
int MessageBoxDialog(const std::string& text, const std::string& caption, unsigned flags);
// Makes Application->MessageBox (and so the general error box) use MessageBoxDialog.
void InstallMessageBoxDialog();

// The one-line input dialog: caption, prompt and the value to edit (at most maxLength
// characters, 0 for no limit). True and the edited text in `value` on OK; false and `value`
// unchanged on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value, int maxLength = 0);
// The edited text, or `defaultValue` on Cancel.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

// The directory chooser ("Select Directory"): a directory-name field, the directory list and the
// drive list. It opens in `directory` when that exists, else in the current directory. A typed
// name counts from the listed directory. With sdAllowCreate a directory that does not exist may
// be typed: sdPrompt asks "The specified directory does not exist. Create it?" first, and
// sdPerformCreate creates it with its missing parents. Returns true with the chosen directory
// (a full DOS path) in `directory`, false on cancel.
enum TSelectDirOpt : unsigned { sdAllowCreate = 1, sdPerformCreate = 2, sdPrompt = 4 };
using TSelectDirOpts = unsigned;
bool SelectDirectory(std::string& directory,
                     TSelectDirOpts options = sdAllowCreate | sdPerformCreate | sdPrompt, int helpCtx = 0);

// Creates a directory and every missing parent; raises EInOutError naming what failed.
void ForceDirectories(const std::string& dir);

// Save dialog options.
enum TOpenOption : unsigned {
    ofOverwritePrompt = 1, // ask before a file that exists is chosen
    ofHideReadOnly = 2,
    ofNoChangeDir = 4,   // kept for the caller: the dialog never changes the current directory
    ofPathMustExist = 8, // always so here: a file goes only into a directory that exists
    ofNoValidate = 16,
};
using TOpenOptions = unsigned;

// The save dialog: a file-name field, the files of the listed directory that match the chosen
// filter, the directory list, the filter's types and the drive list. Execute shows it modally
// and returns true with the full DOS path of the chosen file in FileName; on cancel it returns
// false and leaves FileName as it was. A name typed without extension gets DefaultExt. It opens
// in the directory of FileName when FileName has one that exists, else in InitialDir when that
// exists, else in the current directory.
class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* owner);
    ~TSaveDialog() override;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& s) { fileName_ = s; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& s) { initialDir_ = s; }
    // Without the dot: "bmp".
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& s);
    // "Description|pattern|Description|pattern..."; a pattern may hold several masks split by ";".
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& s) { filter_ = s; }
    // 1 for the first type of the filter.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int i) { filterIndex_ = i; }
    // The caption; "Save As" when empty.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& s) { title_ = s; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions o) { options_ = o; }

    virtual bool Execute();

    // The (description, pattern) pairs of a filter text.
    static std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter);

private:
    std::string fileName_;
    std::string initialDir_;
    std::string defaultExt_;
    std::string filter_;
    int filterIndex_ = 1;
    std::string title_;
    TOpenOptions options_ = ofHideReadOnly;
};
