// The outline control under the offscreen platform, driven by real keys and mouse events.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components_support.h"
#include "platform/components/outline.h"
#include "platform/components/registration.h"
#include "platform/ui/formreader.h"

namespace {

// Records the hook calls and clicks, and reads children lazily as a directory tree does.
class ProbeOutline : public TMyCustomOutline {
public:
    explicit ProbeOutline(TComponent* owner) : TMyCustomOutline(owner) {}
    std::vector<std::string> log;
    std::vector<std::string> lazyChildren; // added below a node without children on expansion
    bool expandedWhenHooked = false;
    int clicks = 0;

protected:
    void Expand(int index) override
    {
        TOutlineNode* n = Items(index);
        expandedWhenHooked = expandedWhenHooked || n->Expanded();
        log.push_back("expand " + n->Text());
        if (!n->HasItems())
            for (const std::string& s : lazyChildren)
                AddChild(index, s);
        TMyCustomOutline::Expand(index);
    }
    void Click() override
    {
        ++clicks;
        TMyCustomOutline::Click();
    }
};

struct OutlineTest : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        outline = new ProbeOutline(form);
        outline->SetParent(form);
        outline->SetBounds(0, 0, 200, 200);
        outline->OnExpand = [this](TObject*, int index) {
            events.push_back("OnExpand " + std::to_string(index));
        };
        outline->OnCollapse = [this](TObject*, int index) {
            events.push_back("OnCollapse " + std::to_string(index));
        };
    }
    // c:  (1)
    //   a (2)
    //     a1 (3)
    //   b (4)
    //   d (5)
    void BuildSample()
    {
        int c = outline->AddChild(0, "c:");
        int a = outline->AddChild(c, "a");
        outline->AddChild(a, "a1");
        outline->Add(a, "d");
        outline->Insert(outline->GetTextItem("d"), "b");
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (int i = 1; i <= outline->ItemCount(); ++i)
            t.push_back(outline->Items(i)->Text());
        return t;
    }
    ProbeOutline* outline = nullptr;
    std::vector<std::string> events;
};

TEST_F(OutlineTest, IndexesAreDepthFirstOverAllNodes)
{
    BuildSample();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"c:", "a", "a1", "b", "d"}));
    EXPECT_EQ(outline->ItemCount(), 5);

    TOutlineNode* c = outline->Items(1);
    EXPECT_EQ(c->GetFirstChild(), 2);
    EXPECT_EQ(c->GetLastChild(), 5);
    EXPECT_EQ(c->GetNextChild(2), 4);
    EXPECT_EQ(c->GetNextChild(4), 5);
    EXPECT_EQ(c->GetNextChild(5), -1);
    EXPECT_EQ(c->GetNextChild(3), -1); // a grandchild is no child
    EXPECT_EQ(outline->Items(3)->GetFirstChild(), -1);
    EXPECT_EQ(outline->Items(3)->Parent()->Index(), 2);
    EXPECT_EQ(outline->Items(3)->Level(), 3);
    EXPECT_TRUE(outline->Items(2)->HasItems());
    EXPECT_FALSE(outline->Items(4)->HasItems());

    outline->SetItemSeparator("\\");
    EXPECT_EQ(outline->Items(3)->FullPath(), "c:\\a\\a1");
    EXPECT_EQ(outline->Items(1)->FullPath(), "c:");
    EXPECT_EQ(outline->Items(0)->FullPath(), "");

    // A child added deep in the tree shifts every later index by one.
    EXPECT_EQ(outline->AddChild(3, "deep"), 4);
    EXPECT_EQ(outline->GetTextItem("b"), 5);
    EXPECT_EQ(outline->Items(1)->GetNextChild(2), 5);
    EXPECT_EQ(outline->Items(4)->FullPath(), "c:\\a\\a1\\deep");
    EXPECT_EQ(outline->GetTextItem("nothing"), 0);
    EXPECT_EQ(outline->GetTextItem("C:"), 0); // exact comparison

    // Add and Insert at the hidden root make first-level nodes.
    EXPECT_EQ(outline->Add(1, "e:"), 7);
    EXPECT_EQ(outline->Items(7)->Level(), 1);

    outline->Delete(2); // a with its subtree
    EXPECT_EQ(Texts(), (std::vector<std::string>{"c:", "b", "d", "e:"}));
    EXPECT_EQ(outline->Items(1)->GetFirstChild(), 2);

    outline->Clear();
    EXPECT_EQ(outline->ItemCount(), 0);
    EXPECT_EQ(outline->AddChild(0, "x:"), 1);
}

