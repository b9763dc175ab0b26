#pragma once
// The desktop clipboard. A bitmap put on it is a real image there, which other programs can
// paste.
#include <string>

class TBitmap;

enum : int { CF_TEXT = 1, CF_BITMAP = 2 };

class TClipboard {
public:
    // Puts a copy of the bitmap on the clipboard, replacing what was there.
    void Assign(const TBitmap& bitmap);
    void Assign(const TBitmap* bitmap);
    // Whether the clipboard holds data of the format now.
    bool HasFormat(int format) const;
    // The clipboard's image as a bitmap; false (and out untouched) when it holds none.
    bool GetBitmap(TBitmap& out) const;
    // The clipboard's text (UTF-8), empty when it holds none; SetAsText replaces what was there.
    std::string AsText() const;
    void SetAsText(const std::string& text);
    void Clear();
};

// The application's clipboard object.
TClipboard* Clipboard();
