#pragma once
// The directory tree: one drive shown as an outline, the drive node on top and its
// subdirectories below it, each level read from disk the first time its node is expanded. The
// tree keeps the current drive and directory; a click makes the clicked directory current (the
// process's working directory follows) and the tree can be sent to a directory or a drive.
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/components/outline.h"

class TFileListBox;
class TLabel;

// How names read from disk are spelled in the tree and in Directory().
enum TTextCase : uint8_t { tcLowerCase, tcUpperCase, tcAsIs };

class TDirTree : public TMyCustomOutline {
public:
    explicit TDirTree(TComponent* owner);
    ~TDirTree() override;

    // Goes to a directory: a full or relative DOS path ("d:" alone is the root of d). Makes it
    // the working directory; a failure raises EInOutError with Directory() already holding the
    // new text. A directory the tree does not list (hidden) raises EOutlineError.
    void SetDirectory(const std::string& path);
    // Goes to the directory current on another drive; the letter is kept as given.
    void SetDrive(char letter);
    // Creates a directory: a name below the selected node, or a path (containing "\") as it
    // stands. False when it cannot be created; the new node is selected and made current.
    bool AddDirectory(const std::string& name);

    // Clears the outline and shows the drive with Directory() selected.
    virtual void BuildTree();
    // Raises OnChange, then makes the selected node's path the directory.
    virtual void DirChanged();
    // Reads the subdirectories of node `index` into the outline, sorted byte by byte.
    virtual void ReadSubdirs(int index);

    // The drive letter shown (0 until first known) and the current directory ("c:\dir\sub",
    // "c:\" for a root, "" until first known), in the tree's text case.
    char Drive() const { return drive_; }
    const std::string& Directory() const { return directory_; }

    TLabel* DirLabel() const { return dirLabel_; }
    void SetDirLabel(TLabel* label);
    TFileListBox* FileList() const { return fileList_; }
    void SetFileList(TFileListBox* list);
    TTextCase TextCase() const { return textCase_; }
    void SetTextCase(TTextCase textCase);

    TNotifyEvent OnChange;

    void Loaded() override;
    void Notification(TComponent* c, TOperation op) override;
    void CreateWnd() override;

protected:
    void Click() override;
    void Expand(int index) override;
    void KeyPress(char& key) override;
    LRESULT GetDialogCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    // Selects the node of a path on the shown drive, expanding (and so reading) every node on
    // the way.
    void SelectPath(const std::string& path);
    void UpdateDirLabel();
    // The text through the tree's case conversion.
    std::string ApplyCase(const std::string& s) const;

private:
    int FindChild(int parent, const std::string& name);
    int FindInsertPos(int parent, const std::string& name) const;
    std::string NodePath(int index) const { return Items(index)->FullPath(); }

    TFileListBox* fileList_ = nullptr;
    char drive_ = 0;
    std::string directory_;
    TLabel* dirLabel_ = nullptr;
    TTextCase textCase_ = tcLowerCase;
    std::string (*convert_)(std::string_view) = nullptr;
};

// Path with "\" appended, unless it is empty or already ends with "\" or "/".
std::string AddSlash(const std::string& path);
// True when the directory holds at least one subdirectory that a search lists (names beginning
// with "." do not count).
bool DirHasSubdirs(const std::string& path);
