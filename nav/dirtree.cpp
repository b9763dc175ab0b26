#include "nav/dirtree.h"
#include <algorithm>
#include <memory>
#include <vector>
#include "platform/dos/dosfs.h"
#include "platform/dos/findfile.h"
#include "platform/dos/shortstr.h"
#include "platform/dos/unicase.h"
#include "platform/ui/filectrl.h"
#include "platform/ui/formreader.h"
#include "platform/ui/stdctrls_label.h"

namespace {

// A node's data once its subdirectories have been read: a marker, never dereferenced.
void* const kSubdirsRead = reinterpret_cast<void*>(static_cast<intptr_t>(1));

// The characters that start a search for a node by its first letter; digits are left to the
// outline.
bool StartsSearch(char k)
{
    return (k >= 'A' && k <= 'Z') || k == '!' || k == '#' || k == '$' || k == '(' || k == ')' || k == '-' ||
           k == '@' || k == '[' || k == ']';
}

char UpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool BeginsWith(const std::string& text, char k)
{
    return !text.empty() && UpperChar(text[0]) == k;
}

// Releases a search record however the loop over it ends.
struct SearchGuard {
    TSearchRec& rec;
    bool open = false;
    ~SearchGuard()
    {
        if (open)
            FindClose(rec);
    }
};

// Names on disk are UTF-8: every letter changes case, not only the ASCII ones.
using CaseConversion = std::string (*)(std::string_view);
CaseConversion ConversionFor(TTextCase textCase)
{
    return textCase == tcLowerCase ? &AnsiLowerCase : textCase == tcUpperCase ? &AnsiUpperCase : nullptr;
}

bool IsListedSubdir(const TSearchRec& rec)
{
    return (rec.Attr & faDirectory) != 0 && !rec.Name.empty() && rec.Name[0] != '.';
}

// A full DOS path with each existing component in the letter case of the host's name.
std::string SpelledAsOnDisk(const std::string& dosPath)
{
    std::string host;
    try {
        host = DosToHost(dosPath);
    } catch (const EInOutError&) {
        return dosPath;
    }
    // The expanded path has no "." or "..", so its components are the host path's last ones.
    size_t names = 0;
    for (size_t i = 3; i < dosPath.size(); ++i)
        if (dosPath[i] == '\\')
            ++names;
    if (dosPath.size() > 3 && dosPath.back() != '\\')
        ++names;
    if (names == 0)
        return dosPath;
    size_t cut = host.size();
    while (cut > 0 && host[cut - 1] == '/')
        --cut;
    size_t start = cut;
    for (size_t n = 0; n < names; ++n) {
        const size_t slash = start == 0 ? std::string::npos : host.rfind('/', start - 1);
        if (slash == std::string::npos)
            return dosPath;
        start = slash;
    }
    std::string tail = host.substr(start + 1, cut - start - 1);
    std::replace(tail.begin(), tail.end(), '/', '\\');
    std::string spelled = dosPath.substr(0, 3) + tail;
    if (dosPath.back() == '\\')
        spelled += '\\';
    return spelled.size() == dosPath.size() ? spelled : dosPath;
}

} // namespace

std::string AddSlash(const std::string& path)
{
    if (path.empty() || path.back() == '\\' || path.back() == '/')
        return path;
    return path + "\\";
}

bool DirHasSubdirs(const std::string& path)
{
    TSearchRec rec;
    SearchGuard guard{rec};
    int res = FindFirstDirectory(AddSlash(path) + "*.*", rec);
    guard.open = res == 0;
    for (; res == 0; res = FindNext(rec))
        if (IsListedSubdir(rec))
            return true;
    return false;
}

// -------------------------------------------------------------------------------------------------

TDirTree::TDirTree(TComponent* owner) : TMyCustomOutline(owner)
{
    SetOptions(0);
    convert_ = ConversionFor(textCase_);
}

TDirTree::~TDirTree() = default;

std::string TDirTree::ApplyCase(const std::string& s) const
{
    return convert_ ? convert_(s) : s;
}

