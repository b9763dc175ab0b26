#pragma once
// Looking up the controls a window definition names, once, as the window is made.
#include <stdexcept>
#include <string>
#include "platform/ui/classes.h"

// The component of that name owned by owner, of class T. A definition without it, or with a
// component of another class under that name, is a fault of the program's own resources, so it
// raises std::logic_error ("The <whose> has no <name>") rather than leaving a null to be checked.
template <class T> T* FormPart(const TComponent& owner, const char* name, const char* whose)
{
    auto* part = dynamic_cast<T*>(owner.FindComponent(name));
    if (!part)
        throw std::logic_error(std::string("The ") + whose + " has no " + name);
    return part;
}
