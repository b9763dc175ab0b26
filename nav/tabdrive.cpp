/*
 * Builds a strip of drive tabs and turns a picked tab into a drive change on the bound tree or
 * list box. CreateWnd empties the strip, places it, lets FillDriveTabs scan the 26 possible drives
 * and then seeds LastGoodTab. Click later tests the chosen drive: a ready one is remembered and
 * passed on, otherwise the event fires and the strip goes back to LastGoodTab. That index is
 * static, so strips share it.
 */
#include "nav/tabdrive.h"
#include "nav/dirtree.h"
#include "platform/dos/dosfs.h"
#include "platform/dos/drives.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/filectrl.h"
#include "platform/ui/formreader.h"

namespace {

char UpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The kind rides on the tab as its attached object, as a number, never dereferenced.
TObject* KindAsObject(int kind)
{
    return reinterpret_cast<TObject*>(static_cast<intptr_t>(kind));
}

// Restores the previous error mode however the guarded call ends.
struct ErrorModeGuard {
    unsigned previous;
    explicit ErrorModeGuard(unsigned mode) : previous(SetErrorMode(mode)) {}
    ~ErrorModeGuard() { SetErrorMode(previous); }
    ErrorModeGuard(const ErrorModeGuard&) = delete;
    ErrorModeGuard& operator=(const ErrorModeGuard&) = delete;
};

} // namespace

TTabDrive::TTabDrive(TComponent* owner) : TTabSet(owner) {}

TTabDrive::~TTabDrive() = default;

// Drive classification ------------------------------------------------------------------------------

// The DOS view knows each drive's kind from its table, so it stands in for the CD-ROM
// extension's drive check and the boot-sector probe; no disk is read.
bool TTabDrive::IsCDROMDrive(int n)
{
    // The leading :: matters: a plain GetDriveKind(n) would name the member below, which calls
    // this function, and the two would recurse without end.
    return ::GetDriveKind(n) == DRIVE_CDROM;
}
bool TTabDrive::IsRAMDisk(int n)
{
    return ::GetDriveKind(n) == DRIVE_RAMDISK;
}

int TTabDrive::GetDriveKind(int n)
{
    int kind = GetDriveType(n);
    if (kind == DRIVE_FIXED || kind == DRIVE_REMOTE) {
        // Only drives reported as fixed or remote are refined; the RAM disk test is limited to
        // fixed ones.
        if (IsCDROMDrive(n))
            kind = DRIVE_CDROM;
        else if (kind == DRIVE_FIXED && IsRAMDisk(n))
            kind = DRIVE_RAMDISK;
    }
    return kind;
}

bool TTabDrive::IsDriveReady(char letter)
{
    ErrorModeGuard mode(SEM_FAILCRITICALERRORS);
    // DiskFree counts drives from 1, unlike GetDriveKind, which starts at 0: 'c' becomes 'C' (67),
    // and 67 - 64 gives 3.
    return DiskFree(UpperChar(letter) - 64) != -1;
}

// Tabs ------------------------------------------------------------------------------------------------

int TTabDrive::TabDriveKind(int tab) const
{
    return static_cast<int>(reinterpret_cast<intptr_t>(Tabs()->GetObject(tab)));
}

void TTabDrive::FillDriveTabs()
{
    // A filled strip is left alone, so Clear must come first when the drives are to be read again.
    if (Tabs()->Count() > 0)
        return;
    FillDirectory = GetDir(0);
    for (int n = 0; n < 26; ++n) {
        const int kind = GetDriveKind(n);
        if (kind >= DRIVE_REMOVABLE && kind <= DRIVE_RAMDISK)
            Tabs()->AddObject(std::string(" ") + static_cast<char>('a' + n) + " ", KindAsObject(kind));
    }
    // With the current directory on C:, 'C' matches the tab " c ". An empty directory passes 0,
    // which matches no tab and so selects the last one.
    SetTabIndex(TabOfDrive(*Tabs(), FillDirectory.empty() ? 0 : FillDirectory[0]));
}

