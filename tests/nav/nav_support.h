#pragma once
// Shared by the navigation tests: temporary drives c: and d: (see dos_fixture.h), a form to put
// the controls on, and input helpers.
#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <unistd.h>
#include "app/registration.h"
#include "nav/dirtree.h"
#include "platform/components/components_support.h"
#include "platform/dos/dos_fixture.h"
#include "platform/dos/dosfs.h"
#include "platform/ui/formreader.h"

// The message of the exception f raises ("" when none).
inline std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

// The process's working directory on the host.
inline std::string hostCwd()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

struct NavFixture : DosTree {
    void SetUp() override
    {
        DosTree::SetUp();
        App();
        RegisterProgramClasses();
        form = new TForm(&App());
        form->SetBounds(100, 100, 320, 420);
    }
    void TearDown() override
    {
        delete form;
        QApplication::processEvents();
        DosTree::TearDown();
    }
    // A tree on the form at 0, 0 of 200 x 400; the form is shown, which creates the tree's
    // window and so builds it on the current directory.
    TDirTree* showTree()
    {
        tree = new TDirTree(form);
        tree->SetParent(form);
        tree->SetBounds(0, 0, 200, 400);
        ShowAndWait(form);
        return tree;
    }
    // The texts of a node's children in order.
    std::vector<std::string> childTexts(int index) const
    {
        std::vector<std::string> out;
        TOutlineNode* n = tree->Items(index);
        for (int c = n->GetFirstChild(); c != -1; c = n->GetNextChild(c))
            out.push_back(tree->Items(c)->Text());
        return out;
    }
    std::string selectedPath() const { return tree->Items(tree->SelectedItem())->FullPath(); }
    // Clicks the middle of the text of the row that shows node `index`.
    void clickNode(int index)
    {
        int row = -1;
        for (int r = 0; r < tree->RowCount(); ++r)
            if (tree->ItemAtRow(r) == index)
                row = r;
        ASSERT_GE(row, 0) << "node " << index << " is not shown";
        const TRect rect = tree->RowRect(row);
        QTest::mouseClick(W(tree), Qt::LeftButton, {}, QPoint(rect.Left + 60, (rect.Top + rect.Bottom) / 2));
    }
    void type(char c) { QTest::keyClick(W(tree), c); }

    TForm* form = nullptr;
    TDirTree* tree = nullptr;
};
