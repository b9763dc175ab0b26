// The main window's file operations, driven through the toolbar buttons, the directory chooser,
// the input dialog and the message boxes as a user drives them.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTimer>
#include <functional>
#include "app/mygrid.h"
#include "nav/dirtree.h"
#include "platform/ui/buttons.h"
#include "platform/ui/edits.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"
#include "tests/app/app_support.h"

namespace {

// Makes a file or directory unwritable for this process: its write bits go, and where the
// process may ignore them (root), the file system's immutable flag is set as well.
class ReadOnly {
public:
    explicit ReadOnly(std::string path) : path_(std::move(path))
    {
        struct stat st {};
        if (stat(path_.c_str(), &st) != 0)
            return;
        mode_ = st.st_mode & 07777;
        chmod(path_.c_str(), mode_ & ~0222);
        if (access(path_.c_str(), W_OK) == 0)
            setImmutable(true);
        effective_ = access(path_.c_str(), W_OK) != 0;
    }
    ~ReadOnly()
    {
        if (immutable_)
            setImmutable(false);
        chmod(path_.c_str(), mode_);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;
    bool Effective() const { return effective_; }

private:
    void setImmutable(bool on)
    {
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
                immutable_ = on;
        }
        close(fd);
    }
    std::string path_;
    mode_t mode_ = 0755;
    bool immutable_ = false;
    bool effective_ = false;
};

// What a message box said.
struct Box {
    std::string caption;
    std::string text;
};

// Answers the next message box of ours (a form with a message text) by clicking `button`,
// keeping its caption and text in *box; `next` runs just before the click, to arm the answer to
// whatever comes up after it.
void WhenBox(Box* box, const char* button, std::function<void()> next = {})
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, box, button, next] {
        TForm* f = ActiveDialog();
        auto* message = f ? dynamic_cast<TLabel*>(f->FindComponent(kDlgMessage)) : nullptr;
        if (!message || !W(f)->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        box->caption = f->Caption();
        box->text = message->Caption();
        if (next)
            next();
        ClickControl(Child<TButton>(f, button));
    });
    timer->start(10);
}

// Answers the directory chooser by typing `typed` into its directory-name field and pressing
// Enter; `next` runs first, as in WhenBox.
void WhenChooser(const std::string& typed, std::function<void()> next = {})
{
    WhenDialog("Select Directory", [typed, next](TForm* f) {
        auto* edit = Child<TEdit>(f, kDlgDirEdit);
        edit->SetFocus();
        edit->SelectAll();
        Type(edit, typed.c_str());
        if (next)
            next();
        Press(edit, Qt::Key_Return);
    });
}

// Icons of distinct colours; entry i is drawn in Colour(i).
uint32_t Colour(int i)
{
    return 0x00102030u + 0x00101010u * static_cast<uint32_t>(i);
}