void TDirTree::SetDirectory(const std::string& path)
{
    if (path.empty())
        return;
    // A cut path would name another directory: refuse it instead.
    std::string p = CheckedPath(path);
    if (TextLength(p) == 2)
        p += "\\";
    std::string dir = ExpandFileName(p);
    // The expansion answers in upper case; spelled as is, the names must read as the disk
    // spells them, or the path would name no node.
    dir = convert_ ? convert_(dir) : SpelledAsOnDisk(dir);
    if (dir.size() > 3 && dir.back() == '\\')
        dir.pop_back();
    if (dir == directory_)
        return;
    directory_ = CheckedPath(dir);
    ChDir(directory_);
    // The letter is compared without regard to case: SetDrive would ignore the same letter in
    // the other case, and the path would never be selected.
    if (UpperChar(directory_[0]) == UpperChar(drive_)) {
        SelectPath(directory_);
        DirChanged();
    } else {
        SetDrive(directory_[0]);
    }
}

void TDirTree::SetDrive(char letter)
{
    const char upper = UpperChar(letter);
    if (upper < 'A' || upper > 'Z')
        return;
    if (drive_ != 0 && UpperChar(drive_) == upper)
        return;
    drive_ = letter;
    ChDir(std::string(1, letter) + ":");
    directory_ = ApplyCase(GetDir(0));
    if (!Loading())
        BuildTree();
}

void TDirTree::BuildTree()
{
    Clear();
    // Until the drive is known the tree holds a placeholder without a path, so that nothing
    // below touches the disk.
    AddChild(0, drive_ ? ApplyCase(std::string(1, drive_) + ":") : std::string());
    SelectPath(directory_);
    DirChanged();
}

void TDirTree::SelectPath(const std::string& path)
{
    int cur = 1;
    std::string p = ApplyCase(path);
    if (const size_t colon = p.find(':'); colon != std::string::npos)
        p.erase(0, colon + 1);
    if (!p.empty() && p[0] == '\\')
        p.erase(0, 1);
    while (!p.empty()) {
        const size_t slash = p.find('\\');
        const std::string name = p.substr(0, slash);
        p.erase(0, slash == std::string::npos ? std::string::npos : slash + 1);
        cur = FindChild(cur, name);
    }
    SetSelectedItem(cur);
}

int TDirTree::FindChild(int parent, const std::string& name)
{
    TOutlineNode* node = Items(parent);
    node->SetExpanded(true);
    for (int child = node->GetFirstChild(); child != -1; child = node->GetNextChild(child))
        if (Items(child)->Text() == name)
            return child;
    return -1;
}

void TDirTree::Expand(int index)
{
    if (Items(index)->Data() == nullptr)
        ReadSubdirs(index);
    TMyCustomOutline::Expand(index);
}

void TDirTree::ReadSubdirs(int index)
{
    // The working state of one read lives on the heap, not on the stack.
    struct ReadState {
        std::string pattern;
        TSearchRec rec;
        TOutlineNode* parent = nullptr;
        int pos = -1;
        int added = -1;
    };
    auto st = std::make_unique<ReadState>();
    st->parent = Items(index);
    st->pattern = AddSlash(st->parent->FullPath()) + "*.*";
    SearchGuard guard{st->rec};
    int res = FindFirstDirectory(st->pattern, st->rec);
    guard.open = res == 0;
    for (; res == 0; res = FindNext(st->rec)) {
        if (!IsListedSubdir(st->rec))
            continue;
        const std::string name = ApplyCase(st->rec.Name);
        if (!st->parent->HasItems()) {
            st->added = AddChild(index, name);
        } else {
            st->pos = FindInsertPos(index, name);
            st->added = st->pos != -1 ? Insert(st->pos, name) : Add(st->parent->GetLastChild(), name);
        }
        TOutlineNode* added = Items(st->added);
        added->SetHasSubdirs(DirHasSubdirs(added->FullPath()));
    }
    st->parent->SetData(kSubdirsRead);
}

int TDirTree::FindInsertPos(int parent, const std::string& name) const
{
    // The children are consecutive indexes: none of them has children of its own yet.
    const TOutlineNode* node = Items(parent);
    int lo = node->GetFirstChild();
    if (name <= Items(lo)->Text())
        return lo;
    int hi = node->GetLastChild();
    if (name >= Items(hi)->Text())
        return -1;
    do {
        int mid = (lo + hi) / 2;
        if (mid == lo)
            mid = lo + 1;
        if (name > Items(mid)->Text())
            lo = mid;
        else
            hi = mid;
    } while (hi - 1 > lo);
    return hi;
}

