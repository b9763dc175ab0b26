// The edit field, the list boxes and the file-system lists, driven with the keyboard and the
// mouse under the offscreen platform.
#include <QMouseEvent>
#include <vector>
#include "dialogs_support.h"
#include "platform/ui/edits.h"
#include "platform/ui/filectrl.h"
#include "platform/ui/stdctrls_buttons.h"

namespace {

// Sends keyboard and mouse events to real controls on a form and checks their state and the
// callbacks they fire. The form is built over the temporary c: and d: tree, so the directory, file
// and drive lists read known contents. A test adds its controls, hooks handlers that record into
// local variables, shows the form and then sends input through the helpers of dialogs_support.h.
// Setup order matters: the drive tree comes up before the form, and the form is deleted while the
// drives are still mapped.
struct FormFixture : DriveTreeFixture {
    TForm* form = nullptr;
    void SetUp() override
    {
        DriveTreeFixture::SetUp();
        form = new TForm(&App());
        form->SetBounds(40, 40, 420, 320);
    }
    void TearDown() override
    {
        delete form;
        DriveTreeFixture::TearDown();
    }
    // T needs a constructor that accepts the form pointer. The same form becomes the parent, so
    // left and top count from the form's client area.
    template <class T> T* Add(int left, int top, int width, int height)
    {
        auto* c = new T(form);
        c->SetParent(form);
        c->SetBounds(left, top, width, height);
        return c;
    }
    void Show() { ShowAndWait(form); }
};

// Copies the strings out so that one comparison covers count, order and letter case, and a failure
// prints both lists whole.
std::vector<std::string> ItemsOf(const TStrings* s)
{
    std::vector<std::string> out;
    for (int i = 0; i < s->Count(); ++i)
        out.push_back(s->Get(i));
    return out;
}

// ---------------------------------------------------------------------------------------------

struct EditCase {
    const char* name;
    const char* initial;
    // 0 sets no limit: the cases that pass 0 reach eleven characters uncut.
    int maxLength;
    // Runs with the field focused and its whole text selected, so a case that wants to keep the
    // text must first move the caret.
    std::function<void(TEdit*)> keys;
    const char* expected;
};

TEST_F(FormFixture, EditKeyboardEditing)
{
    const EditCase cases[] = {
        // Tabbing in selects the text, so typing replaces it.
        {"typing replaces the selection", "old", 0, [](TEdit* e) { Type(e, "new"); }, "new"},
        {"End then type appends", "abc", 0,
         [](TEdit* e) {
             // End drops the selection that tabbing in made; without it "de" would replace "abc".
             Press(e, Qt::Key_End);
             Type(e, "de");
         },
         "abcde"},
        {"backspace and delete", "abcdef", 0,
         [](TEdit* e) {
             Press(e, Qt::Key_Home);
             Press(e, Qt::Key_Right);
             Press(e, Qt::Key_Delete); // a|cdef
             Press(e, Qt::Key_End);
             Press(e, Qt::Key_Backspace); // acde
         },
         "acde"},
        {"shift selects, typing replaces", "hello world", 0,
         [](TEdit* e) {
             Press(e, Qt::Key_End);
             // Five steps left from the end of "hello world" select "world". The first typed
             // letter replaces it and the rest are inserted after that letter.
             for (int i = 0; i < 5; ++i)
                 Press(e, Qt::Key_Left, Qt::ShiftModifier);
             Type(e, "there");
         },
         "hello there"},
        {"ctrl+left jumps a word", "one two", 0,
         [](TEdit* e) {
             Press(e, Qt::Key_End);
             // From the end of "one two" the caret lands before "two", at position 4, so X goes
             // between the space and the t.
             Press(e, Qt::Key_Left, Qt::ControlModifier);
             Type(e, "X");
         },
         "one Xtwo"},
        {"max length cuts typing", "", 5, [](TEdit* e) { Type(e, "abcdefgh"); }, "abcde"},
        {"max length counts what stays", "abcd", 5,
         [](TEdit* e) {
             Press(e, Qt::Key_End);
             Press(e, Qt::Key_Left, Qt::ShiftModifier);
             Type(e, "XYZ"); // the selected "d" goes, room for two
         },
         "abcXY"},
        {"control characters are not text", "a", 0,
         [](TEdit* e) {
             Press(e, Qt::Key_End);
             Press(e, Qt::Key_Return);
             Press(e, Qt::Key_Escape);
             Press(e, Qt::Key_Tab, Qt::ControlModifier);
         },
         "a"},
    };
    // Created before any edit field, so Tab from this button reaches the field that the loop has
    // just added.
    TButton* before = Add<TButton>(10, 10, 75, 25);
    Show();
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = Add<TEdit>(10, 50, 200, 22);
        edit->SetMaxLength(c.maxLength);
        edit->SetText(c.initial);
        int changes = 0;
        // Hooked after SetText, so only changes made by the keys are counted.
        edit->OnChange = [&](TObject*) { ++changes; };
        before->SetFocus();
        Press(before, Qt::Key_Tab);
        ASSERT_TRUE(edit->Focused());
        c.keys(edit);
        EXPECT_EQ(edit->Text(), c.expected);
        // OnChange must have fired if and only if the case alters the text. The number of calls is
        // not checked, since typing several letters may fire it several times.
        EXPECT_EQ(changes > 0, std::string(c.expected) != c.initial);
        // Removes the field before the next case adds its own at the same place, which keeps a
        // single edit in the tab order.
        delete edit;
    }
}

