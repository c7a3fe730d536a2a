#pragma once

// The names of the commands every document application has (file, edit, print, quit). Menus,
// validation and handlers use these constants, never string literals, so that a misspelt
// command does not compile. A command's name is its identifier, letter for letter.

#include <QString>

#define KEYMORA_COMMAND(name) inline const QString name = QStringLiteral(#name);

namespace StandardCommand {
KEYMORA_COMMAND(newDocument)
KEYMORA_COMMAND(openDocument)
KEYMORA_COMMAND(performClose)
KEYMORA_COMMAND(saveDocument)
KEYMORA_COMMAND(saveDocumentAs)
KEYMORA_COMMAND(revertDocumentToSaved)
KEYMORA_COMMAND(runPageLayout)
KEYMORA_COMMAND(printDocument)
KEYMORA_COMMAND(undo)
KEYMORA_COMMAND(redo)
KEYMORA_COMMAND(cut)
KEYMORA_COMMAND(copy)
KEYMORA_COMMAND(paste)
KEYMORA_COMMAND(selectAll)
KEYMORA_COMMAND(openPreferences)
KEYMORA_COMMAND(terminate)
} // namespace StandardCommand
