// The standard dialogs answered through their controls, as a user answers them: keys typed into
// their fields, their buttons clicked, Enter and Escape.
#include <QClipboard>
#include <QGuiApplication>
#include <vector>
#include "controls_support.h"
#include "dialogs_support.h"
#include "platform/ui/edits.h"
#include "platform/ui/filectrl.h"
#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/stdctrls_label.h"

namespace {

using DialogFixture = DriveTreeFixture;

// Copies the strings while the dialog is still up, so a test can compare the whole list, order
// included, after the dialog has closed.
std::vector<std::string> ItemsOf(const TStrings* s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s->Count(); ++i)
        out.push_back(s->Get(i));
    return out;
}

// One row of the message box table: what MessageDlg is asked for, the title and buttons to expect,
// the key pressed and the answer it must give.
struct BoxCase {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    // Compared as a whole list, so the names must stand in the order in which the box creates its
    // buttons.
    std::vector<const char*> present;
    Qt::Key key;
    int expected;
};

TEST_F(DialogFixture, MessageBoxesByKind)
{
    const BoxCase cases[] = {
        {mtInformation, mbOK, "Information", {kDlgOKButton}, Qt::Key_Return, mrOk},
        {mtError, mbOK, "Error", {kDlgOKButton}, Qt::Key_Escape, mrOk},
        {mtConfirmation, mbYes | mbNo, "Confirm", {kDlgYesButton, kDlgNoButton}, Qt::Key_Return, mrYes},
        // Escape in a yes/no box answers No: the confirmation is refused, not taken.
        {mtConfirmation, mbYes | mbNo, "Confirm", {kDlgYesButton, kDlgNoButton}, Qt::Key_Escape, mrNo},
        {mtWarning,
         mbYesNoCancel,
         "Warning",
         {kDlgYesButton, kDlgNoButton, kDlgCancelButton},
         Qt::Key_Escape,
         mrCancel},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.caption + std::string(" ") + std::to_string(c.key));
        std::vector<std::string> buttons;
        std::string text;
        bool hasIcon = false;
        WhenDialog(c.caption, [&](TForm* f) {
            for (int i = 0; i < f->ComponentCount(); ++i)
                if (auto* b = dynamic_cast<TButton*>(f->Components(i)))
                    buttons.push_back(b->Name());
            text = Child<TLabel>(f, kDlgMessage)->Caption();
            hasIcon = f->FindComponent(kDlgIcon) != nullptr;
            // No help button, and the keys go to the focused default button.
            Press(f->ActiveControl(), c.key);
        });
        int result = MessageDlg("Delete icon.ico?", c.type, c.buttons);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(text, "Delete icon.ico?");
        EXPECT_TRUE(hasIcon);
        EXPECT_EQ(buttons, std::vector<std::string>(c.present.begin(), c.present.end()));
    }
}

