#pragma once

// The names of the password document's commands. The main menu, the document's validation
// and its handlers use these constants, never string literals, so that a misspelt command
// does not compile. A command's name is its identifier, letter for letter.

#include "platform/ui/standard_commands.h"

namespace DocumentCommand {
// the document body
KEYMORA_COMMAND(lockDocument)
KEYMORA_COMMAND(makeToolbarSearchFieldFirstResponder)
KEYMORA_COMMAND(toggleCollapseExpandMainView)
KEYMORA_COMMAND(editContentToggle)
KEYMORA_COMMAND(switchShowClearPassword)
// DecryptEncrypt
KEYMORA_COMMAND(documentPassword)
// RecordManagement
KEYMORA_COMMAND(addRow)
KEYMORA_COMMAND(duplicateRow)
KEYMORA_COMMAND(deleteRow)
// CategoryManagement
KEYMORA_COMMAND(editCategoriesSheet)
// EmailManagement
KEYMORA_COMMAND(emailListSheet)
KEYMORA_COMMAND(insertEmailFromPopup)
KEYMORA_COMMAND(phoneListSheet)
// UserDataTools
KEYMORA_COMMAND(copyName)
KEYMORA_COMMAND(copyUrl)
KEYMORA_COMMAND(copyAccount)
KEYMORA_COMMAND(copyUserID)
KEYMORA_COMMAND(copyPassword)
KEYMORA_COMMAND(copyPin)
KEYMORA_COMMAND(copySecurity)
KEYMORA_COMMAND(copyEmail)
KEYMORA_COMMAND(copyNote)
KEYMORA_COMMAND(copyCategory)
KEYMORA_COMMAND(openUrl)
KEYMORA_COMMAND(pushAndPull)
// ImportExport
KEYMORA_COMMAND(importFromTextFile)
KEYMORA_COMMAND(exportToTextFile)
KEYMORA_COMMAND(exportAllToTextFile)
// TableManagement
KEYMORA_COMMAND(showPasswordsInTable)
KEYMORA_COMMAND(switchColumnVisibilityCategory)
KEYMORA_COMMAND(switchColumnVisibilityUrl)
KEYMORA_COMMAND(switchColumnVisibilityAccount)
KEYMORA_COMMAND(switchColumnVisibilityUserID)
KEYMORA_COMMAND(switchColumnVisibilityPassword)
KEYMORA_COMMAND(switchColumnVisibilityPin)
KEYMORA_COMMAND(switchColumnVisibilitySecurity)
KEYMORA_COMMAND(switchColumnVisibilityEmail)
KEYMORA_COMMAND(switchColumnVisibilityCreatedDate)
KEYMORA_COMMAND(switchColumnVisibilityModifiedDate)
KEYMORA_COMMAND(switchColumnVisibilityUsageCount)
KEYMORA_COMMAND(setColumnVisibilityCompact)
KEYMORA_COMMAND(setColumnVisibilityCompactPlusCMA)
KEYMORA_COMMAND(setColumnVisibilityAll)
KEYMORA_COMMAND(setColumnVisibilityAllMinusCMA)
KEYMORA_COMMAND(setCurrentToCustomTableSettings)
KEYMORA_COMMAND(defineCustomTableSettingsToCurrent)
} // namespace DocumentCommand
