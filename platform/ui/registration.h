#pragma once
// The classes of the class library that window definitions can name: the core (TComponent,
// TControl, TForm, TTimer ...), the standard controls and the save dialog. Call once before the
// first definition is read; calling again does nothing.
void RegisterUiClasses();