TEST_F(FormFixture, EditMouseCaretAndDoubleClick)
{
    auto* edit = Add<TEdit>(10, 10, 200, 22);
    edit->SetText("abcdef");
    Show();
    // A click past the middle of "c" puts the caret after it.
    TCanvas* c = edit->Canvas();
    // Measure with the field's own font, or the computed x would not match the drawn text.
    c->SetFont(*edit->Font());
    // One pixel short of the end of "abc", so the point still lies on "c" and not on "d".
    int x = 4 + c->TextWidth("abc") - 1;
    QTest::mouseClick(W(edit), Qt::LeftButton, {}, QPoint(x, 11));
    EXPECT_EQ(edit->CaretPos(), 3);
    EXPECT_EQ(edit->SelLength(), 0);
    Type(edit, "-");
    EXPECT_EQ(edit->Text(), "abc-def");
    // The field now holds "abc-def", and the double click selects all of it: the hyphen does not
    // end the selection.
    DoubleClick(edit, QPoint(x, 11));
    EXPECT_EQ(edit->SelText(), "abc-def");
}

TEST_F(FormFixture, ListBoxKeysClicksScrollingAndDoubleClick)
{
    auto* list = Add<TListBox>(10, 10, 150, 100);
    for (int i = 0; i < 30; ++i)
        list->Items()->Add((i % 2 ? "odd " : "even ") + std::to_string(i));
    std::vector<int> clicks;
    int doubles = 0;
    list->OnClick = [&](TObject*) { clicks.push_back(list->ItemIndex()); };
    list->OnDblClick = [&](TObject*) { ++doubles; };
    Show();
    ASSERT_TRUE(list->ScrollBarShown());
    int h = list->ItemHeight();

    // Half a row into the second row, which is item 1 while the list is at its top.
    QTest::mouseClick(W(list), Qt::LeftButton, {}, QPoint(20, 2 + h + h / 2));
    EXPECT_EQ(list->ItemIndex(), 1);
    Press(list, Qt::Key_Down);
    Press(list, Qt::Key_End);
    EXPECT_EQ(list->ItemIndex(), 29);
    // The list scrolls just far enough to put item 29 on the bottom row.
    EXPECT_EQ(list->TopIndex(), 30 - list->VisibleRows());
    Press(list, Qt::Key_Home);
    Press(list, Qt::Key_O); // the next item beginning with "o"
    EXPECT_EQ(list->ItemIndex(), 1);
    // Keys fire OnClick as the mouse does: click 1, Down 2, End 29, Home 0, and the letter O finds
    // "odd 1".
    EXPECT_EQ(clicks, (std::vector<int>{1, 2, 29, 0, 1}));

    // The scroll bar's arrows and the wheel scroll without choosing anything.
    clicks.clear();
    QTest::mouseClick(W(list), Qt::LeftButton, {}, QPoint(150 - 2 - 8, 100 - 2 - 8));
    EXPECT_EQ(list->TopIndex(), 1);
    // An angle delta of -120 is one wheel notch downwards. It moves the list three rows, from top
    // item 1 to 4.
    QWheelEvent wheel(QPointF(40, 40), W(list)->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W(list), &wheel);
    EXPECT_EQ(list->TopIndex(), 4);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(list->ItemIndex(), 1);

    // The first visible row is item 4 after the scrolling, so the row under the mouse is counted
    // from TopIndex and not from item 0.
    DoubleClick(list, QPoint(20, 2 + h / 2));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(list->ItemIndex(), 4);

    // Removing the selected item leaves no selection behind it.
    list->Items()->Clear();
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_FALSE(list->ScrollBarShown());
}

