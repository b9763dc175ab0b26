#include "platform/components/ovccontroller.h"
#include "platform/ui/formreader.h"

TOvcController::TOvcController(TComponent* owner) : TComponent(owner)
{
    SetTable("Default", true);
    SetTable("WordStar", false);
    SetTable("Grid", false);
}

bool TOvcController::IsActive(const std::string& name) const
{
    for (const Table& t : tables_)
        if (SameText(t.name, name))
            return t.active;
    return false;
}

void TOvcController::SetTable(const std::string& name, bool active)
{
    // A name that matches without regard to case is updated in place and keeps its first spelling
    // and position, so each name is held once.
    for (Table& t : tables_)
        if (SameText(t.name, name)) {
            t.active = active;
            return;
        }
    tables_.push_back({name, active});
}

void RegisterController()
{
    auto& info = TClassRegistry::Register<TOvcController, TComponent>("TOvcController");
    // A list of table names, each followed by True when the table is active; numbers (stored
    // table data) are passed over.
    Prop<TOvcController>(info, "EntryCommands.TableList",
                         [](TOvcController& c, const TFormValue& v, TReadContext& ctx) {
                             if (v.kind != TFormValue::vList)
                                 ctx.Error("A list of command tables expected");
                             c.ClearTables();
                             std::string last;
                             for (const TFormValue& item : v.list) {
                                 if (item.kind == TFormValue::vString) {
                                     last = item.text;
                                     c.SetTable(last, false);
                                 } else if (item.kind == TFormValue::vIdent && !last.empty()) {
                                     c.SetTable(last, ctx.Boolean(item));
                                 }
                             }
                         });
    for (const char* p : {"Epoch", "EntryOptions", "Left", "Top"})
        PropIgnored(info, p);
}
