// The text-entry dialog of the scripts' enter_string$.
#pragma once
#include <string>

// Shows ENTER_STRING with the prompt and the default text; gives the text entered (at most 2047
// bytes) when OK is pressed, which is the only way the dialog ends.
std::string enter_string_dialog(const std::string& prompt, const std::string& default_text);
