#include "platform/ui/formreader.h"

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <typeindex>
#include "platform/graphics/graphics.h"
#include "platform/ui/form.h"
#include "platform/ui/gfx_p.h"
#include "platform/ui/timer.h"

// Registry --------------------------------------------------------------------------------------

namespace {
struct Registry {
    std::vector<std::unique_ptr<TClassInfo>> classes;
    std::map<std::string, TClassInfo*> byName;
    std::map<std::type_index, TClassInfo*> byType;
};
Registry& Reg()
{
    static Registry r;
    return r;
}
} // namespace

void TClassRegistry::BaseMissing(const std::string& name)
{
    throw std::logic_error("Class " + name + " registered before its base class");
}

// Adding a name twice, in any letter case, returns the first info and ignores the new type and
// parent. The caller gets a reference so that it can go on to fill in the property table.
TClassInfo& TClassRegistry::Add(const std::string& name, const std::type_info& type, const TClassInfo* parent)
{
    Registry& r = Reg();
    std::string key = UpperCase(name);
    auto it = r.byName.find(key);
    if (it != r.byName.end())
        return *it->second;
    auto info = std::make_unique<TClassInfo>();
    info->Name = name;
    info->Parent = parent;
    // Keeping the address is fine because type_info objects live until the program ends.
    info->Type = &type;
    TClassInfo* raw = info.get();
    r.classes.push_back(std::move(info));
    r.byName[key] = raw;
    // Assignment, not insertion: if one type is added under two names, both names are found but
    // the type leads to the later info.
    r.byType[std::type_index(type)] = raw;
    return *raw;
}

const TClassInfo* TClassRegistry::Find(const std::string& name)
{
    auto& m = Reg().byName;
    auto it = m.find(UpperCase(name));
    return it == m.end() ? nullptr : it->second;
}

const TClassInfo* TClassRegistry::FindByType(const std::type_info& type)
{
    auto& m = Reg().byType;
    auto it = m.find(std::type_index(type));
    return it == m.end() ? nullptr : it->second;
}

// Finds the info for the object's actual type or, if that type was never registered, the deepest
// registered class it is an instance of. A form class derived from TForm thus gets by without
// registration of its own. At equal depth the class registered first wins.
const TClassInfo* TClassRegistry::ClassOf(const TObject& o)
{
    if (const TClassInfo* exact = FindByType(typeid(o)))
        return exact;
    const TClassInfo* best = nullptr;
    for (auto& info : Reg().classes)
        if (info->IsInstance && info->IsInstance(&o) && (!best || info->Depth() > best->Depth()))
            best = info.get();
    return best;
}

// Searches from the class up through its parents, so a derived class can replace an inherited
// setter by registering the same name. A null info gives null at once.
const TPropSetter* TClassRegistry::FindProperty(const TClassInfo* info, const std::string& name)
{
    std::string key = UpperCase(name);
    for (; info; info = info->Parent) {
        auto it = info->Props.find(key);
        if (it != info->Props.end())
            return &it->second;
    }
    return nullptr;
}

// Registers a setter that does nothing, so that definitions containing the property still load;
// without an entry ApplyProperties would stop with "Unknown property". The value must still parse,
// but its kind is not checked.
void PropIgnored(TClassInfo& info, const std::string& name)
{
    info.Props[UpperCase(name)] = [](TComponent&, const TFormValue&, TReadContext&) {};
}

// Values ----------------------------------------------------------------------------------------

