// The form reader: values, nesting, handlers, the loading state, and errors that name the line.
#include <gtest/gtest.h>
#include <stdexcept>
#include "platform/graphics/graphics.h"
#include "platform/ui/formreader.h"
#include "ui_support.h"

namespace {

// A control that remembers what it saw while loading.
class TLoadProbe : public TCustomControl {
public:
    explicit TLoadProbe(TComponent* owner) : TCustomControl(owner) {}
    bool loadingWhenSet = false;
    int loadedCalls = 0;
    int widthAtLoaded = -1;
    TStringList* Lines() const { return lines_.get(); }
    // Keeps the loading flag as it stood at the latest call, so a test can tell whether the reader
    // assigned the property before or after loading ended.
    void SetMarker(int v)
    {
        marker = v;
        loadingWhenSet = Loading();
    }
    void SetKinds(unsigned k) { kinds = k; }
    int marker = 0;
    unsigned kinds = 0;
    TBitmap glyph;
    // The width is copied before the base method runs, so it shows what had been read by then,
    // whatever the base does afterwards.
    void Loaded() override
    {
        ++loadedCalls;
        widthAtLoaded = Width();
        TCustomControl::Loaded();
    }

private:
    // The probe owns the list. Lines() hands out the bare pointer for the reader to fill in place,
    // so callers must not delete it.
    std::unique_ptr<TStringList> lines_ = std::make_unique<TStringList>();
};

// Runs before every FormReader test, so within one process the same class and its properties can
// be registered repeatedly, and that has to stay harmless.
void RegisterProbe()
{
    auto& info = TClassRegistry::Register<TLoadProbe, TCustomControl>("TLoadProbe");
    PropInt(info, "Marker", &TLoadProbe::SetMarker);
    // Each name is a separate bit, so a set is the OR of its members: [kA, kC] gives 1 | 4 = 5.
    PropSet(info, "Kinds", &TLoadProbe::SetKinds, {{"kA", 1}, {"kB", 2}, {"kC", 4}});
    PropStrings(info, "Lines.Strings", &TLoadProbe::Lines);
    // Needs a custom setter because the value is a picture's name, which only the read context can
    // turn into bitmap data.
    Prop<TLoadProbe>(info, "Glyph",
                     [](TLoadProbe& p, const TFormValue& v, TReadContext& ctx) { ctx.Picture(v, p.glyph); });
}

// Definitions refer to handlers by text, so the constructor enters each method under its name
// before anything is read into the form. A name left out here makes the reader fail with "Handler
// ... not found".
class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* owner) : TForm(owner)
    {
        Handlers.Add("FormShow", this, &TTestForm::FormShow);
        Handlers.Add("ProbeClick", this, &TTestForm::ProbeClick);
        // The three-parameter signature matters: it suits OnKeyDown, and the error test assigns it
        // to OnShow to provoke the "does not fit" message.
        Handlers.Add("ProbeKeyDown", this, &TTestForm::ProbeKeyDown);
    }
    void FormShow(TObject*) { ++shows; }
    void ProbeClick(TObject* sender) { clicked = sender; }
    void ProbeKeyDown(TObject*, Word&, TShiftState) {}
    int shows = 0;
    TObject* clicked = nullptr;
};

struct FormReader : ::testing::Test {
    void SetUp() override
    {
        App();
        RegisterProbe();
        form = new TTestForm(&App());
    }
    void TearDown() override { delete form; }
    TTestForm* form = nullptr;
};

// Nearly every line exercises a different notation: a doubled quote for one quote, #13#10 for CR
// LF, $64 for 100, 0x30 for 48, and '+' joining strings across lines. ActiveControl names Inner
// before that object appears, so the reader can only resolve it after the nested objects exist.
const char* const Definition = R"(object TestForm: TTestForm
  Caption = 'Icon-to-Bitmap  Tool'#13#10'it''s'
  ClientWidth = 200
  ClientHeight = $64
  Color = clSilver
  Font.Name = 'Arial'
  Font.Height = -11
  Font.Style = [fsBold, fsItalic]
  KeyPreview = True
  OnShow = FormShow
  ActiveControl = Inner
  { a comment
    over two lines }
  object Outer: TCustomControl
    Align = alLeft
    Width = 120
    // the inner control sits on the outer one
    object Inner: TLoadProbe
      Left = 5
      Width = 0x30
      Marker = -7
      Kinds = [kA, kC]
      Hint = 'a' +
        'b'
      ShowHint = True
      Lines.Strings = (
        'first'
        ' second ')
      OnClick = ProbeClick
      OnKeyDown = ProbeKeyDown
    end
  end
  object Ticker: TTimer
    Interval = 250
    Enabled = False
  end
