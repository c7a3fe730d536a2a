#pragma once

// The names of the application's own commands (those its delegate performs). The main menu,
// the windows' buttons and the delegate's handlers use these constants, never string
// literals, so that a misspelt command does not compile.

#include "platform/ui/standard_commands.h"

namespace ApplicationCommand {
KEYMORA_COMMAND(showPasswordMaker)
KEYMORA_COMMAND(calcNewPasswordInPasswordMaker)
KEYMORA_COMMAND(checkForLastReleaseAvailable)
KEYMORA_COMMAND(selectStartupDoc)
KEYMORA_COMMAND(testOpenStartupDoc)
KEYMORA_COMMAND(showInFinderStartupDoc)
KEYMORA_COMMAND(clearStartupSelectedDoc)
KEYMORA_COMMAND(UseFrontDocumentAsStartupDoc)
KEYMORA_COMMAND(openPreferencesAtSenderTagTab)
KEYMORA_COMMAND(useDefaulltCharsForDisambiguator)
KEYMORA_COMMAND(openUserGuide)
KEYMORA_COMMAND(visitUs)
KEYMORA_COMMAND(webSite)
KEYMORA_COMMAND(visitAppUrl)
KEYMORA_COMMAND(visitTwitter)
KEYMORA_COMMAND(twitter)
KEYMORA_COMMAND(emailUs)
KEYMORA_COMMAND(emailSupport)
} // namespace ApplicationCommand

// Menus whose items are made when they open (CommandRegistry::setMenuProvider).
namespace ApplicationMenu {
KEYMORA_COMMAND(recentDocuments)
} // namespace ApplicationMenu