TEST_F(OutlineTest, LinesFollowTheNodes)
{
    outline->Lines()->SetText("c:\n\twin\n\t\tsys\n\tdos\nd:");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"c:", "win", "sys", "dos", "d:"}));
    EXPECT_EQ(outline->Items(3)->Level(), 3);
    EXPECT_EQ(outline->Items(4)->Parent()->Index(), 1);
    EXPECT_EQ(outline->Lines()->Get(2), "\t\tsys");
    EXPECT_EQ(outline->Lines()->Count(), 5);
}

TEST_F(OutlineTest, SelectionRulesAndErrors)
{
    ShowAndWait(form);
    EXPECT_EQ(outline->SelectedItem(), 0); // no nodes
    outline->SetSelectedItem(0);           // nothing to select, no error
    BuildSample();
    EXPECT_EQ(outline->SelectedItem(), 1); // the first row is current

    try {
        outline->SetSelectedItem(-1);
        ADD_FAILURE() << "no error";
    } catch (const EOutlineError& e) {
        EXPECT_EQ(e.Message(), "Invalid selection");
    }
    for (int bad : {-1, 6, 1000}) {
        try {
            outline->Items(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EOutlineError& e) {
            EXPECT_EQ(e.Message(), "Outline index not found");
        }
    }
    EXPECT_THROW(outline->SetSelectedItem(6), EOutlineError);
    EXPECT_THROW(outline->Items(-1)->SetExpanded(true), EOutlineError);

    // The first row only reads as current until a node is selected: selecting it is a move.
    // Then selecting the node on the current row runs no click; another row does.
    outline->SetSelectedItem(1);
    EXPECT_EQ(outline->clicks, 1);
    outline->SetSelectedItem(1);
    outline->SetSelectedItem(0);
    EXPECT_EQ(outline->clicks, 1);
    EXPECT_EQ(outline->SelectedItem(), 1);
    outline->clicks = 0;

    // A node inside collapsed parents is made visible through the expand hook first.
    int clicked = 0;
    outline->OnClick = [&](TObject*) { ++clicked; };
    outline->SetSelectedItem(3);
    EXPECT_EQ(outline->log, (std::vector<std::string>{"expand c:", "expand a"}));
    EXPECT_TRUE(outline->Items(3)->IsVisible());
    EXPECT_EQ(outline->SelectedItem(), 3);
    EXPECT_EQ(outline->Row(), 2);
    EXPECT_EQ(outline->clicks, 1);
    EXPECT_EQ(clicked, 1);
    outline->SetSelectedItem(3);
    EXPECT_EQ(outline->clicks, 1);

    // Clearing leaves no selection, though the first node added reads as current: selecting
    // it is a move all the same, or an owner rebuilding its nodes would never hear of it.
    outline->Clear();
    outline->AddChild(0, "c:");
    EXPECT_EQ(outline->SelectedItem(), 1);
    outline->SetSelectedItem(1);
    EXPECT_EQ(outline->clicks, 2);
    outline->SetSelectedItem(1);
    EXPECT_EQ(outline->clicks, 2);
    outline->AddChild(1, "x");
    outline->SetSelectedItem(2);
    EXPECT_EQ(outline->clicks, 3);

    // Collapsing the parent of the selection moves it up to that parent, a new row.
    outline->Items(1)->SetExpanded(false);
    EXPECT_EQ(outline->SelectedItem(), 1);
    EXPECT_EQ(outline->clicks, 4);
}

TEST_F(OutlineTest, ExpandHookRunsBeforeTheNodeIsExpandedAndOnlyOnce)
{
    BuildSample();
    outline->lazyChildren = {"n1", "n2"};
    TOutlineNode* b = outline->Items(4);
    b->SetExpanded(true);
    EXPECT_FALSE(outline->expandedWhenHooked);
    EXPECT_TRUE(b->Expanded());
    EXPECT_EQ(outline->log, (std::vector<std::string>{"expand b"}));
    EXPECT_EQ(events, (std::vector<std::string>{"OnExpand 4"}));
    EXPECT_EQ(outline->Items(5)->Text(), "n1"); // read in by the hook
    EXPECT_EQ(outline->GetTextItem("d"), 7);

    b->SetExpanded(true); // already expanded: nothing
    EXPECT_EQ(outline->log.size(), 1u);
    EXPECT_EQ(events.size(), 1u);

    b->SetExpanded(false);
    b->SetExpanded(false);
    EXPECT_EQ(events, (std::vector<std::string>{"OnExpand 4", "OnCollapse 4"}));
    EXPECT_FALSE(b->Expanded());

    // Full expansion reaches only descendants that already have children.
    outline->log.clear();
    outline->lazyChildren.clear();
    outline->Items(1)->FullExpand();
    EXPECT_EQ(outline->log, (std::vector<std::string>{"expand c:", "expand a", "expand b"}));
    EXPECT_FALSE(outline->Items(outline->GetTextItem("d"))->Expanded());
}

TEST_F(OutlineTest, KeysMoveTheSelectionAndExpand)
{
    BuildSample();
    ShowAndWait(form);
    outline->SetFocus();
    QWidget* w = W(outline);

    // Collapsed: only c: is shown.
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(outline->SelectedItem(), 1);
    EXPECT_EQ(outline->clicks, 0);

    QTest::keyClick(w, Qt::Key_Plus);
    EXPECT_TRUE(outline->Items(1)->Expanded());
    EXPECT_EQ(outline->RowCount(), 4);
    QTest::keyClick(w, Qt::Key_Down);
    EXPECT_EQ(outline->SelectedItem(), 2);
    EXPECT_EQ(outline->clicks, 1);
    QTest::keyClick(w, Qt::Key_End);
    EXPECT_EQ(outline->SelectedItem(), 5);
    QTest::keyClick(w, Qt::Key_Up);
    EXPECT_EQ(outline->SelectedItem(), 4);
    QTest::keyClick(w, Qt::Key_Home);
    EXPECT_EQ(outline->SelectedItem(), 1);
    EXPECT_EQ(outline->clicks, 4);
    QTest::keyClick(w, Qt::Key_Up); // already at the top: no move, no click
    EXPECT_EQ(outline->clicks, 4);
    EXPECT_TRUE(outline->Focused()); // arrows stay with the outline

    QTest::keyClick(w, Qt::Key_Minus);
    EXPECT_FALSE(outline->Items(1)->Expanded());
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(outline->Items(1)->Expanded());
    EXPECT_FALSE(outline->Items(2)->Expanded());
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(outline->Items(1)->Expanded());

    QTest::keyClick(w, Qt::Key_Asterisk);
    EXPECT_TRUE(outline->Items(1)->Expanded());
    EXPECT_TRUE(outline->Items(2)->Expanded());
    EXPECT_EQ(outline->RowCount(), 5);
}

TEST_F(OutlineTest, MouseSelectsOnPressAndClicksOnRelease)
{
    BuildSample();
    outline->Items(1)->Expand();
    ShowAndWait(form);
    int clicked = 0, dbl = 0;
    outline->OnClick = [&](TObject*) { ++clicked; };
    outline->OnDblClick = [&](TObject*) { ++dbl; };
    QWidget* w = W(outline);
    auto centre = [&](int row) {
        TRect r = outline->RowRect(row);
        return QPoint(r.Left + 30, (r.Top + r.Bottom) / 2);
    };

    QTest::mousePress(w, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(outline->SelectedItem(), 2);
    EXPECT_EQ(clicked, 0);
    QTest::mouseRelease(w, Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(outline->Focused());

    // Below the last row: nothing is selected and no click follows.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(30, 190));
    EXPECT_EQ(outline->SelectedItem(), 2);
    EXPECT_EQ(clicked, 1);

    // A double click toggles the node under the mouse.
    QTest::mouseDClick(w, Qt::LeftButton, {}, centre(1));
    EXPECT_TRUE(outline->Items(2)->Expanded());
    EXPECT_EQ(dbl, 1);
    QTest::mouseDClick(w, Qt::LeftButton, {}, centre(1));
    EXPECT_FALSE(outline->Items(2)->Expanded());
}

TEST_F(OutlineTest, PictureRule)
{
    BuildSample();
    outline->Items(4)->SetHasSubdirs(true);
    outline->Items(1)->Expand();
    outline->Items(3)->Expand();                  // expanded without children
    EXPECT_EQ(outline->NodePicture(1), opOpen);   // children, expanded
    EXPECT_EQ(outline->NodePicture(2), opClosed); // children, collapsed
    EXPECT_EQ(outline->NodePicture(3), opClosed); // expanded, no children
    EXPECT_EQ(outline->NodePicture(4), opHand);   // collapsed, has subdirectories
    EXPECT_EQ(outline->NodePicture(5), opClosed);
    outline->Items(2)->SetHasSubdirs(true);
    outline->Items(2)->Expand();
    EXPECT_EQ(outline->NodePicture(2), opOpen);

    EXPECT_EQ(outline->Picture(opPlus)->Width(), 14);
    EXPECT_EQ(outline->Picture(opPlus)->Height(), 14);
    EXPECT_EQ(outline->Picture(opMinus)->Width(), 14);
    EXPECT_EQ(outline->Picture(opOpen)->Width(), 16);
    EXPECT_EQ(outline->Picture(opOpen)->Height(), 15);
    EXPECT_EQ(outline->Picture(opClosed)->Height(), 15);
    EXPECT_EQ(outline->Picture(opHand)->Width(), 16);
    EXPECT_EQ(outline->Picture(opHand)->Height(), 14);
    EXPECT_TRUE(outline->Picture(opLeaf)->Empty());

    // What the rows show: the hand's and the closed folder's pixels where the picture goes.
    outline->SetOptions(0);
    outline->SetBorderStyle(bsNone);
    outline->SetItemHeight(16);
    outline->SetSelectedItem(1);
    ShowAndWait(form);
    QImage img = Grab(outline);
    auto matches = [&](int row, int depth, TOutlinePicture p) {
        const TBitmap& bmp = *outline->Picture(p);
        const TRect r = outline->RowRect(row);
        const int x = r.Left + 1 + depth * 18 + 1, y = r.Top + (r.Height() - bmp.Height()) / 2;
        const TColor key = bmp.TransparentColor();
        for (int py = 0; py < bmp.Height(); ++py)
            for (int px = 0; px < bmp.Width(); ++px) {
                const TColor want = static_cast<TColor>(bmp.ScanLine(py)[px] & 0xFFFFFF);
                const TColor pix = static_cast<TColor>((want >> 16 & 0xFF) | (want & 0xFF00) |
                                                       ((want & 0xFF) << 16)); // 0xRRGGBB to BGR
                if (pix != key && PixelAt(img, x + px, y + py) != pix)
                    return false;
            }
        return true;
    };
    const int handRow = 3, closedRow = 4; // rows: c:, a(expanded), a1, b, d
    EXPECT_TRUE(matches(handRow, 1, opHand));
    EXPECT_FALSE(matches(handRow, 1, opClosed));
    EXPECT_TRUE(matches(closedRow, 1, opClosed));
    EXPECT_TRUE(matches(0, 0, opOpen));
}

TEST_F(OutlineTest, ScrollsToKeepTheSelectionInView)
{
    int top = outline->AddChild(0, "top");
    for (int i = 0; i < 3000; ++i)
        outline->AddChild(top, "n" + std::to_string(i));
    outline->Items(top)->Expand();
    ShowAndWait(form);
    outline->SetFocus();
    const int visible = outline->VisibleRowCount();
    ASSERT_GT(visible, 3);
    QTest::keyClick(W(outline), Qt::Key_End);
    EXPECT_EQ(outline->SelectedItem(), 3001);
    EXPECT_EQ(outline->TopRow(), 3001 - visible);
    QTest::keyClick(W(outline), Qt::Key_PageUp);
    EXPECT_EQ(outline->Row(), 3000 - visible);
    QTest::keyClick(W(outline), Qt::Key_Home);
    EXPECT_EQ(outline->TopRow(), 0);

    // The wheel scrolls without moving the selection; the scroll bar's arrow scrolls one row.
    QWheelEvent wheel(QPointF(50, 50), QPointF(W(outline)->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W(outline), &wheel);
    EXPECT_EQ(outline->TopRow(), 3);
    EXPECT_EQ(outline->SelectedItem(), 1);
    QTest::mouseClick(W(outline), Qt::LeftButton, {}, QPoint(outline->Width() - 5, outline->Height() - 5));
    EXPECT_EQ(outline->TopRow(), 4);
    EXPECT_EQ(outline->SelectedItem(), 1);
}

TEST_F(OutlineTest, ReadFromAWindowDefinition)
{
    RegisterComponentClasses();
    std::vector<int> expanded;
    form->Handlers.AddFunction<void(TObject*, int)>("TreeExpand",
                                                    [&](TObject*, int i) { expanded.push_back(i); });
    ReadComponentText(*form,
                      "object F: TForm\n"
                      "  object Tree: TMyCustomOutline\n"
                      "    Options = [ooDrawFocusRect]\n"
                      "    OutlineStyle = osPlusMinusText\n"
                      "    Lines.Strings = ('one' #9'two' 'three')\n"
                      "    OnExpand = TreeExpand\n"
                      "  end\n"
                      "end\n",
                      "test.frm");
    auto* tree = dynamic_cast<TMyCustomOutline*>(form->FindComponent("Tree"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Options(), static_cast<TOutlineOptions>(ooDrawFocusRect));
    EXPECT_EQ(tree->OutlineStyle(), osPlusMinusText);
    EXPECT_EQ(tree->ItemCount(), 3);
    EXPECT_EQ(tree->Items(2)->Parent()->Index(), 1);
    tree->Items(1)->Expand();
    EXPECT_EQ(expanded, (std::vector<int>{1}));
}

} // namespace