// Tab walks the buttons of a box and Enter then presses the focused one, not the default.
TEST_F(DialogFixture, TabMovesToTheNextButtonAndEnterPressesIt)
{
    std::vector<std::string> focused;
    WhenDialog("Confirm", [&](TForm* f) {
        // Focus moves between widgets only in an active window, so Tab has to wait until the
        // window system has activated the box.
        ASSERT_TRUE(QTest::qWaitForWindowActive(reinterpret_cast<QWidget*>(f->Frame())));
        focused.push_back(f->ActiveControl()->Name());
        Press(f->ActiveControl(), Qt::Key_Tab);
        focused.push_back(f->ActiveControl()->Name());
        Press(f->ActiveControl(), Qt::Key_Return);
    });
    // Yes is the default here, so an Enter that went to the default would return mrYes. After one
    // Tab the focus is on No, and mrNo shows that the focused button got the key.
    EXPECT_EQ(MessageDlg("Overwrite?", mtConfirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(focused, (std::vector<std::string>{kDlgYesButton, kDlgNoButton}));
}

TEST_F(DialogFixture, MessageBoxIconsAreDrawnPerKind)
{
    // Two sample points for each kind of icon, in the icon control's own coordinates: one on the
    // drawn mark and one on the ground around it, each with its colour.
    struct IconCase {
        TMsgDlgType type;
        const char* caption;
        TPoint inkAt;
        TColor ink;
        TPoint groundAt;
        TColor ground;
    };
    // The error icon has a light mark on a coloured ground, the others a dark mark on a light or
    // yellow one, so checking both points tells the kinds apart.
    const IconCase cases[] = {
        {mtInformation, "Information", Point(16, 16), clBlue, Point(6, 16), clWhite},
        {mtConfirmation, "Confirm", Point(16, 24), clBlue, Point(6, 16), clWhite},
        {mtError, "Error", Point(16, 16), clWhite, Point(6, 16), clRed},
        {mtWarning, "Warning", Point(15, 15), clBlack, Point(15, 27), clYellow},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.caption);
        TColor ink = 0, ground = 0;
        WhenDialog(c.caption, [&](TForm* f) {
            // Lets pending layout and paint events run, so that the pixels are read from a box
            // that has been drawn.
            QApplication::processEvents();
            Shot shot(Child<TControl>(f, kDlgIcon));
            ink = shot.At(c.inkAt.X, c.inkAt.Y);
            ground = shot.At(c.groundAt.X, c.groundAt.Y);
            // The box must be closed from here, or the MessageDlg call below would not return.
            ClickControl(Child<TButton>(f, kDlgOKButton));
        });
        MessageDlg("x", c.type, mbOK);
        EXPECT_EQ(ink, c.ink);
        EXPECT_EQ(ground, c.ground);
    }
}

TEST_F(DialogFixture, ApplicationMessageBoxUsesTheDialog)
{
    InstallMessageBoxDialog();
    std::string caption;
    WhenDialog("Overwrite", [&](TForm* f) {
        caption = f->Caption();
        // MB_DEFBUTTON2 makes No the default: Enter answers No.
        Press(f->ActiveControl(), Qt::Key_Return);
    });
    // The flags are those of the Windows call and so is the answer: the test expects IDNO, not the
    // mrNo that MessageDlg gives.
    int answer = App().MessageBox("Replace it?", "Overwrite", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    // The handler sits on the application object, which outlives this test, so it is taken off
    // again before other tests run.
    App().SetMessageBoxHandler(nullptr);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(caption, "Overwrite");
}

// Three rounds: a value typed and accepted, the same dialog left with Escape, and InputBox left
// through its Cancel button.
TEST_F(DialogFixture, InputQueryTypedValueAndCancel)
{
    std::string prompt;
    WhenDialog("Add a Directory", [&](TForm* f) {
        prompt = Child<TLabel>(f, kDlgPrompt)->Caption();
        auto* edit = Child<TEdit>(f, kDlgValueEdit);
        // The value comes selected; End keeps it and the typing is cut at the maximum length.
        Press(edit, Qt::Key_End);
        // The limit counts the text already there: "C:\work\" has 8 characters and the maximum is
        // 16, so 8 more fit and the typing stops at "newdir-w".
        Type(edit, "newdir-with-a-long-name");
        Press(edit, Qt::Key_Return);
    });
    std::string value = "C:\\work\\";
    EXPECT_TRUE(InputQuery("Add a Directory", "Add to: C:\\work", value, 16));
    EXPECT_EQ(value, "C:\\work\\newdir-w");
    EXPECT_EQ(prompt, "Add to: C:\\work");

    WhenDialog("Add a Directory", [&](TForm* f) {
        Type(Child<TEdit>(f, kDlgValueEdit), "other");
        Press(f->ActiveControl(), Qt::Key_Escape);
    });
    EXPECT_FALSE(InputQuery("Add a Directory", "Add to:", value, 79));
    // The value is passed by reference and written only on acceptance, so after Escape it still
    // holds the result of the first round.
    EXPECT_EQ(value, "C:\\work\\newdir-w");

    WhenDialog("Name", [&](TForm* f) {
        Type(Child<TEdit>(f, kDlgValueEdit), "typed");
        ClickControl(Child<TButton>(f, kDlgCancelButton));
    });
    // InputBox has no separate success result: on Cancel it hands back the default it was given,
    // and the typed text is dropped.
    EXPECT_EQ(InputBox("Name", "Name:", "default"), "default");
}

// The field's clipboard keys, through the desktop's clipboard: paste takes the first line only,
// undo takes back the last change (typed characters in a row are one), cut and copy fill the
// clipboard.
TEST_F(DialogFixture, InputQueryFieldCopiesCutsPastesAndUndoes)
{
    QClipboard* board = QGuiApplication::clipboard();
    board->setText("pasted\r\nnext line");
    std::vector<std::string> seen;
    std::vector<std::string> copied;
    WhenDialog("Add a Directory", [&](TForm* f) {
        auto* edit = Child<TEdit>(f, kDlgValueEdit);
        auto step = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
            Press(edit, key, mods);
            seen.push_back(edit->Text());
            copied.push_back(board->text().toStdString());
        };
        Press(edit, Qt::Key_End);
        step(Qt::Key_Insert, Qt::ShiftModifier); // paste
        Type(edit, "xy");
        step(Qt::Key_Z, Qt::ControlModifier); // undo the typing
        step(Qt::Key_Z, Qt::ControlModifier); // and the undo
        Press(edit, Qt::Key_Home, Qt::ShiftModifier);
        step(Qt::Key_C, Qt::ControlModifier);
        step(Qt::Key_X, Qt::ControlModifier);
        step(Qt::Key_Z, Qt::ControlModifier); // the cut text is back, selected
        Press(edit, Qt::Key_Right);
        Press(edit, Qt::Key_Left, Qt::ShiftModifier);
        step(Qt::Key_Delete, Qt::ShiftModifier);   // cut "y"
        step(Qt::Key_Insert, Qt::ControlModifier); // copy: nothing selected, the clipboard stays
        step(Qt::Key_V, Qt::ControlModifier);
        step(Qt::Key_V, Qt::ControlModifier);
        Press(edit, Qt::Key_Return);
    });
    std::string value = "C:\\w\\";
    ASSERT_TRUE(InputQuery("Add a Directory", "Add to: C:\\w", value, 16));
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\w\\pasted", "C:\\w\\pasted", "C:\\w\\pastedxy",
                                              "C:\\w\\pastedxy", "", "C:\\w\\pastedxy", "C:\\w\\pastedx",
                                              "C:\\w\\pastedx", "C:\\w\\pastedxy", "C:\\w\\pastedxyy"}));
    EXPECT_EQ(copied, (std::vector<std::string>{"pasted\r\nnext line", "pasted\r\nnext line",
                                                "pasted\r\nnext line", "C:\\w\\pastedxy", "C:\\w\\pastedxy",
                                                "C:\\w\\pastedxy", "y", "y", "y", "y"}));
    // The maximum length holds for what is pasted.
    EXPECT_EQ(value, "C:\\w\\pastedxyy");
}

