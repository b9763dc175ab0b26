#pragma once
// The drive tabs: a tab set with one tab per usable drive (" a ", " c ", ...) that switches a
// bound directory tree or directory list box to the drive of the tab the user picks. A drive
// that is not ready is not switched to: the strip raises OnDriveNotReady and returns to the last
// tab whose drive was ready.
#include <cstdint>
#include <string>
#include "platform/ui/tabs.h"

class TDirTree;
class TDirectoryListBox;

class TTabDrive : public TTabSet {
public:
    explicit TTabDrive(TComponent* owner);
    ~TTabDrive() override;

    // Stored and repainted, never drawn with: the tabs show letters only.
    bool UseGlyphs() const { return useGlyphs_; }
    void SetUseGlyphs(bool v);
    // At most one control is bound: binding one unbinds the other. Neither is owned or watched;
    // a bound control must outlive the strip or be unbound first.
    TDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TDirectoryListBox* list);
    TDirTree* DirTreeBox() const { return dirTreeBox_; }
    void SetDirTreeBox(TDirTree* tree);
    // Places the strip right below the bound control (when switched on).
    bool SnapOnDirBox() const { return snapOnDirBox_; }
    void SetSnapOnDirBox(bool v);
    // The letter of the drive of the last picked tab, as the tab spells it; 0 at first.
    char DriveLetter() const { return driveLetter_; }
    // The drive kind attached to a tab (2 removable ... 6 RAM disk).
    int TabDriveKind(int tab) const;

    TNotifyEvent OnDriveNotReady;

    // Fills an empty strip with the drives found and selects the current drive's tab (the last
    // tab when it has none).
    void FillDriveTabs();
    // The first tab of that drive letter (either case), or the last tab when none is.
    static int TabOfDrive(const TStrings& tabs, char letter);
    // Moves `which` below the bound control and gives it that control's left and width, when
    // SnapOnDirBox is on.
    void SnapBelow(TControl* which);

    // Drive kind of drive n (0 for a): 0 for none, 2 removable, 3 fixed, 4 network, 5 CD-ROM,
    // 6 RAM disk.
    static int GetDriveKind(int n);
    static bool IsCDROMDrive(int n);
    static bool IsRAMDisk(int n);
    // Ready when the free-space query of the drive answers; the system is kept from asking the
    // user about disk errors meanwhile.
    static bool IsDriveReady(char letter);

    // Shared by every strip: the tab index last found ready, and the current directory read
    // when tabs were last filled.
    static inline int16_t LastGoodTab = 0;
    static inline std::string FillDirectory;

    void CreateWnd() override;

protected:
    void Click() override;

private:
    bool useGlyphs_ = false;
    TDirectoryListBox* dirList_ = nullptr;
    TDirTree* dirTreeBox_ = nullptr;
    bool snapOnDirBox_ = false;
    char driveLetter_ = 0;
};
