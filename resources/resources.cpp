// The window definitions and pictures are compiled into this object library by rcc; every
// executable links the library's objects directly, so the resource data registers itself at
// start-up without an explicit initialisation call.
