#pragma once
// The components window definitions can name (outline, star spinner, caption bar, shadowed label,
// entry-command controller), after the class library's own classes. Call once before the first
// definition is read; calling again does nothing.
void RegisterComponentClasses();
