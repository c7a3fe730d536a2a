/*
 * Builds the application's command table and menu bar in two passes. The first pass registers, in
 * one flat list, every command together with its title, keyboard shortcut and whether it is
 * checkable. The second pass gives the nested layout of the menu bar: a top-level submenu named
 * after the application, then File, Edit, Record, View, Window and Help, where View holds a
 * Columns submenu and a Column Presets submenu. That layout refers to commands only by their
 * action strings.
 */
#include "shell/main_menu.h"

#include "document/document_commands.h"
#include "platform/ui/commands.h"
#include "shell/application_commands.h"

#include <QKeySequence>

namespace {

// One row of the registration table. Rows are written as brace lists in field order. An omitted
// checkable field takes the default false. A `{}` in the shortcut place value-initialises an empty
// QKeySequence, which gives the command no key. Thirteen rows set checkable: Show Passwords in
// Table, Edit Record Content and the eleven column switches.
struct Item {
    // A reference, not a copy, bound to the command constant named in the row. That constant must
    // therefore outlive the table, which only lives for the call to installMainMenu.
    const QString& action;
    const char* title;
    QKeySequence shortcut;
    // Marks commands whose menu items carry a check state. These are the on/off view toggles. The
    // column preset commands are left unchecked, because they act once rather than toggle.
    bool checkable = false;
};

// Shorthand for a menu entry that names a command by its action string alone. This keeps the long
// layout in installMainMenu readable.
MenuEntry cmd(const QString& action)
{
    return MenuEntry::command(action);
}

} // namespace

