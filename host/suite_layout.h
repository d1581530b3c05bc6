#pragma once
// Where the suite's files stand relative to one another. In the build folder the launcher and
// the programs share bin/; in an installed tree the launcher is in bin/, the programs in a
// library folder of their own and the samples under share/. Every path is found from the
// executable that asks, so a tree works wherever it was unpacked.

#include <array>
#include <filesystem>
#include <optional>

namespace pq {

inline constexpr const char* kLauncherName = "pixelquilter";
// The part of the launcher, beside the programs, that `pixelquilter` hands a run over to that
// may show the window or the terminal.
inline constexpr const char* kMonitorsLauncherName = "pixelquilter-monitors";
inline constexpr std::array<const char*, 3> kSuitePrograms = {"PQMENU.EXE", "PQEDIT.EXE",
                                                              "PQSHOW.EXE"};

// The folder of the suite's programs for the launcher at `launcher`: its own folder when a suite
// program stands there, else the installed library folder.
std::filesystem::path programs_folder_of_launcher(const std::filesystem::path& launcher);

// The launcher for the program at `program`: the one beside it, else, for a program in an
// installed tree's library folder, the one in the tree's bin/. The path is given even when no
// launcher is there.
std::filesystem::path launcher_of_program(const std::filesystem::path& program);

// A part of the launcher at `launcher` (kMonitorsLauncherName): in its
// programs' folder.
std::filesystem::path launcher_part_of(const std::filesystem::path& launcher, const char* part);

// The folder of the sample posters given to a new drive folder, for the launcher at `launcher`.
std::filesystem::path samples_folder_of_launcher(const std::filesystem::path& launcher);

// The suite's icon, SIZE x SIZE pixels, for the launcher at `launcher` (the PNG of the desktop's
// icon theme).
std::filesystem::path icon_of_launcher(const std::filesystem::path& launcher, int size);

// This process's own executable, links resolved; none when /proc does not tell.
std::optional<std::filesystem::path> own_executable();

}  // namespace pq
