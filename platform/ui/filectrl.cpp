/*
 * Fills list controls with files, directories and drives as DOS paths, and keeps them in step with
 * one another. Picking a drive makes the bound directory list open that drive's current directory;
 * opening a directory rebuilds its rows, then updates the bound file list and the label, and runs
 * OnChange last. Bound controls are plain pointers that Notification clears when the control is
 * removed. Directory names pass through HostSpelledDir before they are stored, so the row code can
 * count on a drive letter, a colon and a backslash in front.
 */
#include "platform/ui/filectrl.h"
#include <algorithm>
#include <cctype>
#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/dos/findfile.h"
#include "platform/dos/shortstr.h"
#include "platform/graphics/graphics.h"
#include "platform/ui/formreader.h"
#include "platform/ui/stdctrls_label.h"
#include "platform/ui/stdpaint_p.h"

// An empty dir gives the bare name. Nothing is inserted after a colon either: "c:" and "a.txt"
// make "c:a.txt", which DOS reads relative to the drive's current directory.
std::string AddBackslash(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '\\' || dir.back() == ':')
        return dir + name;
    return dir + "\\" + name;
}

namespace {

constexpr int kIndent = 8;
constexpr int kFolderWidth = 16;

} // namespace

// With "c:\srv\icons\small\a.txt" the tries are "c:\...\icons\small\a.txt", "c:\...\small\a.txt"
// and "c:\...\a.txt", and the first that fits wins. The last resort "...\a.txt" is returned
// without measuring, so a long name can still be wider than maxWidth.
std::string MinimizeName(const std::string& path, TCanvas& canvas, int maxWidth)
{
    if (canvas.TextWidth(path) <= maxWidth)
        return path;
    // drive, directories..., name
    std::string drive;
    std::string rest = path;
    if (const size_t colon = rest.find(':'); colon != std::string::npos) {
        drive = rest.substr(0, colon + 1);
        rest.erase(0, colon + 1);
    }
    if (!rest.empty() && rest[0] == '\\')
        rest.erase(0, 1);
    // Splitting always yields at least one part, so taking the last one as the name is valid even
    // for an empty path or a bare root.
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t slash = rest.find('\\', start);
        parts.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    const std::string name = parts.back();
    parts.pop_back();
    auto join = [&](size_t from) {
        std::string s;
        for (size_t i = from; i < parts.size(); ++i)
            s += parts[i] + "\\";
        return s + name;
    };
    for (size_t dropped = 1; dropped <= parts.size(); ++dropped) {
        const std::string s = drive + "\\...\\" + join(dropped);
        if (canvas.TextWidth(s) <= maxWidth)
            return s;
    }
    return "...\\" + name;
}

void ShowDirInLabel(TControl& label, const std::string& path, int ownWidth)
{
    auto* text = dynamic_cast<TLabel*>(&label);
    const int width = text && !text->AutoSize() ? text->Width() : ownWidth;
    // A separate canvas with the label's font does the measuring, so the width matches the text
    // the label will show and the label's own drawing state is not touched.
    TCanvas measure;
    measure.SetFont(*label.Font());
    label.SetCaption(MinimizeName(path, measure, width));
}

// The trip to the host path and back picks up the host's spelling of the names. When that gives no
// DOS path or raises EInOutError, the expanded path stands.
std::string HostSpelledDir(const std::string& dir)
{
    std::string expanded = ExpandFileName(dir);
    std::string out = expanded;
    try {
        if (auto dos = HostToDos(DosToHost(expanded)))
            out = *dos;
    } catch (const EInOutError&) {
    }
    // Only paths longer than "c:\" lose a trailing backslash, and a bare "c:" gains one. Code that
    // skips the first three characters to get past the root depends on this.
    if (out.size() > 3 && out.back() == '\\')
        out.pop_back();
    if (out.size() == 2 && out[1] == ':')
        out += '\\';
    return ShownPath(out);
}

