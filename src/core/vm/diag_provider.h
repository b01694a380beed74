// The script machine's side of diag's script_provider: the current thread's frames as script objects
// and lines, the values on its stack, the watch list and skipping. Start-up calls it before anything
// can report.
#pragma once

void diag_provider_install();