TEST_F(FormFixture, ComboBoxChoosesByKeysAndDropDown)
{
    auto* combo = Add<TComboBox>(10, 10, 120, 24);
    for (const char* s : {"alpha", "beta", "gamma"})
        combo->Items()->Add(s);
    // Chosen before OnChange is hooked, so "alpha" does not open the recorded changes.
    combo->SetItemIndex(0);
    auto* cancel = Add<TButton>(200, 10, 75, 25);
    // A cancel button answers Escape for the form, so its counter shows whether the combo box let
    // the key through.
    cancel->SetCancel(true);
    int cancels = 0;
    cancel->OnClick = [&](TObject*) { ++cancels; };
    std::vector<std::string> changes;
    combo->OnChange = [&](TObject*) { changes.push_back(combo->Text()); };
    Show();
    combo->SetFocus();

    Press(combo, Qt::Key_Down);
    Press(combo, Qt::Key_Down);
    Press(combo, Qt::Key_Down); // stays on the last
    EXPECT_EQ(combo->Text(), "gamma");

    // The mouse drops the list; a click on a row chooses it and closes the list.
    ClickControl(combo);
    ASSERT_TRUE(combo->DroppedDown());
    TListBox* list = combo->DropList();
    int h = list->ItemHeight();
    // The point is in the drop list's own coordinates; its second row is "beta".
    QTest::mouseClick(W(list), Qt::LeftButton, {}, QPoint(10, 2 + h + h / 2));
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), "beta");

    // Escape closes the dropped list unchanged and does not reach the cancel button.
    Press(combo, Qt::Key_F4);
    ASSERT_TRUE(combo->DroppedDown());
    // Moves only the highlight to "alpha". Nothing is chosen yet, so Escape has nothing to report
    // through OnChange.
    Press(combo, Qt::Key_Up);
    Press(combo, Qt::Key_Escape);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), "beta");
    EXPECT_EQ(cancels, 0);
    // Enter takes the highlighted row.
    Press(combo, Qt::Key_Down, Qt::AltModifier);
    Press(combo, Qt::Key_Up);
    Press(combo, Qt::Key_Return);
    EXPECT_EQ(combo->Text(), "alpha");
    // Two changes come from the arrow keys, one from the mouse and one from Enter. The third Down
    // and the escaped move add none.
    EXPECT_EQ(changes, (std::vector<std::string>{"beta", "gamma", "beta", "alpha"}));
}

