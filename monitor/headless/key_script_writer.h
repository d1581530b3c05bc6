#pragma once
// The way back from keystrokes to a key script: the token that types a key, so that a session
// recorded in the window or the terminal plays again through the headless monitor.

#include <string>

#include "monitor/headless/key_script.h"

namespace pq {

// The script text that gives `key`: a character as itself ("<lt>" for "<"), a named token
// (<Enter>, <Up>, <F1>, <Ctrl-A>, <Alt-X>, <Break>), else <code N> or <scan N>. The token gives
// the same character code and scan code where the script has one for that pair; otherwise (a
// character typed on a key of a layout other than the US one) the same character code, which is
// all a program sees of a key that gives a character.
std::string script_token_for(const ScriptKey& key);

}  // namespace pq
