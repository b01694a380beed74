// The input subsystem's part of start-up: the hooks it serves and its built-ins.
#pragma once

void input_install();
// The start-up steps: CapsLock off, the Space key's meaning, the IME off, the joysticks from JoyUse.
void input_startup();
