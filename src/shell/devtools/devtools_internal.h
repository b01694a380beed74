// What the files of the development aids share.
#pragma once

// The editors started and not yet ended are reaped.
void editors_reap();
// The parts' own state back to the start (tests).
void compiler_state_clear();
void editor_state_clear();
void presentation_state_clear();
