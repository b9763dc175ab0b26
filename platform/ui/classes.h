#pragma once
// The base of the class library: objects, persistent objects, components with owners, string
// lists and the event delegates that window definitions bind by handler name.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>
#include "platform/dos/sysutils.h"

using Word = uint16_t;
using Byte = uint8_t;

class TObject {
public:
    virtual ~TObject() = default;
    // The class's registered name ("TPanel"); classes that are not registered answer their C++
    // type name.
    virtual std::string ClassName() const;
};

// Something whose state can be copied from another object of a compatible kind. Assign raises
// EConvertError when the source cannot be copied.
class TPersistent : public TObject {
public:
    virtual void Assign(const TPersistent& source);
};

// Delegates. Event properties are plain std::function values; the form reader binds them to
// methods of the owning form by handler name (THandlerTable).
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TComponentStateFlag : unsigned {
    csLoading = 1,
    csReading = 2,
    csDesigning = 4,
    csDestroying = 8,
};
using TComponentState = unsigned;

enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name);
    TComponentState ComponentState() const { return state_; }
    bool Loading() const { return (state_ & csLoading) != 0; }
    bool Designing() const { return (state_ & csDesigning) != 0; }
    bool Destroying() const { return (state_ & csDestroying) != 0; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    TComponent* FindComponent(const std::string& name) const; // case-insensitive, owned only
    void InsertComponent(TComponent* c);
    void RemoveComponent(TComponent* c);
    // Asks to be told (Notification) when `c` goes away although this component does not own it.
    void FreeNotification(TComponent* c);
    // Destroys the component as its owner does: BeforeDestruction runs first, while the whole
    // object is still there, then the destructors. A plain delete skips BeforeDestruction.
    void Free();

    // Told after the component and all of its owner's components have been read.
    virtual void Loaded();
    // Told when a component that this one owns, or asked to watch, is inserted or removed.
    virtual void Notification(TComponent* c, TOperation op);

    // The form reader and designers set these.
    void SetComponentState(TComponentState add) { state_ |= add; }
    void ClearComponentState(TComponentState remove) { state_ &= ~remove; }

    // Free-form value for the program's own use.
    intptr_t Tag = 0;

protected:
    // Runs once, from Free (and so from the owner's DestroyComponents and a form's Release),
    // before any destructor: the last moment at which a virtual call reaches the whole object.
    virtual void BeforeDestruction() {}
    // Frees the owned components, newest first. Destructors of classes whose components need the
    // whole object (forms, the application) call it first; ~TComponent calls it as well.
    void DestroyComponents();

private:
    TComponent* owner_ = nullptr;
    std::string name_;
    TComponentState state_ = 0;
    bool beforeDestructionDone_ = false;
    std::vector<TComponent*> components_;
    std::set<TComponent*> notifyees_;
};

// A list of strings, each with an attached object reference (not owned).
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual TObject* GetObject(int index) const = 0;
    virtual void PutObject(int index, TObject* obj) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    virtual int Add(const std::string& s);
    int AddObject(const std::string& s, TObject* obj);
    void AddStrings(const TStrings& other);
    int IndexOf(const std::string& s) const; // case-insensitive, as the class library compares
    std::string operator[](int index) const { return Get(index); }
    // All lines, each followed by CR LF.
    std::string Text() const;
    // Splits at CR LF, LF or CR; a final line end adds no empty line.
    void SetText(const std::string& text);
    void Assign(const TPersistent& source) override;
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    int UpdateCount() const { return updateCount_; }

private:
    int updateCount_ = 0;
};

class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* obj) override;
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;

    // A sorted list keeps its strings in case-insensitive order and Add inserts in place.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    int Add(const std::string& s) override;

private:
    void CheckIndex(int index) const;
    struct Item {
        std::string text;
        TObject* object = nullptr;
    };
    std::vector<Item> items_;
    bool sorted_ = false;
};

// A component could not be named or placed as asked.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// Raised for a handler the window definition names that the form does not have, or whose
// arguments do not fit the event.
class EHandlerError : public Exception {
public:
    using Exception::Exception;
};

// The methods of a form that window definitions may bind to events, by name. A form registers
// its handlers in its constructor, before it reads its definition:
//     Handlers.Add("CopyBmpClick", this, &TMainForm::CopyBmpClick);
class THandlerTable {
public:
    template <class Form, class R, class... Args>
    void Add(const std::string& name, Form* self, R (Form::*method)(Args...))
    {
        std::function<R(Args...)> fn = [self, method](Args... args) -> R {
            return (self->*method)(std::forward<Args>(args)...);
        };
        table_[Key(name)] = Entry{name, std::any(fn)};
    }
    template <class Sig> void AddFunction(const std::string& name, std::function<Sig> fn)
    {
        table_[Key(name)] = Entry{name, std::any(std::move(fn))};
    }
    bool Contains(const std::string& name) const { return table_.count(Key(name)) != 0; }
    // The handler of that name as a delegate of the signature the event has; raises
    // EHandlerError when there is none or it takes other arguments.
    template <class Sig> std::function<Sig> Find(const std::string& name) const
    {
        auto it = table_.find(Key(name));
        if (it == table_.end())
            throw EHandlerError("Handler " + name + " not found");
        if (auto* fn = std::any_cast<std::function<Sig>>(&it->second.fn))
            return *fn;
        throw EHandlerError("Handler " + name + " does not fit the event");
    }

private:
    static std::string Key(const std::string& name);
    struct Entry {
        std::string name;
        std::any fn;
    };
    std::map<std::string, Entry> table_;
};

std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