class FileOpsFixture : public MainFormFixture {
protected:
    // Icons with these names in c:\icons, the window started on it.
    void StartWith(const std::vector<std::string>& names, const std::string& extraSettings = "")
    {
        for (size_t i = 0; i < names.size(); ++i)
            tmp.write("c/icons/" + names[i], IconBytes(static_cast<int>(i)));
        Settings("[General]\nSrcDirectory=c:\\icons\n" + extraSettings);
        Start();
    }
    static std::vector<uint8_t> IconBytes(int i) { return SolidIcon(0xFF000000u | Colour(i)); }
    void UseDrives(const std::string& table)
    {
        env.reset();
        env = std::make_unique<testutil::ScopedEnv>("PIXMORPH_DRIVES", table);
        ReloadDriveTable();
    }
    void ClickCell(int index)
    {
        const TRect r = form->Grid->CellRect(index % 5, index / 5);
        QTest::mouseClick(W(form->Grid), Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        ASSERT_EQ(form->CellIndex(form->Grid->Col(), form->Grid->Row()), index);
    }
    void Click(TControl* c)
    {
        ClickControl(c);
        QApplication::processEvents();
    }
    // The window's active control is the one that has the keyboard focus while it is active.
    TWinControl* Grid() const { return form->Grid; }
    TWinControl* Tree() const { return form->SrcDir; }
    uint32_t Rendered() const { return form->AppState.RenderBitmap->ScanLine(16)[16] & 0xFFFFFF; }
    std::vector<uint8_t> Bytes(const std::string& rel) const { return testutil::readFile(tmp / rel); }
};

// Copying -----------------------------------------------------------------------------------------

TEST_F(FileOpsFixture, CopyReplacesAnExistingFileWithoutAQuestion)
{
    tmp.write("c/out/Berry.ico", "old contents");
    StartWith({"Apple.ico", "Berry.ico"});
    ClickCell(1);
    Box info;
    WhenChooser("c:\\OUT", [&] { WhenBox(&info, kDlgOKButton); });
    Click(form->CopyIcon);
    EXPECT_EQ(info.caption, "Information");
    EXPECT_EQ(info.text, "Copied Berry.ico to c:\\out\\berry.ico");
    EXPECT_EQ(Bytes("c/out/Berry.ico"), IconBytes(1));
    EXPECT_EQ(testutil::listDir(tmp / "c/out"), std::vector<std::string>{"Berry.ico"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Apple", "Berry"}));
    EXPECT_EQ(form->ActiveControl(), Grid());
}

// A host file named "sub\inner.ico" would be copied as "sub\inner.ico" into a subdirectory of
// the destination, and a name with a colon cannot be written as a DOS path at all: neither
// reaches the catalogue or the tree, so no file operation can act on them.
TEST_F(FileOpsFixture, NamesNoDosPathCanSpellAreNotListed)
{
    tmp.write("c/icons/sub\\inner.ico", IconBytes(1));
    tmp.write("c/icons/a:b.ico", IconBytes(2));
    tmp.mkdir("c/icons/x:y");
    tmp.mkdir("c/icons/keep");
    StartWith({"a.ico"});
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(form->FileCount, 1);
    EXPECT_EQ(Status(), "  1 ICO files in c:\\icons");
    std::vector<std::string> nodes;
    for (int i = 1; i <= form->SrcDir->ItemCount(); ++i)
        if (form->SrcDir->Items(i)->Text() == "icons")
            form->SrcDir->Items(i)->Expand();
    for (int i = 1; i <= form->SrcDir->ItemCount(); ++i)
        nodes.push_back(form->SrcDir->Items(i)->Text());
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), "keep"), nodes.end()) << "the icons node was read";
    EXPECT_EQ(std::find(nodes.begin(), nodes.end(), "x:y"), nodes.end());
}

TEST_F(FileOpsFixture, CopyIntoTheShownDirectoryIsRefused)
{
    StartWith({"a.ico", "b.ico"});
    ClickCell(1);
    // Another letter case, and a trailing backslash (which the chooser drops).
    for (const char* typed : {"C:\\ICONS", "c:\\icons\\"}) {
        SCOPED_TRACE(typed);
        Box error;
        WhenChooser(typed, [&] { WhenBox(&error, kDlgOKButton); });
        Click(form->CopyIcon);
        EXPECT_EQ(error.caption, "Error");
        EXPECT_EQ(error.text, "Cannot copy to same directory!");
        EXPECT_EQ(Bytes("c/icons/b.ico"), IconBytes(1));
        EXPECT_EQ(testutil::listDir(tmp / "c/icons"), (std::vector<std::string>{"a.ico", "b.ico"}));
        EXPECT_EQ(form->CellIndex(form->Grid->Col(), form->Grid->Row()), 1);
        // The grid is not given the focus: it stays with the button the click gave it to.
        EXPECT_EQ(form->ActiveControl(), static_cast<TWinControl*>(form->CopyIcon));
    }
}

TEST_F(FileOpsFixture, CopyOntoItselfThroughAnotherPathKeepsTheFile)
{
    // Drive e: is c:\icons under another name. With the directory read-only the only way to
    // replace a file there is writing it in place, which would empty it before reading it.
    UseDrives("c=" + (tmp / "c") + ";e=" + (tmp / "c/icons"));
    ChDir("C:\\");
    StartWith({"a.ico"});
    ReadOnly guard(tmp / "c/icons");
    if (!guard.Effective())
        GTEST_SKIP() << "cannot make a directory read-only here";
    Box info;
    WhenChooser("e:\\", [&] { WhenBox(&info, kDlgOKButton); });
    Click(form->CopyIcon);
    EXPECT_EQ(info.text, "Copied a.ico to e:\\a.ico");
    EXPECT_EQ(Bytes("c/icons/a.ico"), IconBytes(0));
}