TEST_F(FormFixture, DirectoryListShowsPathAndChildrenAndOpensRows)
{
    auto* files = Add<TFileListBox>(200, 10, 150, 120);
    auto* dirs = Add<TDirectoryListBox>(10, 10, 180, 150);
    // Links the lists, so that opening a directory here also moves the file list to it.
    dirs->SetFileList(files);
    int changes = 0;
    dirs->OnChange = [&](TObject*) { ++changes; };
    Show();
    EXPECT_EQ(dirs->Directory(), "c:\\");
    // Children sorted without regard to case; the root first.
    EXPECT_EQ(ItemsOf(dirs->Items()), (std::vector<std::string>{"c:\\", "icons", "Work", "zeta"}));
    EXPECT_EQ(dirs->ItemIndex(), 0);

    int h = dirs->ItemHeight();
    DoubleClick(dirs, QPoint(40, 2 + h + h / 2));
    EXPECT_EQ(dirs->Directory(), "c:\\icons");
    EXPECT_EQ(changes, 1);
    // The rows are the path from the root down to the open directory, then its children. icons has
    // no subdirectories, so only the path remains.
    EXPECT_EQ(ItemsOf(dirs->Items()), (std::vector<std::string>{"c:\\", "icons"}));
    EXPECT_EQ(dirs->ItemIndex(), 1);
    EXPECT_EQ(files->Directory(), "c:\\icons");
    EXPECT_EQ(ItemsOf(files->Items()), (std::vector<std::string>{"a.bmp", "B.BMP", "c.ico"}));

    // Directory in other letters finds the host's spelling; a missing one is refused.
    dirs->SetDirectory("c:\\WORK");
    EXPECT_EQ(dirs->Directory(), "c:\\Work");
    try {
        // Caught by hand because the error code is checked too, which EXPECT_THROW cannot do.
        dirs->SetDirectory("C:\\nowhere");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, dePathNotFound);
    }
    // The refused call must leave the earlier directory in place.
    EXPECT_EQ(dirs->Directory(), "c:\\Work");

    // Keys move among the rows; opening the root row goes back up.
    dirs->SetFocus();
    Press(dirs, Qt::Key_Home);
    dirs->OpenCurrent();
    EXPECT_EQ(dirs->Directory(), "c:\\");

    // A drive switch goes to that drive's current directory.
    ChDir("D:\\out\\sub");
    // Makes c: current again while d: keeps out\sub as its own directory, which SetDrive then has
    // to find.
    ChDir("C:\\");
    dirs->SetDrive('d');
    EXPECT_EQ(dirs->Directory(), "d:\\out\\sub");
    EXPECT_EQ(ItemsOf(dirs->Items()), (std::vector<std::string>{"d:\\", "out", "sub"}));
    // A row shows only a name; its full path is put together from the rows above it.
    EXPECT_EQ(dirs->GetItemPath(1), "d:\\out");
    EXPECT_THROW(dirs->SetDrive('q'), EInOutError);
}

TEST_F(FormFixture, FileListMasksAndFileName)
{
    auto* files = Add<TFileListBox>(10, 10, 150, 120);
    files->SetMask("*.bmp");
    files->SetDirectory("c:\\icons");
    // The mask ignores letter case; hidden files stay out.
    EXPECT_EQ(ItemsOf(files->Items()), (std::vector<std::string>{"a.bmp", "B.BMP"}));
    // Patterns are separated by semicolons. icons holds no .txt file, so only the .ico pattern
    // finds something.
    files->SetMask("*.ico;*.txt");
    EXPECT_EQ(ItemsOf(files->Items()), (std::vector<std::string>{"c.ico"}));
    files->SetMask("");
    EXPECT_EQ(files->Items()->Count(), 3);
    EXPECT_EQ(files->FileName(), "");

    int changes = 0;
    files->OnChange = [&](TObject*) { ++changes; };
    Show();
    int h = files->ItemHeight();
    QTest::mouseClick(W(files), Qt::LeftButton, {}, QPoint(20, 2 + h + h / 2));
    EXPECT_EQ(files->FileName(), "c:\\icons\\B.BMP");
    EXPECT_EQ(changes, 1);

    // Moves the list to the file's directory on the other drive and selects the file under its
    // stored spelling, old.bmp.
    files->SetFileName("d:\\out\\OLD.BMP");
    EXPECT_EQ(files->Directory(), "d:\\out");
    EXPECT_EQ(files->FileName(), "d:\\out\\old.bmp");
    // A missing directory empties the file list without an exception, whereas the directory list
    // throws EInOutError.
    files->SetDirectory("d:\\gone");
    EXPECT_EQ(files->Items()->Count(), 0);
}

TEST_F(FormFixture, DriveComboListsTheTableAndDrivesTheDirectoryList)
{
    auto* dirs = Add<TDirectoryListBox>(10, 40, 180, 150);
    auto* drives = Add<TDriveComboBox>(10, 10, 180, 24);
    drives->SetDirList(dirs);
    EXPECT_EQ(ItemsOf(drives->Items()), (std::vector<std::string>{"c: [c]", "d: [d]"}));
    // Drive() gives the letter in upper case, while the rows and the paths show it in lower case.
    EXPECT_EQ(drives->Drive(), 'C');
    Show();
    drives->SetFocus();
    Press(drives, Qt::Key_Down);
    EXPECT_EQ(drives->Drive(), 'D');
    EXPECT_EQ(dirs->Directory(), "d:\\");
    delete dirs; // the combo box forgets it
    // Changing the drive must still work with no directory list attached; a pointer kept to the
    // deleted one would be used here.
    Press(drives, Qt::Key_Up);
    EXPECT_EQ(drives->Drive(), 'C');
    EXPECT_EQ(drives->DirList(), nullptr);
}

} // namespace
