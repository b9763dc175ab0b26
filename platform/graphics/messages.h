#pragma once
// Messages the class library and the image libraries beneath it print on their own (warnings of
// the PNG decoder and the like). A command whose standard error carries its own reports turns
// them off, so that nothing but those reports appears there.
void SilenceLibraryMessages();
