#pragma once
// The entry-command controller of the spinner's component pack: a non-visual component that
// holds the named command tables of the pack's entry fields and which of them are active. The
// program places one on its main window and calls nothing on it.
#include <string>
#include <vector>
#include "platform/ui/classes.h"

class TOvcController : public TComponent {
public:
    // A new controller holds "Default" (active), "WordStar" and "Grid".
    explicit TOvcController(TComponent* owner);

    int TableCount() const { return static_cast<int>(tables_.size()); }
    const std::string& TableName(int index) const { return tables_.at(static_cast<size_t>(index)).name; }
    bool TableActive(int index) const { return tables_.at(static_cast<size_t>(index)).active; }
    // Case-insensitive; false for a table it does not hold.
    bool IsActive(const std::string& name) const;
    // Adds the table when it is not there yet.
    void SetTable(const std::string& name, bool active);
    void ClearTables() { tables_.clear(); }

private:
    struct Table {
        std::string name;
        bool active = false;
    };
    std::vector<Table> tables_;
};