end
)";

TEST_F(FormReader, ReadsValuesObjectsAndHandlers)
{
    ReadComponentText(*form, Definition, "test.frm");
    EXPECT_EQ(form->Name(), "TestForm");
    EXPECT_EQ(form->Caption(), "Icon-to-Bitmap  Tool\r\nit's");
    EXPECT_EQ(form->ClientWidth(), 200);
    EXPECT_EQ(form->ClientHeight(), 100);
    EXPECT_EQ(form->Color(), clSilver);
    EXPECT_EQ(form->Font()->Name(), "Arial");
    EXPECT_EQ(form->Font()->Style(), fsBold | fsItalic);
    EXPECT_TRUE(form->KeyPreview());

    auto* outer = dynamic_cast<TCustomControl*>(form->FindComponent("Outer"));
    // The lower-case name is deliberate: the object is declared as Inner, and lookup ignores case.
    auto* inner = dynamic_cast<TLoadProbe*>(form->FindComponent("inner"));
    auto* ticker = dynamic_cast<TTimer*>(form->FindComponent("Ticker"));
    ASSERT_TRUE(outer && inner && ticker);
    // Nesting in the text sets the parent only. The form being read owns every component at any
    // depth, which is why FindComponent on the form finds Inner.
    EXPECT_EQ(inner->Owner(), form);
    EXPECT_EQ(inner->Parent(), outer);
    EXPECT_EQ(outer->Parent(), form);
    // Outer states only a width of 120. Its height of 100 comes from alLeft stretching it over the
    // form's client height, $64.
    EXPECT_EQ(outer->BoundsRect(), Rect(0, 0, 120, 100)); // aligned once loaded
    EXPECT_EQ(inner->Left(), 5);
    EXPECT_EQ(inner->Width(), 48);
    EXPECT_EQ(inner->marker, -7);
    EXPECT_EQ(inner->kinds, 5u);
    EXPECT_EQ(inner->Hint(), "ab");
    EXPECT_EQ(inner->Font()->Name(), "Arial"); // parent font, handed down after loading
    ASSERT_EQ(inner->Lines()->Count(), 2);
    EXPECT_EQ(inner->Lines()->Get(1), " second ");
    EXPECT_EQ(ticker->Interval(), 250);
    EXPECT_FALSE(ticker->Enabled());
    EXPECT_EQ(form->ActiveControl(), inner);

    // Read in the loading state, told Loaded once after everything.
    EXPECT_TRUE(inner->loadingWhenSet);
    EXPECT_EQ(inner->loadedCalls, 1);
    EXPECT_EQ(inner->widthAtLoaded, 48);
    EXPECT_FALSE(inner->Loading());
    EXPECT_FALSE(form->Loading());

    // A fatal assertion, since calling an empty handler on the next line would throw.
    ASSERT_TRUE(inner->OnClick);
    inner->OnClick(inner);
    EXPECT_EQ(form->clicked, inner);
    ASSERT_TRUE(form->OnShow);
    ShowAndWait(form);
    EXPECT_EQ(form->shows, 1);
}

TEST_F(FormReader, ErrorsNameFileAndLine)
{
    struct Case {
        const char* text;
        int line;
        const char* what;
    };
    // Lines count from 1 and blank ones count too, so the handler after an empty line is reported
    // at 3. A missing 'end' is reported where the text stops: two lines, each closed by a newline,
    // give 3. The unresolved ActiveControl must still name its own line, 2, though it can only be
    // judged after the rest is read.
    const Case cases[] = {
        {"object F: TTestForm\n  object X: TNoSuchClass\n  end\nend\n", 2, "Class TNoSuchClass not found"},
        {"object F: TTestForm\n  Left = 1\n  Wobble = 3\nend\n", 3, "Unknown property Wobble"},
        {"object F: TTestForm\n\n  OnShow = NoSuchHandler\nend\n", 3, "Handler NoSuchHandler not found"},
        {"object F: TTestForm\n  OnShow = ProbeKeyDown\nend\n", 2, "does not fit"},
        {"object F: TTestForm\n  Left = 'text'\nend\n", 2, "Number expected"},
        {"object F: TTestForm\n  Caption = 'open\nend\n", 2, "String not closed"},
        {"object F: TTestForm\n  Left 5\nend\n", 2, "'=' expected"},
        {"object F: TTestForm\n  Left = 5\n", 3, "'end' expected"},
        {"object F: TTestForm\n  Color = clNoColour\nend\n", 2, "Unknown colour"},
        {"object F: TTestForm\n  Align = alMiddle\nend\n", 2, "Unknown value alMiddle"},
        {"object F: TTestForm\n  ActiveControl = Missing\nend\n", 2, "Component Missing not found"},
        {"object F: TTestForm\nend\nend\n", 3, "Text after the last 'end'"},
        {"object F: TOtherForm\nend\n", 1, "read into a"},
        {"object F: TTestForm\n  Left = 99999999999\nend\n", 2, "Number too large"},
    };
    for (const Case& c : cases) {
        // A fresh form for each case keeps a half-finished read from influencing the next one.
        TTestForm f(&App());
        try {
            ReadComponentText(f, c.text, "bad.frm");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.File, "bad.frm") << c.text;
            EXPECT_EQ(e.Line, c.line) << e.what();
            EXPECT_NE(e.What.find(c.what), std::string::npos) << e.what();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // what() begins with the file and line, such as "bad.frm(2): ".
            EXPECT_EQ(std::string(e.what()).rfind("bad.frm(" + std::to_string(c.line) + "): ", 0), 0u)
                << e.what();
        }
    }
}