namespace {
const std::map<std::string, TColor>& ColorNames()
{
    static const std::map<std::string, TColor> names = {
        {"CLBLACK", clBlack},
        {"CLMAROON", clMaroon},
        {"CLGREEN", clGreen},
        {"CLOLIVE", clOlive},
        {"CLNAVY", clNavy},
        {"CLPURPLE", clPurple},
        {"CLTEAL", clTeal},
        {"CLGRAY", clGray},
        {"CLSILVER", clSilver},
        {"CLRED", clRed},
        {"CLLIME", clLime},
        {"CLYELLOW", clYellow},
        {"CLBLUE", clBlue},
        {"CLFUCHSIA", clFuchsia},
        {"CLAQUA", clAqua},
        {"CLLTGRAY", clLtGray},
        {"CLDKGRAY", clDkGray},
        {"CLWHITE", clWhite},
        {"CLNONE", clNone},
        {"CLDEFAULT", clDefault},
        {"CLSCROLLBAR", clScrollBar},
        {"CLBACKGROUND", clBackground},
        {"CLACTIVECAPTION", clActiveCaption},
        {"CLINACTIVECAPTION", clInactiveCaption},
        {"CLMENU", clMenu},
        {"CLWINDOW", clWindow},
        {"CLWINDOWFRAME", clWindowFrame},
        {"CLMENUTEXT", clMenuText},
        {"CLWINDOWTEXT", clWindowText},
        {"CLCAPTIONTEXT", clCaptionText},
        {"CLACTIVEBORDER", clActiveBorder},
        {"CLINACTIVEBORDER", clInactiveBorder},
        {"CLAPPWORKSPACE", clAppWorkSpace},
        {"CLHIGHLIGHT", clHighlight},
        {"CLHIGHLIGHTTEXT", clHighlightText},
        {"CLBTNFACE", clBtnFace},
        {"CLBTNSHADOW", clBtnShadow},
        {"CLGRAYTEXT", clGrayText},
        {"CLBTNTEXT", clBtnText},
        {"CLINACTIVECAPTIONTEXT", clInactiveCaptionText},
        {"CLBTNHIGHLIGHT", clBtnHighlight},
        {"CL3DDKSHADOW", cl3DDkShadow},
        {"CL3DLIGHT", cl3DLight},
        {"CLINFOTEXT", clInfoText},
        {"CLINFOBK", clInfoBk},
    };
    return names;
}
} // namespace

// Leaves `out` unchanged when the name is unknown.
bool IdentToColor(const std::string& ident, TColor& out)
{
    auto& m = ColorNames();
    auto it = m.find(UpperCase(ident));
    if (it == m.end())
        return false;
    out = it->second;
    return true;
}

static const char* KindName(TFormValue::Kind k)
{
    switch (k) {
    case TFormValue::vInteger:
        return "a number";
    case TFormValue::vString:
        return "a string";
    case TFormValue::vIdent:
        return "an identifier";
    case TFormValue::vSet:
        return "a set";
    case TFormValue::vList:
        return "a list";
    default:
        return "binary data";
    }
}

// Like the readers below, it takes one kind of value and converts nothing: a quoted '5' is an
// error here. Some of them end in Error with no return after it, so Error must never return.
int64_t TReadContext::Integer(const TFormValue& v) const
{
    if (v.kind != TFormValue::vInteger)
        Error(std::string("Number expected, found ") + KindName(v.kind));
    return v.integer;
}

// lo and hi have to lie within the range of int, since the result is narrowed to it after the
// test.
int TReadContext::IntegerIn(const TFormValue& v, int64_t lo, int64_t hi) const
{
    int64_t i = Integer(v);
    if (i < lo || i > hi)
        Error("Number " + std::to_string(i) + " out of range");
    return static_cast<int>(i);
}

bool TReadContext::Boolean(const TFormValue& v) const
{
    std::string id = UpperCase(Ident(v));
    if (id == "TRUE")
        return true;
    if (id == "FALSE")
        return false;
    Error("True or False expected, found " + v.text);
}

std::string TReadContext::String(const TFormValue& v) const
{
    if (v.kind != TFormValue::vString)
        Error(std::string("String expected, found ") + KindName(v.kind));
    return v.text;
}

std::string TReadContext::Ident(const TFormValue& v) const
{
    if (v.kind != TFormValue::vIdent)
        Error(std::string("Identifier expected, found ") + KindName(v.kind));
    return v.text;
}

