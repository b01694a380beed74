// The version dialog (with the development options in a development run) and the user-support
// dialog of the help menu.
#pragma once

// ABOUTDIALOG, or ABOUTDIALOG_DEBUG when development is set (a development run).
void about_dialog(bool development);
// USERSUPPORT.
void user_support_dialog();
