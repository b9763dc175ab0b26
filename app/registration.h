#pragma once
// The program's own classes that its window definitions name (app/, help/, controls/, nav/), after
// those of the components and the class library. Call once before the first window is made;
// calling again does nothing.
void RegisterProgramClasses();
