#pragma once
// The form reader: window definitions (resources/*.frm) read into live components through a
// class registry and per-class property tables. See platform/ui/NOTES.md for the format and for
// how a control registers its class and properties.
//
//   object MainForm: TMainForm
//     Caption = 'Icon-to-Bitmap  Conversion Tool'#13'second line'
//     Left = $32
//     Font.Style = [fsBold]
//     OnShow = FormShow
//     object TopPanel: TPanel
//       Align = alTop
//       Lines.Strings = ('one' 'two')
//     end
//   end
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include "platform/dos/streams.h"
#include "platform/graphics/colors.h"
#include "platform/ui/classes.h"

class TBitmap;

// A malformed definition, an unknown class, property or handler raises EReadError (declared with
// the streams) whose message names file and line.

struct TFormValue {
    enum Kind { vInteger, vString, vIdent, vSet, vList, vBinary };
    Kind kind = vInteger;
    int64_t integer = 0;
    std::string text;               // string contents, identifier, binary bytes
    std::vector<std::string> items; // set elements
    std::vector<TFormValue> list;   // list elements
    int line = 0;
};

struct TFormProperty {
    std::string name; // may be dotted: "Font.Color"
    TFormValue value;
    int line = 0;
};

struct TFormObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<TFormProperty> properties;
    std::vector<TFormObject> children;
};

// Parses a definition; raises EReadError naming `file` and the line for malformed text. Bounded
// in depth and size, safe on any input.
TFormObject ParseFormText(const std::string& text, const std::string& file);

class TReadContext;
using TPropSetter = std::function<void(TComponent& c, const TFormValue& v, TReadContext& ctx)>;

struct TClassInfo {
    std::string Name;
    const TClassInfo* Parent = nullptr;
    std::function<TComponent*(TComponent* owner)> Create; // null for abstract classes
    std::function<bool(const TObject*)> IsInstance;
    const std::type_info* Type = nullptr;
    std::map<std::string, TPropSetter> Props; // keyed by upper-case name
    int Depth() const { return Parent ? Parent->Depth() + 1 : 0; }
};

// A window definition can name a class only once it is registered: each layer registers its
// classes with one function (RegisterUiClasses in platform/ui/registration.h, and so on up), which
// every program, test program or tool that reads definitions calls before the first one.
class TClassRegistry {
public:
    // Registers T (derived from Base, which must be registered before) under `name`. A name
    // registered again keeps its entry and the properties it has.
    template <class T, class Base> static TClassInfo& Register(const std::string& name, bool creatable = true)
    {
        const TClassInfo* base = FindByType(typeid(Base));
        if (!base)
            BaseMissing(name);
        TClassInfo& info = Add(name, typeid(T), base);
        if (creatable)
            info.Create = [](TComponent* owner) -> TComponent* { return new T(owner); };
        info.IsInstance = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
        return info;
    }
    // For the root class of the hierarchy (TComponent).
    static TClassInfo& Add(const std::string& name, const std::type_info& type, const TClassInfo* parent);
    static const TClassInfo* Find(const std::string& name);
    static const TClassInfo* FindByType(const std::type_info& type);
    // The most derived registered class the object belongs to.
    static const TClassInfo* ClassOf(const TObject& o);
    static const TPropSetter* FindProperty(const TClassInfo* info, const std::string& name);

private:
    // A class registered before its base would silently lose the base's properties.
    [[noreturn]] static void BaseMissing(const std::string& name);
};

class TReadContext {
public:
    TComponent* Root = nullptr;
    const THandlerTable* Handlers = nullptr;
    std::string File;
    int Line = 0;
    [[noreturn]] void Error(const std::string& what) const { throw EReadError(File, Line, what); }

    int64_t Integer(const TFormValue& v) const;
    int IntegerIn(const TFormValue& v, int64_t lo, int64_t hi) const;
    bool Boolean(const TFormValue& v) const;
    std::string String(const TFormValue& v) const;
    std::string Ident(const TFormValue& v) const;
    TColor Color(const TFormValue& v) const;
    int Enum(const TFormValue& v, const std::map<std::string, int>& values) const;
    unsigned Set(const TFormValue& v, const std::map<std::string, unsigned>& bits) const;
    std::vector<std::string> Strings(const TFormValue& v) const;
    // Loads resources/bitmaps/<name>.xpm named by a string or identifier value.
    void Picture(const TFormValue& v, TBitmap& out) const;
    template <class Sig> std::function<Sig> Handler(const TFormValue& v) const
    {
        std::string name = Ident(v);
        if (!Handlers)
            Error("No handler table for " + name);
        try {
            return Handlers->Find<Sig>(name);
        } catch (const EHandlerError& e) {
            Error(e.Message());
        }
    }
    // A reference to another component of the form by name, resolved when the whole definition
    // has been read.
    void Reference(const TFormValue& v, std::function<void(TComponent*)> assign);

    std::vector<std::pair<int, std::function<void()>>> Fixups;
};

