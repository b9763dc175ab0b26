#pragma once
// The main window's commands that are not file operations: the caption bar's numbered buttons,
// the button designer on the right (glyph position, caption, the test button, the stretch
// handles and their size label) and the way to the about box.

class TMainForm;
enum TCaptionButton : int;

class TMainCommands {
public:
    explicit TMainCommands(TMainForm& form) : form_(form) {}

    // The end of the show step: the pop-up's lines and place, the handles on the test button.
    void ShowStep();
    void CaptionButton(TCaptionButton button);
    // The about box beside the window.
    void ShowAbout();
    // The test button's glyph goes where the checked radio button says.
    void PlaceGlyph();
    void ShowButtonCaption();
    void ShowSizer();
    void ShowButtonSize();

private:
    TMainForm& form_;
};
