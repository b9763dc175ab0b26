// The tab set: index errors, the change question before the click handling, a subclass that
// replaces the click handling and extends window creation, mouse and keys.
#include <string>
#include "controls_support.h"
#include "platform/ui/tabs.h"

namespace {

// Replaces the click handling and extends window creation, as the drive tabs do.
class LoggingTabs : public TTabSet {
public:
    using TTabSet::TTabSet;
    std::string log;
    bool callInherited = true;
    void CreateWnd() override
    {
        log += "create(" + std::to_string(Tabs()->Count()) + ") ";
        TTabSet::CreateWnd();
        Tabs()->Clear();
        Tabs()->AddObject(" a ", reinterpret_cast<TObject*>(intptr_t{2}));
        Tabs()->AddObject(" c ", reinterpret_cast<TObject*>(intptr_t{3}));
        SetTabIndex(1);
    }

protected:
    void Click() override
    {
        log += "click" + std::to_string(TabIndex()) + " ";
        if (callInherited)
            TTabSet::Click();
    }
};

using TabSetTest = ControlsFixture;

TEST_F(TabSetTest, IndexOutOfRangeRaisesTheListIndexError)
{
    auto* tabs = Add<TTabSet>(0, 0, 127, 21);
    tabs->Tabs()->Add(" a ");
    tabs->Tabs()->Add(" c ");
    for (int bad : {2, 7, -2}) {
        try {
            tabs->SetTabIndex(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), "List index out of bounds");
        }
    }
    tabs->SetTabIndex(1);
    tabs->SetTabIndex(-1); // no selection is allowed
    EXPECT_EQ(tabs->TabIndex(), -1);
    tabs->SetTabIndex(1);
    tabs->Tabs()->Delete(1);
    EXPECT_EQ(tabs->TabIndex(), -1);
}

TEST_F(TabSetTest, ChangeIsAskedFirstAndMayRefuseThenClickRuns)
{
    auto* tabs = Add<LoggingTabs>(0, 0, 127, 21);
    tabs->Tabs()->Add(" a ");
    tabs->Tabs()->Add(" c ");
    tabs->Tabs()->Add(" d ");
    bool allow = true;
    int clicks = 0;
    tabs->OnChange = [&](TObject*, int newTab, bool& allowChange) {
        tabs->log += "change" + std::to_string(newTab) + " ";
        allowChange = allow;
    };
    tabs->OnClick = [&](TObject*) { ++clicks; };
    tabs->SetTabIndex(2);
    tabs->SetTabIndex(2); // the tab already selected runs nothing
    allow = false;
    tabs->SetTabIndex(0);
    EXPECT_EQ(tabs->TabIndex(), 2);
    EXPECT_EQ(tabs->log, "change2 click2 change0 ");
    EXPECT_EQ(clicks, 1);

    // The replaced click handling decides whether OnClick runs at all.
    allow = true;
    tabs->callInherited = false;
    tabs->SetTabIndex(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TabSetTest, WindowCreationIsExtendedBySubclasses)
{
    auto* tabs = new LoggingTabs(form);
    tabs->Tabs()->Add(" x ");
    tabs->SetParent(form);
    tabs->SetBounds(0, 0, 127, 21);
    Show(); // the form's window brings the strip's
    EXPECT_EQ(tabs->log, "create(1) click1 ");
    EXPECT_EQ(tabs->Tabs()->Count(), 2);
    EXPECT_EQ(reinterpret_cast<intptr_t>(tabs->Tabs()->GetObject(0)), 2);
    EXPECT_EQ(tabs->TabIndex(), 1);
}

TEST_F(TabSetTest, MousePressOnATabAndArrowKeysSelect)
{
    auto* tabs = Add<TTabSet>(0, 100, 200, 21);
    for (const char* t : {" a ", " c ", " d "})
        tabs->Tabs()->Add(t);
    int clicks = 0;
    tabs->OnClick = [&](TObject*) { ++clicks; };
    Show();
    TRect second = tabs->ItemRect(1);
    ASSERT_FALSE(second.IsEmpty());
    EXPECT_GT(second.Left, tabs->ItemRect(0).Left);
    QTest::mouseClick(W(tabs), Qt::LeftButton, Qt::NoModifier, QPoint((second.Left + second.Right) / 2, 10));
    EXPECT_EQ(tabs->TabIndex(), 1);
    QTest::mouseClick(W(tabs), Qt::LeftButton, Qt::NoModifier, QPoint(195, 10)); // past the last tab
    EXPECT_EQ(tabs->TabIndex(), 1);
    QTest::keyClick(W(tabs), Qt::Key_Right);
    QTest::keyClick(W(tabs), Qt::Key_Right); // already the last
    EXPECT_EQ(tabs->TabIndex(), 2);
    QTest::keyClick(W(tabs), Qt::Key_Left);
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(clicks, 3);

    // Drawn: the selected tab in the selected colour, the others in the unselected colour, a
    // black line along the top that opens above the selected tab.
    Shot s(tabs);
    TRect sel = tabs->ItemRect(1), first = tabs->ItemRect(0);
    int mid = (sel.Left + sel.Right) / 2;
    EXPECT_EQ(s.At(mid, 0), Sys(clBtnFace));
    EXPECT_EQ(s.At(mid, 15), Sys(clBtnFace));
    EXPECT_EQ(s.At(first.Left + 6, 4), Sys(clWindow));
    EXPECT_EQ(s.At(first.Left + 6, 0), Sys(clWindowFrame));
    EXPECT_EQ(s.At(198, 10), Sys(clBtnFace));
}

TEST_F(TabSetTest, TabsAreMeasuredAgainWhenTheirTextOrTheFontChanges)
{
    auto* tabs = Add<TTabSet>(0, 100, 200, 21);
    for (const char* t : {" a ", " b ", " c "})
        tabs->Tabs()->Add(t);
    Show();
    const int narrow = tabs->ItemRect(0).Width();
    EXPECT_TRUE(tabs->ScrollerRect().IsEmpty());

    tabs->Tabs()->Put(0, " a longer caption ");
    const int longer = tabs->ItemRect(0).Width();
    EXPECT_GT(longer, narrow);

    TFont larger = *tabs->Font();
    larger.SetSize(larger.Size() * 2);
    tabs->SetFont(larger);
    EXPECT_GT(tabs->ItemRect(0).Width(), longer);
    EXPECT_FALSE(tabs->ScrollerRect().IsEmpty()); // no longer fits in the strip
}

} // namespace