namespace {

// Entries of dir whose attributes pass `want`, sorted without regard to case.
std::vector<std::string> ListNames(const std::string& dir, int attr,
                                   const std::function<bool(const TSearchRec&)>& want)
{
    std::vector<std::string> names;
    TSearchRec rec;
    // A nonzero code ends the loop whether the search ran out or never began, so a directory that
    // cannot be read gives an empty list rather than an error.
    int rc = FindFirst(AddBackslash(dir, "*.*"), attr, rec);
    while (rc == 0) {
        if (rec.Name != "." && rec.Name != ".." && want(rec))
            names.push_back(rec.Name);
        rc = FindNext(rec);
    }
    FindClose(rec);
    // Names that differ only in case fall back to an exact comparison, so "A.txt" and "a.txt" keep
    // the same order at every reading.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = CompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// Cuts at semicolons, trims spaces and drops empty pieces: "*.c; *.h" gives "*.c" and "*.h". A
// mask with nothing left in it, such as " ; ", becomes "*.*", so callers get at least one entry.
std::vector<std::string> SplitMasks(const std::string& mask)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= mask.size()) {
        size_t end = mask.find(';', start);
        if (end == std::string::npos)
            end = mask.size();
        std::string m = mask.substr(start, end - start);
        while (!m.empty() && m.front() == ' ')
            m.erase(m.begin());
        while (!m.empty() && m.back() == ' ')
            m.pop_back();
        if (!m.empty())
            out.push_back(m);
        start = end + 1;
    }
    if (out.empty())
        out.push_back("*.*");
    return out;
}

// A small folder picture in the classic look, open or closed, with its top-left corner at (x, y).
void DrawFolder(TCanvas& c, int x, int y, bool open)
{
    const TColor paper = 0x0080FFFF, ink = clBlack, shade = 0x0000C0C0;
    FillSolid(c, Rect(x + 1, y + 3, x + 14, y + 11), paper);
    FillSolid(c, Rect(x + 2, y + 1, x + 7, y + 3), paper);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Pen().SetColor(ink);
    // Back with its tab.
    c.MoveTo(x, y + 11);
    c.LineTo(x, y + 2);
    c.LineTo(x + 1, y + 1);
    c.LineTo(x + 6, y + 1);
    c.LineTo(x + 7, y + 2);
    c.LineTo(x + 13, y + 2);
    c.LineTo(x + 13, y + 11);
    c.LineTo(x, y + 11);
    if (open) {
        // The front flap folded down towards the viewer.
        TPoint flap[] = {Point(x + 1, y + 11), Point(x + 3, y + 5), Point(x + 15, y + 5),
                         Point(x + 13, y + 11)};
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(shade);
        c.Polygon(flap, 4);
    } else {
        c.MoveTo(x + 1, y + 4);
        c.LineTo(x + 13, y + 4);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TFileListBox::TFileListBox(TComponent* owner) : TListBox(owner)
{
    // ListNames already delivers the names in order, so the list box must keep them as they are
    // added.
    SetSorted(false);
}

TFileListBox::~TFileListBox() = default;

void TFileListBox::SetDirectory(const std::string& dir)
{
    std::string d = dir.empty() ? GetDir(0) : dir;
    directory_ = HostSpelledDir(d);
    Update();
}

void TFileListBox::SetMask(const std::string& mask)
{
    mask_ = mask.empty() ? "*.*" : mask;
    Update();
}

void TFileListBox::Update()
{
    std::vector<std::string> masks = SplitMasks(mask_);
    std::vector<std::string> names;
    // The disk is read before the rows are cleared. A file that matches several masks is still
    // listed once, because the masks are tested per file and not searched one after another.
    if (!directory_.empty() && DirectoryExists(directory_))
        names = ListNames(directory_, faReadOnly | faArchive, [&](const TSearchRec& r) {
            if (r.Attr & faDirectory)
                return false;
            return std::any_of(masks.begin(), masks.end(),
                               [&](const std::string& m) { return MatchesMask(r.Name, m); });
        });
    Items()->BeginUpdate();
    Items()->Clear();
    for (const auto& n : names)
        Items()->Add(n);
    Items()->EndUpdate();
    SetItemIndex(-1);
    SetTopIndex(0);
    // The refill leaves nothing selected, and lastIndex_ must agree, so that the first click on a
    // row counts as a change.
    lastIndex_ = -1;
}

// When the rows change by another route, lastIndex_ follows whatever selection the base class
// left, since Click compares against it.
void TFileListBox::ItemsChanged()
{
    TListBox::ItemsChanged();
    lastIndex_ = ItemIndex();
}

std::string TFileListBox::FileName() const
{
    if (ItemIndex() < 0)
        return "";
    return AddBackslash(directory_, Items()->Get(ItemIndex()));
}

void TFileListBox::SetFileName(const std::string& name)
{
    std::string file = name;
    size_t cut = name.find_last_of("\\:");
    if (cut != std::string::npos) {
        // The separator stays with the directory, so "c:\a.txt" gives "c:\" and not "c:", which
        // would mean the drive's current directory.
        std::string dir = name.substr(0, cut + 1);
        SetDirectory(dir);
        file = name.substr(cut + 1);
    }
    int index = -1;
    // An exact match is tried first, so that of two names differing only in case the one asked for
    // is selected; after that the list's own lookup decides. A name found by neither clears the
    // selection.
    for (int i = 0; i < Items()->Count(); ++i)
        if (Items()->Get(i) == file) {
            index = i;
            break;
        }
    if (index < 0)
        index = Items()->IndexOf(file);
    SetItemIndex(index);
    lastIndex_ = index;
}

void TFileListBox::Click()
{
    TListBox::Click();
    if (ItemIndex() != lastIndex_) {
        // Recorded before the handler runs, so if the handler refills the list, the index set by
        // the refill is the one that stays.
        lastIndex_ = ItemIndex();
        if (OnChange)
            OnChange(this);
    }
}

// ---------------------------------------------------------------------------------------------

TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TListBox(owner)
{
    std::string cur = GetDir(0);
    drive_ = cur.empty() ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(cur[0])));
    directory_ = HostSpelledDir(cur);
    Rebuild();
}

