// Joysticks as keys: every 10 ms the selected joysticks are read and each change of their bits
// becomes a key press or release on our own message queue, while the window has the focus.
//
// Bits of a joystick: 1 button 1 or 3, 2 button 2 or 4, 4 left, 8 right, 16 up, 32 down (an axis
// beyond a third of its travel from the centre).
//
// Main thread only.
#pragma once
#include <cstdint>

constexpr int joystick_none = -1;
constexpr int joystick_both = 2;

// The bits of joystick 0 or 1, -1 when it cannot be read.
int32_t joystick_read(int which);
// From the main loop: acts at most every 10 ms, nothing while no joystick is selected.
void joystick_poll();
// 0 joystick 0, 1 joystick 1, 2 both; any other value switches polling off.
void joystick_select(int which);
int joystick_selected();
// 1: the selection drives Esc, Enter and the cursor keys; 2: two players (Z X I M J L for player
// one, Right Left and the keypad's 8 2 4 6 for player two on joystick 1). Releases every key a
// mapping can press.
void joystick_key_mode(int mode);
// The selection for a JoyUse setting: 0 none, 1 joystick 0, 2 both.
int joystick_selection_of_use(int use);

void joystick_state_clear();
