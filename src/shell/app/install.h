// The one place where every subsystem fills its members of the earlier subsystems' hook tables and
// registers its built-ins.
//
// Main thread only; called once, by the program's start-up, before any step that may call a hook.
#pragma once

void subsystems_install();