TEST_F(FileOpsFixture, CopyIntoATypedDirectoryCreatesItAfterTheQuestion)
{
    StartWith({"a.ico"});
    Box question, info;
    WhenChooser("c:\\new\\deeper",
                [&] { WhenBox(&question, kDlgYesButton, [&] { WhenBox(&info, kDlgOKButton); }); });
    Click(form->CopyIcon);
    EXPECT_EQ(question.caption, "Confirm");
    EXPECT_EQ(question.text, "The specified directory does not exist. Create it?");
    EXPECT_EQ(info.text, "Copied a.ico to c:\\new\\deeper\\a.ico");
    EXPECT_EQ(Bytes("c/new/deeper/a.ico"), IconBytes(0));
}

TEST_F(FileOpsFixture, FailedCopyKeepsTheOldDestination)
{
    tmp.write("c/out/a.ico", "old contents");
    StartWith({"a.ico"});
    ReadOnly file(tmp / "c/out/a.ico");
    ReadOnly dir(tmp / "c/out");
    if (!file.Effective() || !dir.Effective())
        GTEST_SKIP() << "cannot make a destination read-only here";
    Box error;
    WhenChooser("c:\\out", [&] { WhenBox(&error, kDlgOKButton); });
    Click(form->CopyIcon);
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.text, "Failed to copy file!");
    EXPECT_EQ(Bytes("c/out/a.ico"),
              std::vector<uint8_t>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
    EXPECT_EQ(testutil::listDir(tmp / "c/out"), std::vector<std::string>{"a.ico"});
}

TEST_F(FileOpsFixture, UnreadableSourceReachesTheGeneralErrorBoxByItsDosPath)
{
    tmp.mkdir("c/out");
    StartWith({"a.ico"});
    ASSERT_EQ(unlink((tmp / "c/icons/a.ico").c_str()), 0);
    Box error;
    WhenChooser("c:\\out", [&] { WhenBox(&error, kDlgOKButton); });
    Click(form->CopyIcon);
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.text, "Cannot open file c:\\icons\\a.ico");
    EXPECT_TRUE(testutil::listDir(tmp / "c/out").empty());
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
}

TEST_F(FileOpsFixture, PathsLongerThan79CharactersAreNotActedOn)
{
    // c:\ddd...d is 73 characters: its files' paths are longer than 79.
    const std::string longName(70, 'd');
    const std::string longDir = "c:\\" + longName;
    tmp.write("c/" + longName + "/abcdefgh.ico", IconBytes(0));
    tmp.write("c/icons/abcdefgh.ico", IconBytes(1));
    tmp.mkdir("c/out");
    Settings("[General]\nSrcDirectory=" + longDir + "\n");
    Start();
    ASSERT_EQ(form->SrcDir->Directory(), longDir);
    ASSERT_EQ(form->FileCount, 1);

    Box error;
    WhenChooser("c:\\out", [&] { WhenBox(&error, kDlgOKButton); });
    Click(form->CopyIcon);
    EXPECT_EQ(error.text, "Failed to copy file!");
    EXPECT_TRUE(testutil::listDir(tmp / "c/out").empty());

    WhenBox(&error, kDlgYesButton, [&] { WhenBox(&error, kDlgOKButton); });
    Click(form->DeleteButton);
    EXPECT_EQ(error.text, "Unable to delete file!");
    EXPECT_TRUE(testutil::fileExists(tmp / ("c/" + longName + "/abcdefgh.ico")));
    EXPECT_EQ(form->FileCount, 1);

    // A destination path that would be cut.
    form->SrcDir->SetDirectory("c:\\icons");
    form->SrcDirClick(form->SrcDir);
    ASSERT_EQ(form->FileCount, 1);
    WhenChooser(longDir, [&] { WhenBox(&error, kDlgOKButton); });
    Click(form->CopyIcon);
    EXPECT_EQ(error.text, "Failed to copy file!");
    EXPECT_EQ(testutil::listDir(tmp / ("c/" + longName)), std::vector<std::string>{"abcdefgh.ico"});
}

