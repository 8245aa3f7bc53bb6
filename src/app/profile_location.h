// SPDX-License-Identifier: GPL-3.0-or-later
// Where the profile file lives: beside the executable for portable use, else in the user's
// configuration folder. No Qt, so the choice is tested on its own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillom {

struct ProfileLocation {
    // The profile file's path, as UTF-8 text (the executable's folder as the caller gave it).
    std::string path;
    // The folder holding the file may not exist yet: the first save creates it.
    bool create_folder = false;
    // Named on the command line (--profile): the window says which file it is.
    bool chosen = false;
};

// UTF-8 text as a path. On Windows a plain std::string would pass through the ANSI code page;
// so a folder named in any script (a player's "D:\游戏\...") keeps its name there too.
std::filesystem::path PathFromUtf8(std::string_view text);

// The choice itself, from plain values. `exe_folder` is the executable's folder and
// `exe_folder_writable` whether files can be made in it; `xdg_config_home` and `home` are the
// environment's values ("" when unset). A writable executable folder keeps the profile beside
// the program, as a portable copy expects. Otherwise it goes to
// $XDG_CONFIG_HOME/quillom/TheSets.txt, or ~/.config/quillom/TheSets.txt when XDG_CONFIG_HOME
// is unset, empty or relative (a relative one is ignored, as the XDG rules say). With no home
// either, the profile stays beside the executable, where saving may fail and the program keeps
// running with what it has.
ProfileLocation ChooseProfileLocation(std::string_view exe_folder, bool exe_folder_writable,
                                      std::string_view xdg_config_home, std::string_view home);

// The profile's location for this process: on Linux and other POSIX systems the choice above
// with the folder's access rights, the environment and, without HOME, the user's home from the
// password database. On Windows always beside the executable.
ProfileLocation ProfileLocationFor(std::string_view exe_folder);

// The profile file named on the command line (UTF-8), made absolute against the current
// folder so that the window names it in full; a symbolic link stays a link, so that saves
// replace what it points to as they do at the default place. It must be usable as
// ProfileLocationProblem tells, with a folder that exists: otherwise `error` says why and the
// result's path is empty.
ProfileLocation ProfileLocationFromOption(std::string_view file, std::string& error);

// Why the profile at `where` cannot be used, as one line for standard error ("quillom: cannot
// use the profile '...': ..."); empty when it can. A profile cannot be used when nothing could
// read it or when no save could put a file in its place: something other than a file stands
// there (a folder, a named pipe, a device such as /dev/null, a socket), a file cannot be read
// (no right to read it), the name cannot be looked up (a loop of links, a path longer than the
// system allows), or its folder is missing and, where `create_folder` allows making it, cannot
// be made (a read-only home). A file that can be read but not written is the player's frozen
// profile and can be used.
std::string ProfileLocationProblem(const ProfileLocation& where);

} // namespace quillom