int TTabDrive::TabOfDrive(const TStrings& tabs, char letter)
{
    for (int i = 0; i < tabs.Count(); ++i) {
        const std::string text = tabs.Get(i);
        // Labels have a space on each side, so the letter is at index 1; shorter texts are passed
        // over.
        if (text.size() > 1 && UpperChar(text[1]) == UpperChar(letter))
            return i;
    }
    // Gives -1 for an empty list.
    return tabs.Count() - 1;
}

void TTabDrive::Click()
{
    if (Loading())
        return;
    if (TabIndex() < 0) {
        TTabSet::Click();
        return;
    }
    const std::string text = Tabs()->Get(TabIndex());
    const char letter = text.size() > 1 ? text[1] : 0;
    if (UpperChar(driveLetter_) != UpperChar(letter))
        driveLetter_ = letter;
    if (IsDriveReady(UpperChar(letter))) {
        // Recorded before the bound control is switched, so a later failed pick returns here.
        LastGoodTab = static_cast<int16_t>(TabIndex());
        if (dirList_)
            dirList_->SetDrive(driveLetter_);
        else if (dirTreeBox_)
            dirTreeBox_->SetDrive(driveLetter_);
        TTabSet::Click();
    } else {
        if (OnDriveNotReady)
            OnDriveNotReady(this);
        SetTabIndex(LastGoodTab);
    }
}

// Settings and placement ------------------------------------------------------------------------------

void TTabDrive::SetUseGlyphs(bool v)
{
    if (v == useGlyphs_)
        return;
    useGlyphs_ = v;
    Invalidate();
}

void TTabDrive::SetDirList(TDirectoryListBox* list)
{
    dirList_ = list;
    if (list)
        dirTreeBox_ = nullptr;
}

void TTabDrive::SetDirTreeBox(TDirTree* tree)
{
    dirTreeBox_ = tree;
    if (tree)
        dirList_ = nullptr;
}

void TTabDrive::SetSnapOnDirBox(bool v)
{
    if (v == snapOnDirBox_)
        return;
    snapOnDirBox_ = v;
    // Switching the option off moves nothing, because SnapBelow returns early; the strip stays
    // where it was.
    SnapBelow(this);
}

void TTabDrive::SnapBelow(TControl* which)
{
    TControl* target = dirTreeBox_ ? static_cast<TControl*>(dirTreeBox_) : static_cast<TControl*>(dirList_);
    if (!snapOnDirBox_ || !target || !which)
        return;
    // A target with Top 10 and Height 100 puts the control at 110.
    which->SetTop(target->Top() + target->Height());
    which->SetLeft(target->Left());
    which->SetWidth(target->Width());
}

void TTabDrive::CreateWnd()
{
    Tabs()->Clear();
    // A strip sitting on a panel takes the panel along: the panel is moved and the strip keeps its
    // place inside it.
    TControl* moved = dynamic_cast<TPanel*>(Parent()) ? static_cast<TControl*>(Parent()) : this;
    SnapBelow(moved);
    TTabSet::CreateWnd();
    FillDriveTabs();
    LastGoodTab = static_cast<int16_t>(TabIndex());
}

// Registration -------------------------------------------------------------------------------------

void RegisterTabDrive()
{
    auto& info = TClassRegistry::Register<TTabDrive, TTabSet>("TTabDrive");
    PropBool(info, "UseGlyphs", &TTabDrive::SetUseGlyphs);
    PropComponent(info, "DirList", &TTabDrive::SetDirList);
    PropComponent(info, "DirTreeBox", &TTabDrive::SetDirTreeBox);
    PropBool(info, "SnapOnDirBox", &TTabDrive::SetSnapOnDirBox);
    PropEvent(info, "OnDriveNotReady", &TTabDrive::OnDriveNotReady);
}