void TDirTree::DirChanged()
{
    if (OnChange)
        OnChange(this);
    SetDirectory(NodePath(SelectedItem()));
}

void TDirTree::Click()
{
    DirChanged();
    TMyCustomOutline::Click();
    SetDirectory(NodePath(SelectedItem()));
    if (fileList_)
        fileList_->SetDirectory(directory_);
    UpdateDirLabel();
}

bool TDirTree::AddDirectory(const std::string& name)
{
    const std::string full =
        name.find('\\') == std::string::npos ? AddSlash(NodePath(SelectedItem())) + name : name;
    try {
        MkDir(CheckedPath(full));
    } catch (...) {
        return false;
    }
    TOutlineNode* selected = Items(SelectedItem());
    selected->SetExpanded(true);
    // The new directory is one of the selected node's children; only when it is not (a path, or
    // a name spelled otherwise than the tree spells it) does the search go through the whole
    // tree, which then normally settles on the drive node.
    int target = 0;
    for (int child = selected->GetFirstChild(); child != -1 && target == 0;
         child = selected->GetNextChild(child))
        if (Items(child)->Text() == name)
            target = child;
    if (target == 0)
        target = GetTextItem(name);
    SetSelectedItem(target);
    return true;
}

void TDirTree::KeyPress(char& key)
{
    const char k = UpperChar(key);
    if (ItemCount() > 0 && SelectedItem() == ItemCount())
        SetSelectedItem(1);
    // The click handling of that selection may have read nodes, so count afterwards.
    const int count = ItemCount();
    if (StartsSearch(k) && count > 1) {
        int i = SelectedItem();
        do {
            if (i < count)
                ++i;
        } while (!BeginsWith(Items(i)->Text(), k) && i != count);
        if (!BeginsWith(Items(i)->Text(), k)) {
            i = 0;
            do
                ++i;
            while (!BeginsWith(Items(i)->Text(), k) && i != count);
        }
        if (BeginsWith(Items(i)->Text(), k))
            SetSelectedItem(i);
    }
    TMyCustomOutline::KeyPress(key);
}

void TDirTree::UpdateDirLabel()
{
    if (dirLabel_)
        ShowDirInLabel(*dirLabel_, directory_, Width());
}

void TDirTree::SetDirLabel(TLabel* label)
{
    dirLabel_ = label;
    if (label)
        FreeNotification(label);
    UpdateDirLabel();
}

void TDirTree::SetFileList(TFileListBox* list)
{
    fileList_ = list;
    if (list)
        FreeNotification(list);
}

void TDirTree::SetTextCase(TTextCase textCase)
{
    if (textCase == textCase_)
        return;
    textCase_ = textCase;
    convert_ = ConversionFor(textCase);
    if (textCase == tcAsIs) {
        directory_ = GetDir(0);
        drive_ = directory_[0];
    }
    if (!Loading())
        BuildTree();
}

void TDirTree::Loaded()
{
    TMyCustomOutline::Loaded();
    convert_ = ConversionFor(textCase_);
    BuildTree();
}

void TDirTree::Notification(TComponent* c, TOperation op)
{
    TMyCustomOutline::Notification(c, op);
    if (op == opRemove) {
        if (c == fileList_)
            fileList_ = nullptr;
        if (c == dirLabel_)
            dirLabel_ = nullptr;
    }
}

void TDirTree::CreateWnd()
{
    TMyCustomOutline::CreateWnd();
    if (drive_ == 0) {
        directory_ = ApplyCase(GetDir(0));
        drive_ = directory_[0];
    }
    if (!Loading())
        BuildTree();
}

// Registration -------------------------------------------------------------------------------------

void RegisterDirTree()
{
    auto& info = TClassRegistry::Register<TDirTree, TMyCustomOutline>("TDirTree");
    PropComponent(info, "DirLabel", &TDirTree::SetDirLabel);
    PropComponent(info, "FileList", &TDirTree::SetFileList);
    PropEnum(info, "TextCase", &TDirTree::SetTextCase,
             {{"tcLowerCase", tcLowerCase}, {"tcUpperCase", tcUpperCase}, {"tcAsIs", tcAsIs}});
    PropEvent(info, "OnChange", &TDirTree::OnChange);
}
