// The dialogs' part of the start-up wiring: the user settings' loader and accessors, the dialogs the
// built-ins of the script engine open, and the settings built-ins.
#pragma once

void dialogs_install();