TEST_F(FileOpsFixture, CancelledChooserCopiesNothing)
{
    tmp.mkdir("c/out");
    StartWith({"a.ico"});
    WhenDialog("Select Directory", [](TForm* f) { ClickControl(Child<TButton>(f, kDlgCancelButton)); });
    Click(form->CopyIcon);
    EXPECT_EQ(ActiveDialog(), nullptr);
    EXPECT_TRUE(testutil::listDir(tmp / "c/out").empty());
    EXPECT_EQ(form->ActiveControl(), Grid());
}

// Deleting ----------------------------------------------------------------------------------------

struct DeleteCase {
    int entries;
    int deleted;
    int col, row; // the current cell afterwards
    int rendered; // the entry (of the original numbering) rendered afterwards
};

TEST_F(FileOpsFixture, DeleteMovesBackOnlyFromTheLastEntry)
{
    const DeleteCase cases[] = {
        {7, 6, 0, 1, 5}, // last of 7, in column 1 of row 1: one column back
        {6, 5, 0, 0, 0}, // last of 6, in column 0 of row 1: one row up
        {7, 2, 2, 0, 2}, // not the last: the cell stays, and the deleted image is still shown
        {1, 0, 0, 0, 0}, // the only entry
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, deleting " << c.deleted);
        std::vector<std::string> names;
        for (int i = 0; i < c.entries; ++i)
            names.push_back(std::string(1, static_cast<char>('A' + i)) + "x.ico");
        StartWith(names);
        ClickCell(c.deleted);
        Box question;
        WhenBox(&question, kDlgYesButton);
        Click(form->DeleteButton);
        EXPECT_EQ(question.caption, "Confirm");
        EXPECT_EQ(question.text, "Delete " + names[static_cast<size_t>(c.deleted)] + "?");
        EXPECT_FALSE(testutil::fileExists(tmp / ("c/icons/" + names[static_cast<size_t>(c.deleted)])));
        EXPECT_EQ(form->FileCount, c.entries - 1);
        EXPECT_EQ(form->AppState.Catalogue->Count(), c.entries - 1);
        EXPECT_EQ(form->Grid->Col(), c.col);
        EXPECT_EQ(form->Grid->Row(), c.row);
        EXPECT_EQ(form->Grid->RowCount(), c.entries / 5 + 1);
        EXPECT_EQ(Rendered(), Colour(c.rendered));
        EXPECT_EQ(Status(), std::to_string(c.entries - 1) + " icons in c:\\icons");
        EXPECT_TRUE(form->Grid->Visible());
        EXPECT_EQ(form->ActiveControl(), Grid());
        CloseForm();
        for (const std::string& n : names)
            unlink((tmp / ("c/icons/" + n)).c_str());
    }
}

TEST_F(FileOpsFixture, DeleteInBitmapModeSaysIconsToo)
{
    tmp.write("c/icons/one.bmp", SolidBmp(8, 8, 0xFF0000FF));
    tmp.write("c/icons/two.bmp", SolidBmp(8, 8, 0xFF00FF00));
    StartWith({}, "Icons=0\n");
    ASSERT_EQ(form->FileCount, 2);
    ClickCell(1);
    Box question;
    WhenBox(&question, kDlgYesButton);
    Click(form->DeleteButton);
    EXPECT_EQ(question.text, "Delete two.bmp?");
    EXPECT_EQ(Status(), "1 icons in c:\\icons");
    EXPECT_EQ(testutil::listDir(tmp / "c/icons"), std::vector<std::string>{"one.bmp"});
}

