#pragma once
// File-system lists over the DOS view of platform/dos: the directory list (the path from the
// drive's root down to the directory, open folders indented step by step, then the
// subdirectories as closed folders), the file list (the files of a directory that match a mask)
// and the drive list (a drop-down list of the drive letters).
#include <string>
#include <vector>
#include "platform/ui/lists.h"

class TFileListBox;
class TDirectoryListBox;

// Lists the files of Directory that match Mask ("*.*" by default; several masks are separated
// by ";"), sorted without regard to letter case; hidden files are left out.
class TFileListBox : public TListBox {
public:
    explicit TFileListBox(TComponent* owner);
    ~TFileListBox() override;

    // A DOS path; empty means the current directory of the current drive. A directory that does
    // not exist lists nothing.
    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& dir);
    const std::string& Mask() const { return mask_; }
    void SetMask(const std::string& mask);
    // The selected file as a full DOS path ("" when none is selected). Setting it to a file of
    // another directory moves the list there; a name alone selects it in the list.
    std::string FileName() const;
    void SetFileName(const std::string& name);
    // Reads the directory again.
    void Update();

    TNotifyEvent OnChange;

protected:
    void Click() override;
    void ItemsChanged() override;

private:
    std::string directory_;
    std::string mask_ = "*.*";
    int lastIndex_ = -1;
};

// The directory tree of one drive in the classic list form. Double click or Enter on a row opens
// it: Directory becomes that path and OnChange runs. Directory paths are DOS paths as
// HostSpelledDir gives them ("c:\srv\Icons"), the root "c:\".
class TDirectoryListBox : public TListBox {
public:
    explicit TDirectoryListBox(TComponent* owner);
    ~TDirectoryListBox() override;

    char Drive() const { return drive_; }
    // Switches to the drive's current directory (the drive keeps one of its own).
    void SetDrive(char letter);
    const std::string& Directory() const { return directory_; }
    // Raises EInOutError when the directory does not exist.
    void SetDirectory(const std::string& dir);
    // The path that row `index` stands for.
    std::string GetItemPath(int index) const;
    // Opens the selected row.
    void OpenCurrent();
    // The file list told of every change of Directory; not owned.
    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* list);
    // A control whose caption shows Directory in lower case (a label); not owned. A path too
    // wide for the list's width (or, for a label of fixed size, the label's) is shortened with
    // MinimizeName, as a classic file dialog does.
    TControl* DirLabel() const { return dirLabel_; }
    void SetDirLabel(TControl* label);
    // Reads the directory again.
    void Update();

    TNotifyEvent OnChange;

protected:
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void DblClick() override;
    void Notification(TComponent* c, TOperation op) override;

private:
    void Rebuild();
    void UpdateDirLabel();
    char drive_ = 0;
    std::string directory_;
    int openLevels_ = 0; // rows 0 .. openLevels_-1 are the open path, the rest its children
    TFileListBox* fileList_ = nullptr;
    TControl* dirLabel_ = nullptr;
};

// The drive letters of the drive table as "c:" (and the name of the drive's host directory in
// brackets), in letter order. Choosing one sets Drive and then the bound directory list's drive.
class TDriveComboBox : public TComboBox {
public:
    explicit TDriveComboBox(TComponent* owner);
    ~TDriveComboBox() override;

    char Drive() const { return drive_; }
    void SetDrive(char letter);
    TDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TDirectoryListBox* list);
    // Reads the drive table again.
    void BuildList();

protected:
    void Change() override;
    void Notification(TComponent* c, TOperation op) override;

private:
    std::vector<char> letters_;
    char drive_ = 0;
    TDirectoryListBox* dirList_ = nullptr;
};

// A directory as "c:\srv\Icons": expanded, its drive letter in lower case as every text shows it,
// its names in the letters the host uses, no trailing backslash but at a root. Only expanded (so
// its names in upper case) when it does not exist.
std::string HostSpelledDir(const std::string& dir);
// The path shortened to fit maxWidth pixels on canvas: leading directories give way to "...\"
// one at a time ("c:\...\sub\dir"), then the drive too.
class TCanvas;
std::string MinimizeName(const std::string& path, TCanvas& canvas, int maxWidth);
// Shows a directory in a label, shortened with MinimizeName to the label's width, or to
// `ownWidth` (the width of the list or tree it belongs to) where the label sizes itself to its
// text or is no label.
void ShowDirInLabel(TControl& label, const std::string& path, int ownWidth);
// "C:\DIR" + "NAME" with exactly one backslash between them.
std::string AddBackslash(const std::string& dir, const std::string& name);