// The range spans signed and unsigned 32-bit numbers because both spellings occur: $80000005
// arrives from Number as -2147483643 and decimal 2147483653 as itself, and the cast gives both the
// same bits.
TColor TReadContext::Color(const TFormValue& v) const
{
    if (v.kind == TFormValue::vInteger) {
        if (v.integer < INT32_MIN || v.integer > 0xFFFFFFFFll)
            Error("Colour out of range");
        return static_cast<TColor>(static_cast<uint32_t>(v.integer));
    }
    TColor c = 0;
    if (!IdentToColor(Ident(v), c))
        Error("Unknown colour " + v.text);
    return c;
}

// The keys are in mixed case, so each is compared with SameText; a plain map lookup would depend
// on the letter case in the text.
int TReadContext::Enum(const TFormValue& v, const std::map<std::string, int>& values) const
{
    std::string id = Ident(v);
    for (auto& [name, value] : values)
        if (SameText(name, id))
            return value;
    Error("Unknown value " + id);
}

// Combines the bits of all elements: [biSystemMenu, biMinimize] gives the two bits together and []
// gives 0. Naming an element twice changes nothing.
unsigned TReadContext::Set(const TFormValue& v, const std::map<std::string, unsigned>& bits) const
{
    if (v.kind != TFormValue::vSet)
        Error(std::string("Set expected, found ") + KindName(v.kind));
    unsigned r = 0;
    for (const std::string& item : v.items) {
        bool found = false;
        for (auto& [name, bit] : bits)
            if (SameText(name, item)) {
                r |= bit;
                found = true;
            }
        if (!found)
            Error("Unknown set element " + item);
    }
    return r;
}

std::vector<std::string> TReadContext::Strings(const TFormValue& v) const
{
    if (v.kind != TFormValue::vList)
        Error(std::string("List of strings expected, found ") + KindName(v.kind));
    std::vector<std::string> out;
    for (const TFormValue& item : v.list)
        out.push_back(String(item));
    return out;
}

void TReadContext::Picture(const TFormValue& v, TBitmap& out) const
{
    std::string name = v.kind == TFormValue::vIdent ? v.text : String(v);
    if (!LoadBitmapResource(name, out))
        Error("Picture " + name + " not found");
}

void TReadContext::Reference(const TFormValue& v, std::function<void(TComponent*)> assign)
{
    std::string name = Ident(v);
    int line = Line;
    TComponent* root = Root;
    Fixups.emplace_back(line, [this, name, root, assign, line] {
        TComponent* c = SameText(name, "nil")
                            ? nullptr
                            : (root && SameText(root->Name(), name) ? root : root->FindComponent(name));
        if (!c && !SameText(name, "nil")) {
            Line = line;
            Error("Component " + name + " not found");
        }
        assign(c);
    });
}

bool LoadBitmapResource(const std::string& name, TBitmap& out)
{
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    for (const std::string& candidate : {name, LowerCase(name), UpperCase(name)}) {
        QImage image(QString::fromStdString(":/bitmaps/" + candidate + ".xpm"));
        if (image.isNull())
            continue;
        // The bitmap takes the image's size before the pixels are copied into it, and Modified is
        // called only once they are in place.
        out.SetSize(image.width(), image.height());
        CopyImageToBuffer(image.convertToFormat(QImage::Format_RGB32), out, 0, 0);
        out.Modified();
        return true;
    }
    return false;
}

// Reading -----------------------------------------------------------------------------------------