void installMainMenu(CommandRegistry& registry)
{
    // Rows are grouped in the order of the menus they mainly serve. The order here only affects
    // registration, not the menu layout. Standard keys such as QKeySequence::Save resolve to each
    // platform's own binding and may be empty where the platform defines none. The fixed keys
    // written as strings, such as Ctrl+Shift+G, Ctrl+L and Ctrl+D, are all different from one
    // another. Any new fixed key should be kept distinct from these.
    const Item items[] = {
        // Application
        {StandardCommand::openPreferences, "Preferences\u2026", QKeySequence::Preferences},
        {ApplicationCommand::checkForLastReleaseAvailable, "Software Update\u2026", {}},
        {ApplicationCommand::showPasswordMaker, "Password Generator", QKeySequence(QStringLiteral("Ctrl+Shift+G"))},
        // Ctrl+Q as every desktop binds it, also where the platform's key scheme names none.
        {StandardCommand::terminate, "Quit Keymora", QKeySequence(QStringLiteral("Ctrl+Q"))},
        // File
        {StandardCommand::newDocument, "New", QKeySequence::New},
        {StandardCommand::openDocument, "Open\u2026", QKeySequence::Open},
        {StandardCommand::performClose, "Close", QKeySequence::Close},
        {StandardCommand::saveDocument, "Save", QKeySequence::Save},
        {StandardCommand::saveDocumentAs, "Save As\u2026", QKeySequence::SaveAs},
        {StandardCommand::revertDocumentToSaved, "Revert to Saved", {}},
        {DocumentCommand::lockDocument, "Lock Document", QKeySequence(QStringLiteral("Ctrl+L"))},
        {DocumentCommand::documentPassword, "Change Master Password\u2026", {}},
        {DocumentCommand::importFromTextFile, "Import from Text File\u2026", {}},
        {DocumentCommand::exportToTextFile, "Export to Text File\u2026", {}},
        {DocumentCommand::exportAllToTextFile, "Export All to Text File\u2026", {}},
        {StandardCommand::runPageLayout, "Page Setup\u2026", {}},
        {StandardCommand::printDocument, "Print\u2026", QKeySequence::Print},
        // Edit
        {StandardCommand::undo, "Undo", QKeySequence::Undo},
        {StandardCommand::redo, "Redo", QKeySequence::Redo},
        {StandardCommand::cut, "Cut", QKeySequence::Cut},
        {StandardCommand::copy, "Copy", QKeySequence::Copy},
        {StandardCommand::paste, "Paste", QKeySequence::Paste},
        {StandardCommand::selectAll, "Select All", QKeySequence::SelectAll},
        {DocumentCommand::makeToolbarSearchFieldFirstResponder, "Find", QKeySequence::Find},
        // Record
        {DocumentCommand::addRow, "New Record", QKeySequence(QStringLiteral("Ctrl+Shift+N"))},
        {DocumentCommand::duplicateRow, "Duplicate Record", QKeySequence(QStringLiteral("Ctrl+D"))},
        {DocumentCommand::deleteRow, "Delete Record", {}},
        {DocumentCommand::copyName, "Copy Name", {}},
        {DocumentCommand::copyUrl, "Copy URL", {}},
        {DocumentCommand::copyAccount, "Copy Account", {}},
        {DocumentCommand::copyUserID, "Copy User ID", QKeySequence(QStringLiteral("Ctrl+Shift+U"))},
        {DocumentCommand::copyPassword, "Copy Password", QKeySequence(QStringLiteral("Ctrl+Shift+C"))},
        {DocumentCommand::copyPin, "Copy PIN", {}},
        {DocumentCommand::copySecurity, "Copy Security", {}},
        {DocumentCommand::copyEmail, "Copy Email", {}},
        {DocumentCommand::copyNote, "Copy Note", {}},
        {DocumentCommand::copyCategory, "Copy Category", {}},
        {DocumentCommand::openUrl, "Open URL", QKeySequence(QStringLiteral("Ctrl+U"))},
        {DocumentCommand::pushAndPull, "Push User ID and Pull Password", QKeySequence(QStringLiteral("Ctrl+Shift+P"))},
        {DocumentCommand::showPushAndPullHelp, "Push and Pull Help\u2026", {}},
        {DocumentCommand::editCategoriesSheet, "Edit Categories\u2026", {}},
        {DocumentCommand::emailListSheet, "Email List\u2026", {}},
        {DocumentCommand::phoneListSheet, "Phone List\u2026", {}},
        // View
        {DocumentCommand::showPasswordsInTable, "Show Passwords in Table", {}, true},
        {DocumentCommand::editContentToggle, "Edit Record Content", QKeySequence(QStringLiteral("Ctrl+E")), true},
        {DocumentCommand::toggleCollapseExpandMainView, "Show or Hide Record Details", {}},
        {DocumentCommand::switchColumnVisibilityCategory, "Category", {}, true},
        {DocumentCommand::switchColumnVisibilityUrl, "Url", {}, true},
        {DocumentCommand::switchColumnVisibilityAccount, "Account", {}, true},
        {DocumentCommand::switchColumnVisibilityUserID, "User ID", {}, true},
        {DocumentCommand::switchColumnVisibilityPassword, "Password", {}, true},
        {DocumentCommand::switchColumnVisibilityPin, "Pin", {}, true},
        {DocumentCommand::switchColumnVisibilitySecurity, "Security", {}, true},
        {DocumentCommand::switchColumnVisibilityEmail, "Email", {}, true},
        {DocumentCommand::switchColumnVisibilityCreatedDate, "Created", {}, true},
        {DocumentCommand::switchColumnVisibilityModifiedDate, "Modified", {}, true},
        {DocumentCommand::switchColumnVisibilityUsageCount, "Usage Count", {}, true},
        {DocumentCommand::setColumnVisibilityCompact, "Compact", {}},
        {DocumentCommand::setColumnVisibilityCompactPlusCMA, "Compact with Dates and Usage", {}},
        {DocumentCommand::setColumnVisibilityAll, "All Columns", {}},
        {DocumentCommand::setColumnVisibilityAllMinusCMA, "All Columns without Dates and Usage", {}},
        {DocumentCommand::setCurrentToCustomTableSettings, "Custom Columns", {}},
        {DocumentCommand::defineCustomTableSettingsToCurrent, "Keep Current Columns as Custom", {}},
        // Help
        {ApplicationCommand::openUserGuide, "Keymora User Guide", QKeySequence::HelpContents},
        {ApplicationCommand::visitUs, "Keymora Web Site", {}},
        {ApplicationCommand::visitAppUrl, "Keymora Product Page", {}},
        {ApplicationCommand::visitTwitter, "Orvane on Twitter", {}},
        {ApplicationCommand::emailUs, "Email Support\u2026", {}},
    };
    for (const Item& item : items)
        registry.registerCommand({item.action, QString::fromUtf8(item.title), item.shortcut,
                                  item.checkable});

    // Assigning through mainMenu() replaces the whole layout, so calling this again keeps only the
    // last assignment. Separators split each submenu into groups. Open Recent is a provided entry
    // whose items come from ApplicationMenu::recentDocuments rather than from the table. A command
    // only appears in the menu bar if it is named here. Being registered above is not enough.
    registry.mainMenu() = {
        MenuEntry::submenu(
            QStringLiteral("Keymora"),
            {cmd(StandardCommand::openPreferences), MenuEntry::separator(), cmd(StandardCommand::terminate)}),
        MenuEntry::submenu(
            QStringLiteral("File"),
            {cmd(StandardCommand::newDocument), cmd(StandardCommand::openDocument),
             MenuEntry::provided(QStringLiteral("Open Recent"), ApplicationMenu::recentDocuments),
             MenuEntry::separator(), cmd(StandardCommand::performClose), cmd(StandardCommand::saveDocument),
             cmd(StandardCommand::saveDocumentAs), cmd(StandardCommand::revertDocumentToSaved),
             MenuEntry::separator(), cmd(DocumentCommand::lockDocument),
             cmd(DocumentCommand::documentPassword), MenuEntry::separator(),
             cmd(DocumentCommand::importFromTextFile), cmd(DocumentCommand::exportToTextFile),
             cmd(DocumentCommand::exportAllToTextFile), MenuEntry::separator(),
             cmd(StandardCommand::runPageLayout), cmd(StandardCommand::printDocument)}),
        MenuEntry::submenu(QStringLiteral("Edit"),
                           {cmd(StandardCommand::undo), cmd(StandardCommand::redo), MenuEntry::separator(),
                            cmd(StandardCommand::cut), cmd(StandardCommand::copy),
                            cmd(StandardCommand::paste), cmd(StandardCommand::selectAll),
                            MenuEntry::separator(),
                            cmd(DocumentCommand::makeToolbarSearchFieldFirstResponder)}),
        MenuEntry::submenu(QStringLiteral("Record"), {cmd(DocumentCommand::addRow),
                                                      cmd(DocumentCommand::duplicateRow),
                                                      cmd(DocumentCommand::deleteRow),
                                                      MenuEntry::separator(),
                                                      cmd(DocumentCommand::copyName),
                                                      cmd(DocumentCommand::copyUrl),
                                                      cmd(DocumentCommand::copyAccount),
                                                      cmd(DocumentCommand::copyUserID),
                                                      cmd(DocumentCommand::copyPassword),
                                                      cmd(DocumentCommand::copyPin),
                                                      cmd(DocumentCommand::copySecurity),
                                                      cmd(DocumentCommand::copyEmail),
                                                      cmd(DocumentCommand::copyNote),
                                                      cmd(DocumentCommand::copyCategory),
                                                      MenuEntry::separator(),
                                                      cmd(DocumentCommand::openUrl),
                                                      cmd(DocumentCommand::pushAndPull),
                                                      cmd(DocumentCommand::showPushAndPullHelp),
                                                      MenuEntry::separator(),
                                                      cmd(DocumentCommand::editCategoriesSheet),
                                                      cmd(DocumentCommand::emailListSheet),
                                                      cmd(DocumentCommand::phoneListSheet)}),
        MenuEntry::submenu(
            QStringLiteral("View"),
            {cmd(DocumentCommand::showPasswordsInTable), cmd(DocumentCommand::editContentToggle),
             cmd(DocumentCommand::toggleCollapseExpandMainView), MenuEntry::separator(),
             MenuEntry::submenu(QStringLiteral("Columns"),
                                {cmd(DocumentCommand::switchColumnVisibilityCategory),
                                 cmd(DocumentCommand::switchColumnVisibilityUrl),
                                 cmd(DocumentCommand::switchColumnVisibilityAccount),
                                 cmd(DocumentCommand::switchColumnVisibilityUserID),
                                 cmd(DocumentCommand::switchColumnVisibilityPassword),
                                 cmd(DocumentCommand::switchColumnVisibilityPin),
                                 cmd(DocumentCommand::switchColumnVisibilitySecurity),
                                 cmd(DocumentCommand::switchColumnVisibilityEmail),
                                 cmd(DocumentCommand::switchColumnVisibilityCreatedDate),
                                 cmd(DocumentCommand::switchColumnVisibilityModifiedDate),
                                 cmd(DocumentCommand::switchColumnVisibilityUsageCount)}),
             MenuEntry::submenu(QStringLiteral("Column Presets"),
                                {cmd(DocumentCommand::setColumnVisibilityCompact),
                                 cmd(DocumentCommand::setColumnVisibilityCompactPlusCMA),
                                 cmd(DocumentCommand::setColumnVisibilityAll),
                                 cmd(DocumentCommand::setColumnVisibilityAllMinusCMA), MenuEntry::separator(),
                                 cmd(DocumentCommand::setCurrentToCustomTableSettings),
                                 cmd(DocumentCommand::defineCustomTableSettingsToCurrent)})}),
        MenuEntry::submenu(QStringLiteral("Window"), {cmd(ApplicationCommand::showPasswordMaker)}),
        MenuEntry::submenu(QStringLiteral("Help"),
                           {cmd(ApplicationCommand::openUserGuide), MenuEntry::separator(),
                            cmd(ApplicationCommand::visitUs), cmd(ApplicationCommand::visitAppUrl),
                            cmd(ApplicationCommand::visitTwitter), cmd(ApplicationCommand::emailUs)}),
    };
}