TDirectoryListBox::~TDirectoryListBox() = default;

void TDirectoryListBox::SetDrive(char letter)
{
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!FindDrive(letter))
        RaiseDosError(deInvalidDrive, std::string(1, letter) + ":");
    // GetDir counts drives from 1 for A, so 'C' asks for 3; 0 would mean the current drive. A
    // remembered directory that is gone gives way to the drive's root.
    std::string dir = GetDir(letter - 'A' + 1);
    if (!DirectoryExists(dir))
        dir = std::string(1, letter) + ":\\";
    SetDirectory(dir);
}

// The check comes before any field changes, so a failed call leaves the old directory and rows in
// place. Opening the same directory again rereads it and refreshes the bound controls but does not
// run OnChange.
void TDirectoryListBox::SetDirectory(const std::string& dir)
{
    std::string expanded = ExpandFileName(dir.empty() ? GetDir(0) : dir);
    if (!DirectoryExists(expanded))
        RaiseDosError(dePathNotFound, expanded);
    std::string canon = HostSpelledDir(expanded);
    bool changed = canon != directory_;
    directory_ = canon;
    drive_ = static_cast<char>(std::toupper(static_cast<unsigned char>(canon[0])));
    Rebuild();
    if (fileList_)
        fileList_->SetDirectory(directory_);
    UpdateDirLabel();
    if (changed && OnChange)
        OnChange(this);
}

void TDirectoryListBox::Update()
{
    Rebuild();
}