TEST_F(FormReader, MissingResourceAndPictures)
{
    // A missing definition throws, whereas a missing bitmap is reported by returning false.
    EXPECT_THROW(ReadComponentResource(*form, "no_such_definition"), EReadError);
    TBitmap bmp;
    EXPECT_FALSE(LoadBitmapResource("no_such_picture", bmp));
    EXPECT_FALSE(LoadBitmapResource("../etc/passwd", bmp));
    try {
        ReadComponentText(
            *form, "object F: TTestForm\n  object P: TLoadProbe\n    Glyph = 'nothing_here'\n  end\nend\n",
            "p.frm");
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Line, 3);
        EXPECT_NE(e.What.find("Picture nothing_here not found"), std::string::npos);
    }
}

// Registered before its base, a class would be read without the base's properties.
class TNeverRegistered : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};
class TOrphan : public TNeverRegistered {
public:
    using TNeverRegistered::TNeverRegistered;
};

TEST(ClassRegistry, AClassRegisteredBeforeItsBaseIsRefused)
{
    // The extra parentheses keep the macro from splitting its argument at the comma between the
    // template arguments.
    EXPECT_THROW((TClassRegistry::Register<TOrphan, TNeverRegistered>("TOrphan")), std::logic_error);
    EXPECT_EQ(TClassRegistry::Find("TOrphan"), nullptr);
}

TEST(StringList, TextObjectsSortingAndErrors)
{
    TStringList list;
    // Mixes all three line endings. The final CR closes "three" and does not open a fourth, empty
    // line, and Text() writes CR LF after every line.
    list.SetText("one\r\ntwo\nthree\r");
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\n");
    TStringList copy;
    TObject tag;
    // The tag lives on the stack and is destroyed before both lists, so they may hold its pointer
    // but must neither delete nor touch it.
    list.PutObject(1, &tag);
    copy.Assign(list);
    EXPECT_EQ(copy.GetObject(1), &tag);
    EXPECT_EQ(copy.IndexOf("TWO"), 1);
    EXPECT_THROW(copy.Get(3), EListError);
    EXPECT_THROW(copy.Delete(-1), EListError);
    // Sorting gives one, three, two; "Apple" is then inserted in front, which moves "two" to index
    // 3.
    copy.SetSorted(true);
    copy.Add("Apple");
    EXPECT_EQ(copy.Get(0), "Apple");
    EXPECT_EQ(copy.Get(3), "two");
    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    copy.BeginUpdate();
    copy.Add("a");
    copy.Add("b");
    copy.EndUpdate();
    EXPECT_EQ(changes, 1);
}

TEST(Components, OwnershipNamesAndNotification)
{
    struct Watcher : TComponent {
        using TComponent::TComponent;
        TComponent* removed = nullptr;
        void Notification(TComponent* c, TOperation op) override
        {
            if (op == opRemove)
                removed = c;
        }
    };
    auto* owner = new TComponent(nullptr);
    auto* a = new TComponent(owner);
    a->SetName("Alpha");
    auto* b = new TComponent(owner);
    EXPECT_THROW(b->SetName("ALPHA"), EComponentError);
    EXPECT_EQ(owner->FindComponent("alpha"), a);
    Watcher watcher(nullptr);
    // The watcher does not own the component, so it has to ask to be told of its destruction.
    watcher.FreeNotification(a);
    delete a;
    EXPECT_EQ(watcher.removed, a);
    // The deleted component has left its owner's list, so deleting the owner does not free it a
    // second time.
    EXPECT_EQ(owner->ComponentCount(), 1);
    delete owner; // frees b
}

} // namespace
