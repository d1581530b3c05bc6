#pragma once
// How a name given to the file operations is read: a drive or a device before a colon, then the
// 11 positions of the 8+3 form, filled in order. Every malformed name is error 52.

#include <array>

#include "console/text.h"
#include "host/dos_names.h"

namespace pq {

enum class Device { none, keyboard, screen, printer1, printer2, printer3, cassette, com1, com2 };

// 8 positions of name and 3 of extension; positions left over are spaces.
using NameForm = std::array<char, 11>;

struct FileTarget {
  Device device = Device::none;
  char drive = 'C';  // upper case; meaningful for disk files only
  NameForm form{};
};

// `wildcards`: "?" stands for any character and "*" fills the rest of its part with "?", as in
// a listing's pattern. A disk name with no position filled is kept as all spaces.
FileTarget read_file_name(const Text& typed, bool wildcards);

bool is_blank(const NameForm& form);
// The 8+3 name of a form without wildcards, case as typed.
DosName dos_name_of(const NameForm& form);
// The form of a host's 8+3 name.
NameForm form_of(const DosName& name);
// Position by position without regard to ASCII letter case; "?" in the pattern matches
// anything, the blank padding included.
bool form_matches(const NameForm& pattern, const NameForm& form);

}  // namespace pq