// Needs directory_ in the form HostSpelledDir gives. For "c:\srv\Icons" the rows are "c:\", "srv"
// and "Icons", openLevels_ is 3 and row 2 is selected; subdirectories follow from row 3. A root
// gives a single open row.
void TDirectoryListBox::Rebuild()
{
    std::vector<std::string> rows;
    rows.push_back(
        std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(directory_[0])))) + ":\\");
    size_t pos = 3;
    while (pos < directory_.size()) {
        size_t end = directory_.find('\\', pos);
        if (end == std::string::npos)
            end = directory_.size();
        rows.push_back(directory_.substr(pos, end - pos));
        pos = end + 1;
    }
    openLevels_ = static_cast<int>(rows.size());
    // A subdirectory whose path would pass the path limit cannot be opened, so it is not offered.
    std::vector<std::string> subs = ListNames(directory_, faDirectory, [&](const TSearchRec& r) {
        // A search with faDirectory also returns ordinary files, so the attribute is tested again
        // here.
        return (r.Attr & faDirectory) && FitsIn(AddBackslash(directory_, r.Name), kMaxPathLength);
    });
    Items()->BeginUpdate();
    Items()->Clear();
    for (const auto& r : rows)
        Items()->Add(r);
    for (const auto& s : subs)
        Items()->Add(s);
    Items()->EndUpdate();
    SetItemIndex(openLevels_ - 1);
    Invalidate();
}

// Rows from openLevels_ on are children of directory_. For an open row the path is put together
// from the root: in "c:\srv\Icons" row 1 gives "c:\srv" and row 0 gives "c:\". An index out of
// range gives "".
std::string TDirectoryListBox::GetItemPath(int index) const
{
    if (index < 0 || index >= Items()->Count())
        return "";
    if (index >= openLevels_)
        return AddBackslash(directory_, Items()->Get(index));
    std::string path = directory_.substr(0, 3);
    for (int i = 1; i <= index; ++i)
        path = AddBackslash(path, Items()->Get(i));
    return path;
}

void TDirectoryListBox::OpenCurrent()
{
    if (ItemIndex() >= 0)
        SetDirectory(GetItemPath(ItemIndex()));
}

void TDirectoryListBox::DblClick()
{
    TListBox::DblClick();
    OpenCurrent();
}

void TDirectoryListBox::SetFileList(TFileListBox* list)
{
    fileList_ = list;
    if (list) {
        // Asks the list to report its removal, which is how Notification gets to clear the
        // pointer.
        list->FreeNotification(this);
        list->SetDirectory(directory_);
    }
}

void TDirectoryListBox::SetDirLabel(TControl* label)
{
    dirLabel_ = label;
    if (label) {
        label->FreeNotification(this);
        UpdateDirLabel();
    }
}

void TDirectoryListBox::UpdateDirLabel()
{
    if (dirLabel_)
        ShowDirInLabel(*dirLabel_, LowerCase(directory_), Width());
}

void TDirectoryListBox::Notification(TComponent* c, TOperation op)
{
    TListBox::Notification(c, op);
    if (op == opRemove) {
        if (c == fileList_)
            fileList_ = nullptr;
        if (c == dirLabel_)
            dirLabel_ = nullptr;
    }
}

void TDirectoryListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    TCanvas* c = Canvas();
    if (OnDrawItem) {
        TListBox::DrawItem(index, rect, state);
        return;
    }
    FillSolid(*c, rect, Color());
    // Each open folder is one step deeper than the one above, while the subdirectories share one
    // level. With openLevels_ at 3, row 2 is indented by 16 pixels and every row from 3 on by 24.
    int level = index < openLevels_ ? index : openLevels_;
    int x = rect.Left + 2 + level * kIndent;
    int h = rect.Height();
    DrawFolder(*c, x, rect.Top + std::max(0, (h - 12) / 2), index < openLevels_);
    c->SetFont(*Font());
    std::string text = Items()->Get(index);
    int tx = x + kFolderWidth + 3;
    int tw = c->TextWidth(text);
    bool selected = (state & odSelected) != 0;
    // The highlight covers just the text with a small margin and stops at the row's right edge,
    // leaving the folder picture unhighlighted.
    TRect textRect = Rect(tx - 1, rect.Top, std::min(rect.Right, tx + tw + 2), rect.Bottom);
    if (selected)
        FillSolid(*c, textRect, clHighlight);
    c->Font().SetColor(selected ? clHighlightText : Enabled() ? Font()->Color() : clGrayText);
    c->Brush().SetStyle(bsClear);
    c->TextRect(Rect(tx - 1, rect.Top, rect.Right, rect.Bottom), tx, rect.Top, text);
}

