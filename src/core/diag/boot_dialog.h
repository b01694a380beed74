// The start-up box: one modeless notice shown while start-up does long work (the folder scan of a
// development run), from a dialog template of the program's resources. Main thread only.
#pragma once
#include "platform/os_window.h"

// Closes the box already shown, if any, then shows the named template ("NAMECACHE", the only one)
// over owner (0: none), centred on the screen, and pumps messages. -1 when the template does not
// exist, else 0.
int boot_dialog_show(os_window owner, const char* template_name);

// Closes the box and pumps messages: 1 when none was open, else 0.
int boot_dialog_close();

// The template of the box shown now, nullptr when none is.
const char* boot_dialog_template();
