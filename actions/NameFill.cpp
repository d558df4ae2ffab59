/*
 * Runs one fixed UPDATE over the window's connection and then shows the completion text; should
 * Execute throw, the status keeps its old text.
 */
#include "NameFill.h"

#include "StatusTexts.h"

#include "ado/ADOCommand.h"
#include "ui/Edit.h"

namespace actions {

void nameFill(const ItemWindow& window)
{
    auto* command = new ado::TADOCommand(&window.owner);
    command->SetConnection(&window.connection);
    command->SetCommandText(std::string(kNameFillCommand));
    command->Execute();
    window.status.SetText(completionText());
}

} // namespace actions