// Typed property helpers for registration:
//     auto& info = TClassRegistry::Register<TPanel, TCustomControl>("TPanel");
//     PropEnum<TPanel>(info, "BevelOuter", &TPanel::SetBevelOuter, {{"bvNone", 0}, ...});
template <class T>
void Prop(TClassInfo& info, const std::string& name,
          std::function<void(T&, const TFormValue&, TReadContext&)> fn)
{
    info.Props[UpperCase(name)] = [fn](TComponent& c, const TFormValue& v, TReadContext& ctx) {
        T* t = dynamic_cast<T*>(&c);
        if (!t)
            ctx.Error("Property does not belong to " + c.ClassName());
        fn(*t, v, ctx);
    };
}
template <class T, class S> void PropInt(TClassInfo& info, const std::string& name, void (T::*setter)(S))
{
    Prop<T>(info, name, [setter](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*setter)(static_cast<S>(ctx.IntegerIn(v, INT32_MIN, INT32_MAX)));
    });
}
template <class T> void PropBool(TClassInfo& info, const std::string& name, void (T::*setter)(bool))
{
    Prop<T>(info, name,
            [setter](T& t, const TFormValue& v, TReadContext& ctx) { (t.*setter)(ctx.Boolean(v)); });
}
template <class T>
void PropString(TClassInfo& info, const std::string& name, void (T::*setter)(const std::string&))
{
    Prop<T>(info, name,
            [setter](T& t, const TFormValue& v, TReadContext& ctx) { (t.*setter)(ctx.String(v)); });
}
template <class T> void PropColor(TClassInfo& info, const std::string& name, void (T::*setter)(TColor))
{
    Prop<T>(info, name,
            [setter](T& t, const TFormValue& v, TReadContext& ctx) { (t.*setter)(ctx.Color(v)); });
}
template <class T, class E>
void PropEnum(TClassInfo& info, const std::string& name, void (T::*setter)(E),
              std::map<std::string, int> values)
{
    Prop<T>(info, name, [setter, values](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*setter)(static_cast<E>(ctx.Enum(v, values)));
    });
}
template <class T, class S>
void PropSet(TClassInfo& info, const std::string& name, void (T::*setter)(S),
             std::map<std::string, unsigned> bits)
{
    Prop<T>(info, name, [setter, bits](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*setter)(static_cast<S>(ctx.Set(v, bits)));
    });
}
template <class T, class L>
void PropStrings(TClassInfo& info, const std::string& name, L* (T::*getter)() const)
{
    Prop<T>(info, name, [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        L* list = (t.*getter)();
        list->Clear();
        for (const std::string& s : ctx.Strings(v))
            list->Add(s);
    });
}
template <class T, class Sig>
void PropEvent(TClassInfo& info, const std::string& name, std::function<Sig> T::*field)
{
    Prop<T>(info, name,
            [field](T& t, const TFormValue& v, TReadContext& ctx) { t.*field = ctx.Handler<Sig>(v); });
}
template <class T, class C>
void PropComponent(TClassInfo& info, const std::string& name, void (T::*setter)(C*))
{
    Prop<T>(info, name, [setter, name](T& t, const TFormValue& v, TReadContext& ctx) {
        T* target = &t;
        TReadContext* context = &ctx;
        int line = ctx.Line;
        ctx.Reference(v, [target, setter, context, line, name](TComponent* c) {
            C* typed = dynamic_cast<C*>(c);
            if (c && !typed) {
                context->Line = line;
                context->Error("Component " + c->Name() + " does not fit " + name);
            }
            (target->*setter)(typed);
        });
    });
}
// Properties the stored definitions may carry that this platform has no use for.
void PropIgnored(TClassInfo& info, const std::string& name);
// Font.Name, Font.Height, Font.Size, Font.Color, Font.Style, Font.Pitch, Font.CharSet for a
// font reached through getter (prefix "Font" or another).
class TFont;
template <class T> void PropFont(TClassInfo& info, const std::string& prefix, TFont* (T::*getter)() const);

// Reads a definition into root: root's own properties, and its components created with root as
// owner (controls get their enclosing object as parent). `source` is a resource name ("icomain"
// for ":/icomain.frm"), a Qt resource path (":/x.frm") or a file path.
void ReadComponentResource(TComponent& root, const std::string& source);
// The same on a definition text already in memory.
void ReadComponentText(TComponent& root, const std::string& text, const std::string& file);

// Loads resources/bitmaps/<name>.xpm (compiled in) into out; false when there is no such picture.
bool LoadBitmapResource(const std::string& name, TBitmap& out);

// Identifiers of colours: clBlack ... clWhite and the system colours (clBtnFace, ...).
bool IdentToColor(const std::string& ident, TColor& out);

#include "platform/graphics/font.h"
template <class T> void PropFont(TClassInfo& info, const std::string& prefix, TFont* (T::*getter)() const)
{
    Prop<T>(info, prefix + ".Name", [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*getter)()->SetName(ctx.String(v));
    });
    Prop<T>(info, prefix + ".Height", [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*getter)()->SetHeight(ctx.IntegerIn(v, -32768, 32767));
    });
    Prop<T>(info, prefix + ".Size", [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*getter)()->SetSize(ctx.IntegerIn(v, -32768, 32767));
    });
    Prop<T>(info, prefix + ".Color", [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*getter)()->SetColor(ctx.Color(v));
    });
    Prop<T>(info, prefix + ".Style", [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*getter)()->SetStyle(static_cast<TFontStyles>(ctx.Set(v, {{"fsBold", fsBold},
                                                                     {"fsItalic", fsItalic},
                                                                     {"fsUnderline", fsUnderline},
                                                                     {"fsStrikeOut", fsStrikeOut}})));
    });
    Prop<T>(info, prefix + ".Pitch", [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        (t.*getter)()->SetPitch(
            static_cast<TFontPitch>(ctx.Enum(v, {{"fpDefault", 0}, {"fpVariable", 1}, {"fpFixed", 2}})));
    });
    Prop<T>(info, prefix + ".Charset", [getter](T& t, const TFormValue& v, TReadContext& ctx) {
        if (v.kind == TFormValue::vIdent)
            (t.*getter)()->SetCharSet(ctx.Enum(
                v,
                {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2}, {"OEM_CHARSET", 255}}));
        else
            (t.*getter)()->SetCharSet(ctx.IntegerIn(v, 0, 255));
    });
}