// A click on a dialog's background leaves the keyboard with its field.
TEST_F(DialogFixture, ClickOnADialogsBackgroundKeepsTheFocusInItsField)
{
    WhenDialog("Add a Directory", [&](TForm* f) {
        auto* edit = Child<TEdit>(f, kDlgValueEdit);
        Press(edit, Qt::Key_End);
        QTest::mouseClick(W(f), Qt::LeftButton, {}, QPoint(f->ClientWidth() - 3, 3));
        QTest::mouseClick(W(Child<TLabel>(f, kDlgPrompt)), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_TRUE(edit->Focused());
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        Press(edit, Qt::Key_Return);
    });
    std::string value = "C:\\w\\";
    ASSERT_TRUE(InputQuery("Add a Directory", "Add to: C:\\w", value, 79));
    EXPECT_EQ(value, "C:\\w\\typed");
}

TEST_F(DialogFixture, SelectDirectoryCreatesATypedDirectoryWithItsParents)
{
    std::string question;
    WhenDialog("Select Directory", [&](TForm* f) {
        auto* dirs = Child<TDirectoryListBox>(f, kDlgDirList);
        EXPECT_EQ(dirs->Directory(), "c:\\Work");
        auto* edit = Child<TEdit>(f, kDlgDirEdit);
        EXPECT_EQ(edit->Text(), "c:\\Work");
        WhenDialog("Confirm", [&](TForm* box) {
            question = Child<TLabel>(box, kDlgMessage)->Caption();
            ClickControl(Child<TButton>(box, kDlgYesButton));
        });
        // The field has the focus with its text selected once the dialog has settled; a slow
        // run (the sanitizer build) can get here first.
        for (int i = 0; i < 200 && !W(edit)->hasFocus(); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(W(edit)->hasFocus());
        Type(edit, "New\\Deeper"); // replaces the selected text; counts from C:\Work
        Press(edit, Qt::Key_Return);
    });
    std::string dir = "c:\\work";
    ASSERT_TRUE(SelectDirectory(dir));
    EXPECT_EQ(question, "The specified directory does not exist. Create it?");
    EXPECT_EQ(dir, "c:\\Work\\New\\Deeper");
    // Created with the letters typed.
    EXPECT_TRUE(testutil::fileExists(tmp / "c/Work/New/Deeper"));
}

TEST_F(DialogFixture, SelectDirectoryDeclinedCreationAndCancel)
{
    bool stillOpen = false;
    WhenDialog("Select Directory", [&](TForm* f) {
        auto* edit = Child<TEdit>(f, kDlgDirEdit);
        // Escape in the yes/no question counts as No, so the directory is not created.
        WhenDialog("Confirm", [&](TForm* box) { Press(box->ActiveControl(), Qt::Key_Escape); });
        Type(edit, "d:\\missing");
        ClickControl(Child<TButton>(f, kDlgOKButton));
        // Refusing the creation leaves the chooser open; Escape then cancels it.
        stillOpen = ActiveDialog() == f;
        // The chooser is still waiting at this point; without this key SelectDirectory would never
        // return.
        Press(edit, Qt::Key_Escape);
    });
    std::string dir;
    EXPECT_FALSE(SelectDirectory(dir));
    EXPECT_TRUE(stillOpen);
    // Cancelling leaves the caller's string as it was, here empty, although a path had been typed
    // into the field.
    EXPECT_EQ(dir, "");
    EXPECT_FALSE(DirectoryExists("D:\\missing"));
}

TEST_F(DialogFixture, SelectDirectoryByListAndDrive)
{
    WhenDialog("Select Directory", [&](TForm* f) {
        auto* drives = Child<TDriveComboBox>(f, kDlgDriveCombo);
        auto* dirs = Child<TDirectoryListBox>(f, kDlgDirList);
        drives->SetFocus();
        Press(drives, Qt::Key_Down); // drive d:
        EXPECT_EQ(dirs->Directory(), "d:\\");
        // In the list, Enter opens the highlighted directory instead of choosing.
        dirs->SetFocus();
        Press(dirs, Qt::Key_Down);
        Press(dirs, Qt::Key_Return);
        EXPECT_EQ(dirs->Directory(), "d:\\out");
        EXPECT_EQ(Child<TEdit>(f, kDlgDirEdit)->Text(), "d:\\out");
        Press(dirs, Qt::Key_Return); // the open directory itself: chosen
    });
    std::string dir;
    ASSERT_TRUE(SelectDirectory(dir));
    EXPECT_EQ(dir, "d:\\out");
}

// Holds a save dialog that is set up but not yet shown. A test can still change its settings, and
// the dialog appears only when Execute is called.
struct SaveFixture : DialogFixture {
    // Has no owner, because the fixture holds it by value and destroys it itself.
    TSaveDialog dlg{nullptr};
    void SetUp() override
    {
        DialogFixture::SetUp();
        dlg.SetDefaultExt("bmp");
        dlg.SetFilter("Bitmap files|*.bmp");
        dlg.SetFileName("icon.bmp");
        // Written with a small d on purpose: the label and the returned name are expected to
        // repeat this spelling, while the directory list shows "D:\out".
        dlg.SetInitialDir("d:\\out");
    }
};

TEST_F(SaveFixture, TypedNameGetsDefaultExtensionInTheInitialDirectory)
{
    std::vector<std::string> listed;
    std::string field, filter, label;
    WhenDialog("Save As", [&](TForm* f) {
        label = Child<TLabel>(f, kDlgDirLabel)->Caption();
        listed = ItemsOf(Child<TFileListBox>(f, kDlgFileList)->Items());
        filter = Child<TComboBox>(f, kDlgFilterCombo)->Text();
        auto* edit = Child<TEdit>(f, kDlgFileNameEdit);
        field = edit->Text();
        Type(edit, "Picture");
        Press(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(dlg.Execute());
    // The name comes back in the letter case the dialog showed.
    EXPECT_EQ(label, "d:\\out");
    // "Picture" has no extension and no path, so it gets ".bmp" from the default extension and
    // "d:\out" from the initial directory.
    EXPECT_EQ(dlg.FileName(), "d:\\out\\Picture.bmp");
    EXPECT_EQ(field, "icon.bmp");
    EXPECT_EQ(filter, "Bitmap files");
    // The directory also holds notes.txt, which the *.bmp filter keeps out of the list.
    EXPECT_EQ(listed, std::vector<std::string>{"old.bmp"});
}

// The file name field cuts to the clipboard and pastes from it; a click on the dialog's
// background leaves the keyboard with the field.
TEST_F(SaveFixture, FileNameFieldCutsAndPastesAndKeepsTheFocus)
{
    std::string cut;
    WhenDialog("Save As", [&](TForm* f) {
        auto* edit = Child<TEdit>(f, kDlgFileNameEdit);
        Press(edit, Qt::Key_X, Qt::ControlModifier); // the name comes selected
        cut = QGuiApplication::clipboard()->text().toStdString();
        QTest::mouseClick(W(f), Qt::LeftButton, {}, QPoint(f->ClientWidth() - 3, f->ClientHeight() - 3));
        QTest::keyClicks(QApplication::focusWidget(), "new");
        Press(edit, Qt::Key_V, Qt::ControlModifier);
        Press(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(cut, "icon.bmp");
    EXPECT_EQ(dlg.FileName(), "d:\\out\\newicon.bmp");
}

// A directory too long for the space beside the OK button is shown shortened, its last names
// kept; a short one in full.
TEST_F(SaveFixture, LongDirectoryLabelIsShortenedToFit)
{
    tmp.mkdir("d/a-rather-long-name/another-long-directory/the-third-level-of-them/last");
    const std::string longDir =
        "d:\\a-rather-long-name\\another-long-directory\\the-third-level-of-them\\last";
    // Guards the test's own sample: a path that was made shorter might fit in full and the
    // shortening would go untested. It has 73 characters now.
    ASSERT_GE(longDir.size(), 70u);
    for (const std::string& dir : {std::string("d:\\out\\sub"), longDir}) {
        SCOPED_TRACE(dir);
        dlg.SetInitialDir(dir);
        std::string caption;
        int labelRight = 0, okLeft = 0;
        WhenDialog("Save As", [&](TForm* f) {
            auto* label = Child<TLabel>(f, kDlgDirLabel);
            caption = label->Caption();
            // Positions are read while the dialog exists; the label's right edge is compared later
            // with the left edge of the button.
            labelRight = label->Left() + label->Width();
            okLeft = Child<TButton>(f, kDlgOKButton)->Left();
            ClickControl(Child<TButton>(f, kDlgCancelButton));
        });
        EXPECT_FALSE(dlg.Execute());
        if (dir == longDir) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: the drive is kept and the first names give way to dots.
            EXPECT_EQ(caption.rfind("d:\\...\\", 0), 0u) << caption;
            EXPECT_EQ(caption.substr(caption.size() - 5), "\\last") << caption;
        } else {
            EXPECT_EQ(caption, dir);
        }
        // Holds for both directories; the two edges may touch but not overlap.
        EXPECT_LE(labelRight, okLeft) << caption;
    }
}

TEST_F(SaveFixture, CancelKeepsTheFileName)
{
    WhenDialog("Save As", [&](TForm* f) {
        Type(Child<TEdit>(f, kDlgFileNameEdit), "other");
        ClickControl(Child<TButton>(f, kDlgCancelButton));
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), "icon.bmp");

    // Runs the same dialog object a second time: a cancelled Execute leaves it fit for another,
    // with its old file name.
    WhenDialog("Save As", [&](TForm* f) { Press(f->ActiveControl(), Qt::Key_Escape); });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), "icon.bmp");
}

TEST_F(SaveFixture, ListDirectoriesAndTypedPaths)
{
    dlg.SetTitle("Convert");
    std::vector<std::string> afterPattern, errors;
    WhenDialog("Convert", [&](TForm* f) {
        auto* edit = Child<TEdit>(f, kDlgFileNameEdit);
        auto* files = Child<TFileListBox>(f, kDlgFileList);
        // A click on a file takes its name into the field.
        int h = files->ItemHeight();
        QTest::mouseClick(W(files), Qt::LeftButton, {}, QPoint(10, 2 + h / 2));
        EXPECT_EQ(edit->Text(), "old.bmp");
        // A pattern lists what it matches; a directory's name opens it.
        edit->SetFocus();
        Type(edit, "*.txt");
        Press(edit, Qt::Key_Return);
        afterPattern = ItemsOf(files->Items());
        Type(edit, "sub");
        Press(edit, Qt::Key_Return);
        EXPECT_EQ(Child<TDirectoryListBox>(f, kDlgDirList)->Directory(), "d:\\out\\sub");
        EXPECT_EQ(Child<TLabel>(f, kDlgDirLabel)->Caption(), "d:\\out\\sub");
        // A file in a directory that is not there is refused with an error box, which names the
        // directory with its drive letter in lower case whatever was typed.
        for (const char* typed : {"c:\\nowhere\\x", "C:\\nowhere\\x", "..\\old.bmp\\x"}) {
            WhenDialog("Error", [&](TForm* box) {
                errors.push_back(Child<TLabel>(box, kDlgMessage)->Caption());
                Press(box->ActiveControl(), Qt::Key_Return);
            });
            edit->SelectAll();
            Type(edit, typed);
            Press(edit, Qt::Key_Return);
            EXPECT_EQ(ActiveDialog(), f);
        }
        // A full path with its own extension is taken as typed.
        edit->SelectAll();
        Type(edit, "c:\\icons\\New.Icon.BMP");
        Press(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(afterPattern, std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Path not found: c:\\nowhere\\", "Path not found: c:\\nowhere\\",
                                        "Path not found: d:\\out\\old.bmp\\"}));
    EXPECT_EQ(dlg.FileName(), "c:\\icons\\New.Icon.BMP");
}

TEST_F(SaveFixture, OverwritePromptAndDoubleClickOnAFile)
{
    dlg.SetOptions(ofOverwritePrompt);
    int prompts = 0;
    WhenDialog("Save As", [&](TForm* f) {
        auto* files = Child<TFileListBox>(f, kDlgFileList);
        int h = files->ItemHeight();
        // The question comes up over the dialog; No keeps the dialog open, Yes takes the file.
        auto answer = [&](bool yes) {
            // Waits on a timer because the question opens inside the double click, which returns
            // only after the answer. The timer is on the heap since it must outlive this lambda.
            auto* timer = new QTimer;
            // The timer and the answer are captured by value, as they are gone from the stack when
            // it fires; the counter lives until the test ends.
            QObject::connect(timer, &QTimer::timeout, [timer, f, yes, &prompts] {
                TForm* box = ActiveDialog();
                // Until the question is up, the active dialog is the save dialog itself or none,
                // and the tick is ignored.
                if (box && box != f) {
                    // Stopped before the click, so that a further tick during the click cannot
                    // answer twice. Deletion is deferred because this code runs inside the timer's
                    // own signal.
                    timer->stop();
                    timer->deleteLater();
                    ++prompts;
                    ClickControl(Child<TButton>(box, yes ? kDlgYesButton : kDlgNoButton));
                }
            });
            timer->start(10);
        };
        answer(false);
        DoubleClick(files, QPoint(10, 2 + h / 2));
        EXPECT_EQ(ActiveDialog(), f);
        answer(true);
        DoubleClick(files, QPoint(10, 2 + h / 2));
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(dlg.FileName(), "d:\\out\\old.bmp");
}

TEST(ForceDirectoriesTest, CreatesMissingStepsAndReportsAFileInTheWay)
{
    App();
    testutil::TempDir tmp;
    // A plain file where a directory would be needed, for the failing case below.
    tmp.write("file", "x");
    testutil::ScopedEnv env("PIXMORPH_DRIVES", "c=" + tmp.path());
    // The table has to be read again after the variable is set, so that drive c stands for the
    // temporary directory.
    ReloadDriveTable();
    ForceDirectories("C:\\a\\b\\c");
    EXPECT_TRUE(DirectoryExists("C:\\a\\b\\c"));
    ForceDirectories("C:\\a\\b"); // all there: nothing to do
    EXPECT_THROW(ForceDirectories("C:\\file\\sub"), EInOutError);
    // A single step with a name of 80 letters is refused with the same exception as a file in the
    // way.
    EXPECT_THROW(ForceDirectories("C:\\" + std::string(80, 'x')), EInOutError);
}

} // namespace