// ---------------------------------------------------------------------------------------------

TDriveComboBox::TDriveComboBox(TComponent* owner) : TComboBox(owner)
{
    // The list must exist first, because SetDrive looks the letter up in letters_ and ignores one
    // it does not find.
    BuildList();
    std::string cur = GetDir(0);
    if (!cur.empty())
        SetDrive(cur[0]);
}

TDriveComboBox::~TDriveComboBox() = default;

// Items and letters_ are filled in step, so one index serves both. A host root "/mnt/data" on C
// reads "c: [data]", while "/" leaves no name and so no brackets. The row of drive_ is selected
// again if that drive is still in the table.
void TDriveComboBox::BuildList()
{
    letters_.clear();
    Items()->BeginUpdate();
    Items()->Clear();
    for (const DriveEntry& d : DriveTable()) {
        std::string text(1, static_cast<char>(std::tolower(static_cast<unsigned char>(d.letter))));
        text += ':';
        size_t slash = d.hostRoot.find_last_of('/');
        std::string volume = slash == std::string::npos ? d.hostRoot : d.hostRoot.substr(slash + 1);
        if (!volume.empty())
            text += " [" + volume + "]";
        Items()->Add(text);
        letters_.push_back(d.letter);
    }
    Items()->EndUpdate();
    auto it = std::find(letters_.begin(), letters_.end(), drive_);
    SetItemIndex(it == letters_.end() ? -1 : static_cast<int>(it - letters_.begin()));
}

void TDriveComboBox::SetDrive(char letter)
{
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    auto it = std::find(letters_.begin(), letters_.end(), letter);
    if (it == letters_.end())
        return;
    drive_ = letter;
    SetItemIndex(static_cast<int>(it - letters_.begin()));
}

void TDriveComboBox::Change()
{
    int i = ItemIndex();
    if (i >= 0 && i < static_cast<int>(letters_.size())) {
        // The drive and the directory list are updated before the inherited Change, so whatever
        // that call runs sees the new state.
        drive_ = letters_[static_cast<size_t>(i)];
        if (dirList_)
            dirList_->SetDrive(drive_);
    }
    TComboBox::Change();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list)
{
    dirList_ = list;
    if (list)
        list->FreeNotification(this);
}

void TDriveComboBox::Notification(TComponent* c, TOperation op)
{
    TComboBox::Notification(c, op);
    if (op == opRemove && c == dirList_)
        dirList_ = nullptr;
}

void RegisterFileControls()
{
    // The loader is given the setters themselves, so a Mask or Directory read from a form
    // definition refills the list just as an assignment in code does.
    auto& files = TClassRegistry::Register<TFileListBox, TListBox>("TFileListBox");
    PropString(files, "Mask", &TFileListBox::SetMask);
    PropString(files, "Directory", &TFileListBox::SetDirectory);
    PropEvent(files, "OnChange", &TFileListBox::OnChange);
    auto& dirs = TClassRegistry::Register<TDirectoryListBox, TListBox>("TDirectoryListBox");
    PropComponent(dirs, "FileList", &TDirectoryListBox::SetFileList);
    PropComponent(dirs, "DirLabel", &TDirectoryListBox::SetDirLabel);
    PropEvent(dirs, "OnChange", &TDirectoryListBox::OnChange);
    auto& drives = TClassRegistry::Register<TDriveComboBox, TComboBox>("TDriveComboBox");
    PropComponent(drives, "DirList", &TDriveComboBox::SetDirList);
}