// Files that make one entry: names that differ after the first dot or only in letter case, and a
// lone long name. The entry shows the image of the file read last, whichever the directory lists
// last; copy and delete act on that file and name it, whatever the listing order. Each pair is
// made in both orders, on this file system and on a tmpfs, which lists the newest file first.
TEST_F(FileOpsFixture, CopyAndDeleteNameTheEntrysOwnFile)
{
    struct Case {
        std::vector<std::string> files; // in the order they are made
    };
    const Case cases[] = {
        {{"logo.v2.ico", "logo.ico"}},
        {{"logo.ico", "logo.v2.ico"}},
        {{"Foo.ico", "foo.ico"}},
        {{"foo.ico", "Foo.ico"}},
        {{"solo.v2.ico"}},
    };
    // A temporary directory and the folder in it that holds the icons.
    std::vector<std::pair<const testutil::TempDir*, std::string>> places = {{&tmp, "c/icons"}};
    std::unique_ptr<testutil::TempDir> shm;
    if (access("/dev/shm", W_OK) == 0) {
        testutil::ScopedEnv tmpdir("TMPDIR", "/dev/shm");
        shm = std::make_unique<testutil::TempDir>();
        places.emplace_back(shm.get(), "icons");
    }
    tmp.mkdir("c/out");
    for (const auto& [dir, folder] : places) {
        dir->mkdir(folder);
        const std::string place = *dir / folder;
        UseDrives("c=" + (tmp / "c") + ";d=" + place);
        ChDir("C:\\");
        for (const Case& c : cases) {
            SCOPED_TRACE(place + ": " + c.files.front());
            for (size_t i = 0; i < c.files.size(); ++i)
                dir->write(folder + "/" + c.files[i], IconBytes(static_cast<int>(i)));
            Settings("[General]\nSrcDirectory=d:\\\n");
            Start();
            ASSERT_EQ(form->AppState.Catalogue->Count(), 1) << Status();
            // The file whose image the entry shows.
            size_t shown = c.files.size();
            for (size_t i = 0; i < c.files.size(); ++i)
                if (Rendered() == Colour(static_cast<int>(i)))
                    shown = i;
            ASSERT_LT(shown, c.files.size());
            const std::string& file = c.files[shown];
            const std::string name = form->AppState.Catalogue->Name(0);

            // The copy keeps the entry's name with the mode's extension.
            Box info;
            WhenChooser("c:\\out", [&] { WhenBox(&info, kDlgOKButton); });
            Click(form->CopyIcon);
            EXPECT_EQ(info.text, "Copied " + file + " to c:\\out\\" + LowerCaseAscii(name) + ".ico");
            EXPECT_EQ(Bytes("c/out/" + name + ".ico"), IconBytes(static_cast<int>(shown)));

            Box question;
            WhenBox(&question, kDlgYesButton);
            Click(form->DeleteButton);
            EXPECT_EQ(question.text, "Delete " + file + "?");
            std::vector<std::string> left = c.files;
            left.erase(left.begin() + static_cast<ptrdiff_t>(shown));
            std::sort(left.begin(), left.end());
            EXPECT_EQ(testutil::listDir(place), left);
            EXPECT_EQ(Status(), "0 icons in d:\\");
            CloseForm();
            for (const std::string& n : c.files)
                unlink((place + "/" + n).c_str());
            unlink((tmp / ("c/out/" + name + ".ico")).c_str());
        }
    }
}

