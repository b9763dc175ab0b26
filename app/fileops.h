#pragma once
// The main window's file operations: copying the selected image's file into another directory,
// deleting it, and creating directories through the tree.
#include <string>

class TMainForm;

class TFileOperations {
public:
    explicit TFileOperations(TMainForm& form) : form_(form) {}

    // Copies the selected entry's file into a directory the user chooses, under the entry's name.
    void CopySelected();
    // Deletes the selected entry's file, once the user agrees, and its entry.
    void DeleteSelected();
    // Adds a directory the user names below the tree's, through the tree.
    void AddDirectory();

private:
    // The catalogue index under the grid's current cell, or -1 when there is no entry to act on.
    int selectedEntry() const;
    // The selected file as the program names it: the tree's directory and the real file name.
    std::string sourceDosPath(const std::string& hostPath) const;
    // A name longer than 79 characters would have been cut to another file's, so nothing acts on it.
    bool sourceFits(const std::string& hostPath) const;
    void focusGrid();

    TMainForm& form_;
};