namespace {
// Runs the setters in text order, so a later property can override the effect of an earlier one.
// Line is set first so that an error raised inside a setter names the property's line.
void ApplyProperties(TComponent& c, const TClassInfo* info, const TFormObject& obj, TReadContext& ctx)
{
    for (const TFormProperty& p : obj.properties) {
        ctx.Line = p.line;
        const TPropSetter* setter = TClassRegistry::FindProperty(info, p.name);
        if (!setter)
            ctx.Error("Unknown property " + p.name + " of " + (info ? info->Name : c.ClassName()));
        (*setter)(c, p.value, ctx);
    }
}

// Creates the children of one object, each followed by its own subtree. Every component is created
// with the root as its owner, however deep it is nested; only the visual parent follows the
// nesting. `created` collects them in that order for Loaded.
void ReadChildren(TComponent& root, TComponent& parent, const TFormObject& obj, TReadContext& ctx,
                  std::vector<TComponent*>& created)
{
    for (const TFormObject& child : obj.children) {
        ctx.Line = child.line;
        const TClassInfo* info = TClassRegistry::Find(child.className);
        if (!info)
            ctx.Error("Class " + child.className + " not found");
        if (!info->Create)
            ctx.Error("Class " + child.className + " cannot be created");
        // Names must be unique in the whole root, not just among siblings, because Reference looks
        // them up there. Any number of components may go unnamed.
        if (!child.name.empty() && root.FindComponent(child.name))
            ctx.Error("A component named " + child.name + " already exists");
        TComponent* c = info->Create(&root);
        // The flags are set before the name and the properties, so setters can tell loading from a
        // later change. The component is also recorded before any setter runs, so if one throws,
        // the cleanup in ReadComponentText reaches it as well.
        c->SetComponentState(csLoading | csReading);
        created.push_back(c);
        c->SetName(child.name);
        // A component that is no control, such as a timer, gets no visual parent, and neither does
        // a control nested in something that is not a TWinControl. The parent is set before the
        // properties, so their setters already work on a parented control.
        if (auto* control = dynamic_cast<TControl*>(c)) {
            auto* parentControl = dynamic_cast<TWinControl*>(&parent);
            if (parentControl)
                control->SetParent(parentControl);
        }
        ApplyProperties(*c, info, child, ctx);
        ReadChildren(root, *c, child, ctx, created);
    }
}
} // namespace

// The root exists beforehand and is filled in here: its own properties first, then the children,
// then the queued references, then Loaded. Any error reaches the caller as an exception.
void ReadComponentText(TComponent& root, const std::string& text, const std::string& file)
{
    TFormObject obj = ParseFormText(text, file);
    TReadContext ctx;
    ctx.Root = &root;
    ctx.File = file;
    if (auto* form = dynamic_cast<TForm*>(&root))
        ctx.Handlers = &form->Handlers;
    ctx.Line = obj.line;
    const TClassInfo* info = TClassRegistry::ClassOf(root);
    const TClassInfo* named = TClassRegistry::Find(obj.className);
    // The text may name the root's own class or the registered class that ClassOf settled on. For
    // an unregistered form class derived from TForm, both its own name and "TForm" are accepted;
    // an unrelated class is refused before anything is changed.
    if (!SameText(obj.className, root.ClassName()) && named != info)
        ctx.Error("Definition of " + obj.className + " read into a " + root.ClassName());
    root.SetComponentState(csLoading | csReading);
    std::vector<TComponent*> created;
    auto* rootWin = dynamic_cast<TWinControl*>(&root);
    // Alignment is held back while bounds and parents are still arriving. Each way out below has
    // to call EnableAlign to match.
    if (rootWin)
        rootWin->DisableAlign();
    try {
        if (!obj.name.empty())
            root.SetName(obj.name);
        ApplyProperties(root, info, obj, ctx);
        ReadChildren(root, root, obj, ctx, created);
        // By now all children exist, so forward references can be found. Line goes back to the
        // property that made the reference.
        for (auto& [line, fix] : ctx.Fixups) {
            ctx.Line = line;
            fix();
        }
    } catch (...) {
        // Ends the loading state and the alignment hold, then passes the error on. Components
        // created so far are not removed: they stay with the root, and Loaded is not called for
        // them.
        for (TComponent* c : created)
            c->ClearComponentState(csLoading | csReading);
        root.ClearComponentState(csLoading | csReading);
        if (rootWin)
            rootWin->EnableAlign();
        throw;
    }
    // Loaded runs once everything is read, in creation order, the root last.
    for (TComponent* c : created)
        c->Loaded();
    root.Loaded();
    if (rootWin)
        rootWin->EnableAlign();
}

void ReadComponentResource(TComponent& root, const std::string& source)
{
    std::string path = source;
    if (source.rfind(":/", 0) != 0 && source.find('/') == std::string::npos &&
        source.find('.') == std::string::npos)
        path = ":/" + source + ".frm";
    QFile f(QString::fromStdString(path));
    std::string display = path.rfind(":/", 0) == 0 ? path.substr(2) : path;
    if (!f.open(QIODevice::ReadOnly))
        throw EReadError(display, 0, "Window definition not found");
    QByteArray bytes = f.readAll();
    ReadComponentText(root, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), display);
}

