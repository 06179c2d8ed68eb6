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
// its descriptor and sets path and name, or -1. Until removeScriptFile(path), the file is also
// removed when the program is ended by SIGINT, SIGTERM or SIGHUP, which then end it as before.
int createScriptFile(const std::string& dir, std::string& path, std::string& name);
// Removes a file createScriptFile made.
void removeScriptFile(const std::string& path);

// 128 bits from the kernel's random source, as 32 hexadecimal digits; empty when it gave none.
std::string randomHex();

} // namespace winsys::kwin
