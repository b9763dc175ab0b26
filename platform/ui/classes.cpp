/*
 * Implements the ownership tree of components and the string lists built on a few virtual
 * primitives. A component joins its owner's list while it is constructed and leaves it in its
 * destructor, and components that watch one another are linked in both directions, so either may
 * go first. String lists report edits through Changed, which stays silent between BeginUpdate and
 * EndUpdate. Component names, list lookups, sorted order and handler keys share one comparison,
 * which folds ASCII letters only.
 */
#include "platform/ui/classes.h"

#include <algorithm>
#include <cxxabi.h>
#include <typeindex>
#include "platform/ui/formreader.h"

std::string UpperCase(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerCase(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Both sides are folded to upper case, which decides where punctuation falls: '_' (0x5F) sorts
// after 'Z' (0x5A), so "a_b" follows "aab".
int CompareText(const std::string& a, const std::string& b)
{
    std::string ua = UpperCase(a), ub = UpperCase(b);
    return ua < ub ? -1 : (ua == ub ? 0 : 1);
}

bool SameText(const std::string& a, const std::string& b)
{
    return CompareText(a, b) == 0;
}

std::string TObject::ClassName() const
{
    if (const TClassInfo* info = TClassRegistry::FindByType(typeid(*this)))
        return info->Name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(*this).name();
    std::free(demangled);
    // The class library knows classes by their plain names.
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TPersistent::Assign(const TPersistent& source)
{
    throw EConvertError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

// ---------------------------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner)
{
    // The owner's Notification runs here while only the TComponent part of this object exists, so
    // an override must not use it as its derived class yet.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    state_ |= csDestroying;
    // Those who watch this component forget it before it goes.
    for (TComponent* n : std::set<TComponent*>(notifyees_)) {
        // The back link goes first, so the watcher's own destructor will not reach for this dead
        // component. The loop walks a copy because a Notification override may change notifyees_.
        n->notifyees_.erase(this);
        n->Notification(this, opRemove);
    }
    notifyees_.clear();
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    state_ |= csDestroying;
    // Newest first, the reverse of creation.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // With both links cut, the child's destructor does not call back into RemoveComponent. The
        // loop looks at the list afresh each time, so a child that goes along with another is not
        // freed twice.
        c->owner_ = nullptr;
        c->Free();
    }
}

void TComponent::Free()
{
    if (!beforeDestructionDone_) {
        beforeDestructionDone_ = true;
        BeforeDestruction();
    }
    // Owned components end here as well, so they must come from new unless they are destroyed
    // before their owner.
    delete this;
}

void TComponent::SetName(const std::string& name)
{
    // Any number of siblings may be unnamed. A component finds itself when only the case of its
    // name changes, which is allowed; on a clash the old name stays.
    if (!name.empty() && owner_) {
        TComponent* other = owner_->FindComponent(name);
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
    }
    name_ = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return components_[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* c)
{
    if (c->owner_)
        c->owner_->RemoveComponent(c);
    c->owner_ = this;
    components_.push_back(c);
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c)
{
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it == components_.end())
        return;
    components_.erase(it);
    c->owner_ = nullptr;
    if (!Destroying())
        Notification(c, opRemove);
}

// The link works both ways: c is also told when this component goes. Repeated requests collapse in
// the sets.
void TComponent::FreeNotification(TComponent* c)
{
    if (!c || c == this)
        return;
    notifyees_.insert(c);
    c->notifyees_.insert(this);
}

void TComponent::Loaded()
{
    state_ &= ~(csLoading | csReading);
}

void TComponent::Notification(TComponent*, TOperation) {}

// ---------------------------------------------------------------------------------------------

int TStrings::Add(const std::string& s)
{
    int i = Count();
    Insert(i, s);
    return i;
}

int TStrings::AddObject(const std::string& s, TObject* obj)
{
    int i = Add(s);
    // Uses the index Add returned, since a sorted list may not have put the string at the end.
    PutObject(i, obj);
    return i;
}

void TStrings::AddStrings(const TStrings& other)
{
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

int TStrings::IndexOf(const std::string& s) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(Get(i), s))
            return i;
    return -1;
}

std::string TStrings::Text() const
{
    std::string r;
    for (int i = 0; i < Count(); ++i)
        r += Get(i) + "\r\n";
    return r;
}

void TStrings::SetText(const std::string& text)
{
    BeginUpdate();
    Clear();
    size_t start = 0;
    // For a, CR LF, CR LF, b the starts are 0, 3 and 5, giving the lines "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            Add(text.substr(start));
            break;
        }
        Add(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    EndUpdate();
}

void TStrings::Assign(const TPersistent& source)
{
    if (auto* s = dynamic_cast<const TStrings*>(&source)) {
        // Clearing first would empty the source when a list is assigned to itself.
        if (s == this)
            return;
        BeginUpdate();
        Clear();
        AddStrings(*s);
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::EndUpdate()
{
    // Nested updates report once, when the outermost ends, even if nothing changed; a surplus
    // EndUpdate is ignored.
    if (updateCount_ > 0 && --updateCount_ == 0)
        Changed();
}

void TStrings::Changed()
{
    if (updateCount_ == 0 && OnChange)
        OnChange(this);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

std::string TStringList::Get(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, const std::string& s)
{
    CheckIndex(index);
    items_[static_cast<size_t>(index)].text = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* obj)
{
    CheckIndex(index);
    items_[static_cast<size_t>(index)].object = obj;
    Changed();
}

void TStringList::Insert(int index, const std::string& s)
{
    // A sorted list ignores the index, even one out of range, and lets Add choose the place.
    if (sorted_) {
        Add(s);
        return;
    }
    if (index < 0 || index > Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, Item{s, nullptr});
    Changed();
}

int TStringList::Add(const std::string& s)
{
    if (!sorted_)
        return TStrings::Add(s);
    // Equal strings go after those present: adding "B" to a, b, c returns 2.
    auto it = std::upper_bound(items_.begin(), items_.end(), s, [](const std::string& v, const Item& item) {
        return CompareText(v, item.text) < 0;
    });
    int index = static_cast<int>(it - items_.begin());
    items_.insert(it, Item{s, nullptr});
    Changed();
    return index;
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    if (items_.empty())
        return;
    items_.clear();
    Changed();
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == sorted_)
        return;
    sorted_ = sorted;
    if (sorted_) {
        // Strings that differ only in case keep their relative order, and objects move with their
        // text. Turning sorting off leaves the order as it is and reports no change.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return CompareText(a.text, b.text) < 0; });
        Changed();
    }
}

// Names differing only in case share one entry, so a later registration replaces the earlier.
std::string THandlerTable::Key(const std::string& name)
{
    return UpperCase(name);
}