TEST_F(FileOpsFixture, RefusedOrDeclinedDeleteKeepsFileAndCatalogue)
{
    StartWith({"a.ico", "b.ico"});
    ClickCell(1);
    {
        Box question;
        WhenBox(&question, kDlgNoButton);
        Click(form->DeleteButton);
        EXPECT_EQ(question.text, "Delete b.ico?");
    }
    {
        ReadOnly guard(tmp / "c/icons");
        if (guard.Effective()) {
            Box question, error;
            WhenBox(&question, kDlgYesButton, [&] { WhenBox(&error, kDlgOKButton); });
            Click(form->DeleteButton);
            EXPECT_EQ(error.caption, "Error");
            EXPECT_EQ(error.text, "Unable to delete file!");
        } else {
            ADD_FAILURE() << "cannot make a directory read-only here";
        }
    }
    EXPECT_EQ(testutil::listDir(tmp / "c/icons"), (std::vector<std::string>{"a.ico", "b.ico"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(form->FileCount, 2);
    EXPECT_EQ(form->CellIndex(form->Grid->Col(), form->Grid->Row()), 1);
    EXPECT_EQ(form->ActiveControl(), Grid());
}

// New directories ---------------------------------------------------------------------------------

// Answers the input dialog: `keys` typed into its field (after `prepare` set it up), then OK.
void WhenInput(std::string* prompt, std::string* value, std::function<void(TEdit*)> prepare, std::string keys)
{
    WhenDialog("Add a Directory", [=](TForm* f) {
        *prompt = Child<TLabel>(f, kDlgPrompt)->Caption();
        auto* edit = Child<TEdit>(f, kDlgValueEdit);
        *value = edit->Text();
        prepare(edit);
        Type(edit, keys.c_str());
        Press(edit, Qt::Key_Return);
    });
}

TEST_F(FileOpsFixture, NewDirectoryByNameOrByPath)
{
    tmp.write("c/icons/a.ico", IconBytes(0));
    tmp.write("c/icons/sub/b.ico", IconBytes(1));
    tmp.write("c/icons/sub/c.ico", IconBytes(2));
    StartWith({});
    std::string prompt, value;
    // A name counts from the tree's directory; the tree moves to it and the catalogue follows.
    WhenInput(
        &prompt, &value, [](TEdit* e) { e->SelectAll(); }, "fresh");
    Click(form->NewDirBtn);
    EXPECT_EQ(prompt, "Add to: c:\\icons");
    EXPECT_EQ(value, "c:\\icons\\");
    EXPECT_TRUE(DirectoryExists("c:\\icons\\fresh"));
    EXPECT_EQ(form->SrcDir->Directory(), "c:\\icons\\fresh");
    EXPECT_EQ(Status(), "  0 files in c:\\icons\\fresh");
    EXPECT_EQ(form->ActiveControl(), Tree());

    // A path stands as typed: the offered text with a name added at its end.
    WhenInput(
        &prompt, &value, [](TEdit* e) { Press(e, Qt::Key_End); }, "deep");
    Click(form->NewDirBtn);
    EXPECT_EQ(value, "c:\\icons\\fresh\\");
    EXPECT_TRUE(DirectoryExists("c:\\icons\\fresh\\deep"));
    EXPECT_EQ(form->ActiveControl(), Tree());
}

TEST_F(FileOpsFixture, NewDirectoryRefusesNamesDosCannotHold)
{
    StartWith({"a.ico"});
    for (const char* name : {"bad*name", "a?b", "x|y", "q\"t", "l<m", "g>h"}) {
        SCOPED_TRACE(name);
        std::string prompt, value;
        Box error;
        WhenInput(
            &prompt, &value,
            [&](TEdit* e) {
                Press(e, Qt::Key_End);
                WhenBox(&error, kDlgOKButton);
            },
            name);
        Click(form->NewDirBtn);
        EXPECT_EQ(error.caption, "Error");
        EXPECT_EQ(error.text, std::string("Unable to add c:\\icons\\") + name);
        EXPECT_EQ(form->SrcDir->Directory(), "c:\\icons");
    }
    EXPECT_EQ(testutil::listDir(tmp / "c/icons"), std::vector<std::string>{"a.ico"});
    // A long name with dots and spaces is one DOS can hold here.
    std::string prompt, value;
    WhenInput(
        &prompt, &value, [](TEdit* e) { Press(e, Qt::Key_End); }, "a long name.v2");
    Click(form->NewDirBtn);
    EXPECT_TRUE(testutil::fileExists(tmp / "c/icons/a long name.v2"));
}

TEST_F(FileOpsFixture, ExistingDirectoryIsReportedAndCancelDoesNothing)
{
    tmp.mkdir("c/icons/old");
    StartWith({"a.ico"});
    std::string prompt, value;
    Box error;
    WhenInput(
        &prompt, &value,
        [&](TEdit* e) {
            Press(e, Qt::Key_End);
            WhenBox(&error, kDlgOKButton);
        },
        "OLD");
    Click(form->NewDirBtn);
    EXPECT_EQ(error.caption, "Error");
    EXPECT_EQ(error.text, "Unable to add c:\\icons\\OLD");
    EXPECT_EQ(form->ActiveControl(), Tree());

    WhenDialog("Add a Directory", [](TForm* f) {
        Type(Child<TEdit>(f, kDlgValueEdit), "never");
        ClickControl(Child<TButton>(f, kDlgCancelButton));
    });
    Click(form->NewDirBtn);
    EXPECT_EQ(testutil::listDir(tmp / "c/icons"), (std::vector<std::string>{"a.ico", "old"}));
    EXPECT_EQ(form->SrcDir->Directory(), "c:\\icons");
    EXPECT_EQ(form->ActiveControl(), Tree());
}

} // namespace
