#pragma once

// The application's menus: every command a menu item can send, with its title and key,
// and the layout of the menu bar that each document window builds. Commands that no
// open responder performs show disabled.

class CommandRegistry;

// Registers the commands and sets the main menu. Done once at start-up.
void installMainMenu(CommandRegistry& registry);