// The core classes and their properties ----------------------------------------------------------

void RegisterCoreClasses()
{
    TClassInfo& component = TClassRegistry::Add("TComponent", typeid(TComponent), nullptr);
    component.IsInstance = [](const TObject* o) { return dynamic_cast<const TComponent*>(o) != nullptr; };
    Prop<TComponent>(component, "Tag", [](TComponent& c, const TFormValue& v, TReadContext& ctx) {
        c.Tag = static_cast<intptr_t>(ctx.Integer(v));
    });
    Prop<TComponent>(component, "Name", [](TComponent& c, const TFormValue& v, TReadContext& ctx) {
        c.SetName(v.kind == TFormValue::vIdent ? v.text : ctx.String(v));
    });

    TClassInfo& control = TClassRegistry::Register<TControl, TComponent>("TControl", false);
    PropInt(control, "Left", &TControl::SetLeft);
    PropInt(control, "Top", &TControl::SetTop);
    PropInt(control, "Width", &TControl::SetWidth);
    PropInt(control, "Height", &TControl::SetHeight);
    PropInt(control, "ClientWidth", &TControl::SetClientWidth);
    PropInt(control, "ClientHeight", &TControl::SetClientHeight);
    PropEnum(control, "Align", &TControl::SetAlign,
             {{"alNone", alNone},
              {"alTop", alTop},
              {"alBottom", alBottom},
              {"alLeft", alLeft},
              {"alRight", alRight},
              {"alClient", alClient}});
    PropBool(control, "Visible", &TControl::SetVisible);
    PropBool(control, "Enabled", &TControl::SetEnabled);
    PropString(control, "Caption", &TControl::SetCaption);
    PropString(control, "Text", &TControl::SetText);
    PropColor(control, "Color", &TControl::SetColor);
    PropBool(control, "ParentColor", &TControl::SetParentColor);
    PropFont(control, "Font", &TControl::Font);
    PropBool(control, "ParentFont", &TControl::SetParentFont);
    PropString(control, "Hint", &TControl::SetHint);
    PropBool(control, "ShowHint", &TControl::SetShowHint);
    PropBool(control, "ParentShowHint", &TControl::SetParentShowHint);
    static const std::map<std::string, int> cursors = {{"crDefault", crDefault},
                                                       {"crNone", crNone},
                                                       {"crArrow", crArrow},
                                                       {"crCross", crCross},
                                                       {"crIBeam", crIBeam},
                                                       {"crSize", crSize},
                                                       {"crSizeNESW", crSizeNESW},
                                                       {"crSizeNS", crSizeNS},
                                                       {"crSizeNWSE", crSizeNWSE},
                                                       {"crSizeWE", crSizeWE},
                                                       {"crUpArrow", crUpArrow},
                                                       {"crHourGlass", crHourGlass},
                                                       {"crDrag", crDrag},
                                                       {"crNoDrop", crNoDrop},
                                                       {"crHSplit", crHSplit},
                                                       {"crVSplit", crVSplit},
                                                       {"crMultiDrag", crMultiDrag},
                                                       {"crSQLWait", crSQLWait},
                                                       {"crNo", crNo},
                                                       {"crHandPoint", crHandPoint}};
    PropEnum(control, "Cursor", &TControl::SetCursor, cursors);
    PropEnum(control, "DragCursor", &TControl::SetDragCursor, cursors);
    PropEnum(control, "DragMode", &TControl::SetDragMode,
             {{"dmManual", dmManual}, {"dmAutomatic", dmAutomatic}});
    PropEvent(control, "OnClick", &TControl::OnClick);
    PropEvent(control, "OnDblClick", &TControl::OnDblClick);
    PropEvent(control, "OnMouseDown", &TControl::OnMouseDown);
    PropEvent(control, "OnMouseMove", &TControl::OnMouseMove);
    PropEvent(control, "OnMouseUp", &TControl::OnMouseUp);
    PropEvent(control, "OnDragDrop", &TControl::OnDragDrop);
    PropEvent(control, "OnDragOver", &TControl::OnDragOver);
    PropEvent(control, "OnEndDrag", &TControl::OnEndDrag);
    for (const char* name : {"ParentCtl3D", "Ctl3D", "IsControl", "DesignSize"})
        PropIgnored(control, name);

    TClassInfo& win = TClassRegistry::Register<TWinControl, TControl>("TWinControl", false);
    PropBool(win, "TabStop", &TWinControl::SetTabStop);
    PropInt(win, "TabOrder", &TWinControl::SetTabOrder);
    PropEvent(win, "OnKeyDown", &TWinControl::OnKeyDown);
    PropEvent(win, "OnKeyPress", &TWinControl::OnKeyPress);
    PropEvent(win, "OnKeyUp", &TWinControl::OnKeyUp);
    PropEvent(win, "OnEnter", &TWinControl::OnEnter);
    PropEvent(win, "OnExit", &TWinControl::OnExit);

    TClassRegistry::Register<TCustomControl, TWinControl>("TCustomControl");
    TClassRegistry::Register<TGraphicControl, TControl>("TGraphicControl");

    TClassInfo& form = TClassRegistry::Register<TForm, TCustomControl>("TForm");
    PropEnum(form, "BorderStyle", &TForm::SetBorderStyle,
             {{"bsNone", bsNone},
              {"bsSingle", bsSingle},
              {"bsSizeable", bsSizeable},
              {"bsDialog", bsDialog},
              {"bsToolWindow", bsToolWindow},
              {"bsSizeToolWin", bsSizeToolWin}});
    PropSet(form, "BorderIcons", &TForm::SetBorderIcons,
            {{"biSystemMenu", biSystemMenu},
             {"biMinimize", biMinimize},
             {"biMaximize", biMaximize},
             {"biHelp", biHelp}});
    PropEnum(form, "Position", &TForm::SetPosition,
             {{"poDesigned", poDesigned},
              {"poDefault", poDefault},
              {"poDefaultPosOnly", poDefaultPosOnly},
              {"poDefaultSizeOnly", poDefaultSizeOnly},
              {"poScreenCenter", poScreenCenter}});
    PropEnum(form, "FormStyle", &TForm::SetFormStyle,
             {{"fsNormal", fsNormal},
              {"fsMDIChild", fsMDIChild},
              {"fsMDIForm", fsMDIForm},
              {"fsStayOnTop", fsStayOnTop}});
    PropBool(form, "KeyPreview", &TForm::SetKeyPreview);
    PropComponent(form, "ActiveControl", &TForm::SetActiveControl);
    PropEvent(form, "OnCreate", &TForm::OnCreate);
    PropEvent(form, "OnShow", &TForm::OnShow);
    PropEvent(form, "OnHide", &TForm::OnHide);
    PropEvent(form, "OnClose", &TForm::OnClose);
    PropEvent(form, "OnCloseQuery", &TForm::OnCloseQuery);
    PropEvent(form, "OnDestroy", &TForm::OnDestroy);
    PropEvent(form, "OnActivate", &TForm::OnActivate);
    PropEvent(form, "OnDeactivate", &TForm::OnDeactivate);
    PropEvent(form, "OnPaint", &TForm::OnPaint);
    PropEvent(form, "OnResize", &TForm::OnResize);
    for (const char* name : {"PixelsPerInch", "TextHeight", "Scaled", "OldCreateOrder", "AutoScroll",
                             "WindowState", "HorzScrollBar.Visible", "VertScrollBar.Visible"})
        PropIgnored(form, name);

    TClassInfo& timer = TClassRegistry::Register<TTimer, TComponent>("TTimer");
    PropBool(timer, "Enabled", &TTimer::SetEnabled);
    PropInt(timer, "Interval", &TTimer::SetInterval);
    PropEvent(timer, "OnTimer", &TTimer::OnTimer);
}
