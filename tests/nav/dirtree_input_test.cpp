// The directory tree driven as a user drives it: clicks on rows, typed characters, new
// directories, the bound label and file list, and the tree read from a window definition.
#include "nav_support.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/filectrl.h"
#include "platform/ui/stdctrls_label.h"

namespace {

struct TreeInput : NavFixture {
    // c:\ with 7up, apps, data, wide, windows, work, xray and zeta, expanded.
    void SetUp() override
    {
        NavFixture::SetUp();
        for (const char* d : {"apps/new", "data", "wide", "windows", "work", "xray", "zeta", "7up"})
            tmp.mkdir(std::string("c/") + d);
        showTree();
        tree->Items(1)->Expand();
        tree->OnChange = [this](TObject*) { events.push_back("change " + tree->Directory()); };
        tree->OnClick = [this](TObject*) { events.push_back("click " + tree->Directory()); };
    }
    int node(const std::string& text) const { return tree->GetTextItem(text); }
    std::vector<std::string> events;
};

TEST_F(TreeInput, ClickingARowMakesItCurrentAndTellsTheBoundControls)
{
    auto* list = new TFileListBox(form);
    list->SetParent(form);
    list->SetBounds(200, 0, 120, 200);
    tmp.write("c/data/one.ico", "x");
    tree->SetFileList(list);

    clickNode(node("data"));
    EXPECT_EQ(tree->Directory(), "c:\\data");
    EXPECT_EQ(GetDir(0), "C:\\data");
    EXPECT_EQ(hostCwd(), tmp / "c/data");
    // OnChange first sees the old directory, then the new one; OnClick comes after.
    EXPECT_EQ(events, (std::vector<std::string>{"change c:\\", "change c:\\data", "click c:\\data"}));
    EXPECT_EQ(UpperCase(list->Directory()), "C:\\DATA");
    EXPECT_EQ(list->Items()->Count(), 1);

    // A press on the row already selected raises the click again without changing anything.
    events.clear();
    clickNode(node("data"));
    EXPECT_EQ(events, (std::vector<std::string>{"change c:\\data", "click c:\\data"}));

    // Arrow keys move the selection and the directory with it.
    events.clear();
    QTest::keyClick(W(tree), Qt::Key_Up);
    EXPECT_EQ(tree->Directory(), "c:\\apps");
    QTest::keyClick(W(tree), Qt::Key_Home);
    EXPECT_EQ(tree->Directory(), "c:\\");

    // A press on a row dragged out of the tree and released there still makes the row current.
    for (const QPoint outside : {QPoint(-30, 5), QPoint(tree->Width() + 40, tree->Height() + 40)}) {
        events.clear();
        const int row = node(outside.x() < 0 ? "xray" : "zeta");
        int r = 0;
        while (tree->ItemAtRow(r) != row)
            ++r;
        const TRect rect = tree->RowRect(r);
        QTest::mousePress(W(tree), Qt::LeftButton, {}, QPoint(rect.Left + 60, (rect.Top + rect.Bottom) / 2));
        QTest::mouseMove(W(tree), outside);
        QTest::mouseRelease(W(tree), Qt::LeftButton, {}, outside);
        EXPECT_EQ(tree->Directory(), tree->Items(row)->FullPath());
        EXPECT_EQ(tree->SelectedItem(), row);
        EXPECT_EQ(events.back(), "click " + tree->Items(row)->FullPath());
    }

    // A removed list is forgotten.
    delete list;
    clickNode(node("work"));
    EXPECT_EQ(tree->FileList(), nullptr);
    EXPECT_EQ(tree->Directory(), "c:\\work");
}

// A deep row in a narrow tree: a horizontal scroll bar appears and the selected name is scrolled
// into view, whole.
TEST_F(TreeInput, DeepRowsScrollSidewaysToShowTheSelectedName)
{
    const std::string name = "a_rather_long_directory_name";
    std::string host = "c/work", dos = "c:\\work"; // read at the top level, not below
    for (int level = 1; level <= 8; ++level) {
        host += "/d" + std::to_string(level);
        dos += "\\d" + std::to_string(level);
    }
    tmp.mkdir(host + "/" + name);
    tree->SetBounds(0, 0, 180, 200);
    EXPECT_TRUE(tree->HorzScrollBarRect().IsEmpty()) << "the rows fit";
    tree->SetDirectory(dos + "\\" + name);
    ASSERT_EQ(tree->Directory(), dos + "\\" + name);

    // The selection's highlight shows in full: as wide as the name's text and its margins.
    auto highlight = [&] {
        const QImage shot = Grab(tree);
        int left = shot.width(), right = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (PixelAt(shot, x, y) == ColorToRGB(clHighlight)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right < 0 ? 0 : right - left + 1;
    };
    TCanvas measure;
    measure.SetFont(*tree->Font());
    const TRect bar = tree->HorzScrollBarRect();
    ASSERT_FALSE(bar.IsEmpty());
    EXPECT_GT(tree->LeftPos(), 0);
    EXPECT_EQ(highlight(), measure.TextWidth(name) + 4);

    // The bar's arrows scroll by hand; going back to the drive scrolls back to the left edge.
    const int pos = tree->LeftPos();
    QTest::mouseClick(W(tree), Qt::LeftButton, {}, QPoint(bar.Left + 4, (bar.Top + bar.Bottom) / 2));
    EXPECT_LT(tree->LeftPos(), pos);
    EXPECT_EQ(tree->Directory(), dos + "\\" + name) << "the bar is no row";
    QTest::keyClick(W(tree), Qt::Key_Home);
    EXPECT_EQ(tree->Directory(), "c:\\");
    EXPECT_EQ(tree->LeftPos(), 0);
    EXPECT_EQ(highlight(), measure.TextWidth("c:") + 4);
}

TEST_F(TreeInput, TypedCharactersSearchByFirstLetter)
{
    tree->SetDirectory("c:\\data");
    type('w');
    EXPECT_EQ(tree->Directory(), "c:\\wide") << "the next item below that begins with w";
    type('W');
    EXPECT_EQ(tree->Directory(), "c:\\windows");
    type('w');
    EXPECT_EQ(tree->Directory(), "c:\\work");

    // None below: the first from the top.
    tree->SetDirectory("c:\\xray");
    ASSERT_NE(tree->SelectedItem(), tree->ItemCount());
    type('w');
    EXPECT_EQ(tree->Directory(), "c:\\wide");

    // Digits are not searched.
    type('7');
    EXPECT_EQ(tree->Directory(), "c:\\wide");

    // On the last item any character first goes to the drive node, making the root current.
    const int last = tree->ItemCount();
    tree->SetSelectedItem(last);
    ASSERT_EQ(tree->Directory(), "c:\\zeta");
    type('q');
    EXPECT_EQ(tree->SelectedItem(), 1);
    EXPECT_EQ(tree->Directory(), "c:\\");
    EXPECT_EQ(GetDir(0), "C:\\");

    // The outline's own characters still work after the search.
    tree->SetDirectory("c:\\apps");
    type('+');
    EXPECT_TRUE(tree->Items(node("apps"))->Expanded());
    EXPECT_EQ(tree->Directory(), "c:\\apps");
}

TEST_F(TreeInput, AddDirectoryByNameAndByPath)
{
    tree->Items(node("apps"))->Expand();
    ASSERT_NE(node("new"), 0);
    tree->SetDirectory("c:\\work");
    ASSERT_EQ(tree->Items(tree->SelectedItem())->Data(), nullptr) << "work not read yet";
    events.clear();
    EXPECT_TRUE(tree->AddDirectory("new"));
    EXPECT_TRUE(DirectoryExists("c:\\work\\new"));
    // The new node below work, not the older apps\new that comes first in the tree.
    EXPECT_EQ(selectedPath(), "c:\\work\\new");
    EXPECT_EQ(tree->Directory(), "c:\\work\\new");
    EXPECT_EQ(GetDir(0), "C:\\work\\new");
    EXPECT_EQ(events.back(), "click c:\\work\\new");

    // A path is created as it stands, and the drive node is selected.
    tree->SetDirectory("c:\\work");
    EXPECT_TRUE(tree->AddDirectory("c:\\work\\new2"));
    EXPECT_TRUE(DirectoryExists("c:\\work\\new2"));
    EXPECT_EQ(tree->SelectedItem(), 1);
    EXPECT_EQ(tree->Directory(), "c:\\");

    // An existing name or an impossible one: false and nothing changes.
    tree->SetDirectory("c:\\work");
    const int items = tree->ItemCount();
    events.clear();
    EXPECT_FALSE(tree->AddDirectory("new"));
    EXPECT_FALSE(tree->AddDirectory("q:\\nodrive\\x"));
    EXPECT_FALSE(tree->AddDirectory(std::string(90, 'x')));
    EXPECT_EQ(tree->Directory(), "c:\\work");
    EXPECT_EQ(tree->ItemCount(), items);
    EXPECT_TRUE(events.empty());
}

TEST_F(TreeInput, LabelShowsTheDirectoryShortenedToItsWidth)
{
    tmp.mkdir("c/work/a rather long name/and deeper still");
    auto* label = new TLabel(form);
    label->SetParent(form);
    label->SetAutoSize(false);
    label->SetBounds(0, 400, 160, 16);
    tree->SetDirLabel(label);
    EXPECT_EQ(label->Caption(), "c:\\");

    // Moving the selection runs the click handling, which ends by setting the label.
    tree->SetDirectory("c:\\work\\a rather long name\\and deeper still");
    TCanvas& canvas = *label->Canvas();
    canvas.SetFont(*label->Font());
    const std::string caption = label->Caption();
    EXPECT_LE(canvas.TextWidth(caption), 160);
    EXPECT_NE(caption.find("...\\"), std::string::npos) << caption;
    EXPECT_EQ(caption.substr(caption.size() - 16), "and deeper still");

    clickNode(node("work"));
    EXPECT_EQ(label->Caption(), "c:\\work");

    // Removing the label clears the reference.
    delete label;
    EXPECT_EQ(tree->DirLabel(), nullptr);
    clickNode(1);
    EXPECT_EQ(tree->Directory(), "c:\\");
}

using TreeDefinition = NavFixture;

TEST_F(TreeDefinition, ReadFromAWindowDefinition)
{
    tmp.mkdir("c/icons");
    ChDir("c:\\icons");
    std::vector<std::string> clicks;
    form->Handlers.AddFunction<void(TObject*)>("SrcDirClick", [&](TObject* sender) {
        clicks.push_back(dynamic_cast<TDirTree*>(sender)->Directory());
    });
    ReadComponentText(*form,
                      "object F: TForm\n"
                      "  object SrcDir: TDirTree\n"
                      "    Left = 1\n"
                      "    Top = 1\n"
                      "    Width = 127\n"
                      "    Height = 223\n"
                      "    Align = alClient\n"
                      "    Options = []\n"
                      "    Font.Color = clBlue\n"
                      "    Font.Height = -12\n"
                      "    Font.Name = 'Arial'\n"
                      "    Font.Style = [fsBold]\n"
                      "    TextCase = tcLowerCase\n"
                      "    OnClick = SrcDirClick\n"
                      "  end\n"
                      "end\n",
                      "test.frm");
    tree = dynamic_cast<TDirTree*>(form->FindComponent("SrcDir"));
    ASSERT_NE(tree, nullptr);
    // After loading the drive is still unknown: a placeholder, no disk read.
    EXPECT_EQ(tree->Drive(), 0);
    EXPECT_EQ(tree->Directory(), "");
    EXPECT_EQ(tree->ItemCount(), 1);

    ShowAndWait(form);
    EXPECT_EQ(tree->Directory(), "c:\\icons");
    EXPECT_EQ(selectedPath(), "c:\\icons");
    clickNode(1);
    EXPECT_EQ(clicks.back(), "c:\\");
}

} // namespace
