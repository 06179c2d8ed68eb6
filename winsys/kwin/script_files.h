// SPDX-License-Identifier: MIT
// script_files.h: the private files KWin loads the utility's scripts from.
#pragma once

#include <string>

namespace winsys::kwin {

// Whether dir is a place only this user can reach: a directory itself (no link) that this user
// owns and no one else may enter or write. False, with a sentence saying why, for any other.
bool privateDirectory(const std::string& dir, std::string* why);

// A new script file in dir, opened for writing: created there and then (O_EXCL, mode 0600, no
// link followed) under a name nobody can tell in advance, which KWin then loads it by. Returns
// its descriptor and sets path and name, or -1.
int createScriptFile(const std::string& dir, std::string& path, std::string& name);

} // namespace winsys::kwin
