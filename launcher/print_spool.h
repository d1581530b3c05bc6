#pragma once
// Where print runs wait until the launcher has passed them on: a session folder of this
// launcher's own in the user's spool folder ($XDG_STATE_HOME/pixelquilter/spool, else
// ~/.local/state/pixelquilter/spool; a folder of the user's own under TMPDIR when neither can be
// made), held locked while the launcher runs. A session folder that can be locked is one whose
// launcher is gone, killed before it passed its runs on: its runs are found at the next start.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/printer_port.h"

namespace pq {

// $XDG_STATE_HOME/pixelquilter/spool when that is an absolute path, else
// $HOME/.local/state/pixelquilter/spool; none without either.
std::optional<std::filesystem::path> user_spool_folder(const char* xdg_state_home,
                                                       const char* home);

struct SpoolRun {
  std::filesystem::path path;
  SpoolRunName name;
};

// A spool folder's runs in printing order. Runs still being written are taken only when
// `unfinished_too`.
std::vector<SpoolRun> runs_in(const std::filesystem::path& folder, bool unfinished_too);

// The runs that launchers now gone left in the user's spool folders, for a launcher that has no
// spool of its own to take them over: it names them.
std::vector<std::filesystem::path> runs_left_by_gone_launchers();

class PrintSpool {
 public:
  // Makes and locks this launcher's session folder. Null, with `error` set, when no spool folder
  // can be made.
  static std::unique_ptr<PrintSpool> make(std::string* error);
  PrintSpool(const PrintSpool&) = delete;
  PrintSpool& operator=(const PrintSpool&) = delete;
  // The lock goes with the launcher; the folder stays when it keeps refused jobs.
  ~PrintSpool();

  const std::filesystem::path& folder() const { return folder_; }

  // Moves the runs of gone launchers in as this session's next runs, numbered on from
  // `*runs_begun`, which it counts up; the emptied folders go. Gives how many it moved.
  int take_over_left_runs(uint32_t* runs_begun);

  // Removes the folder when nothing is left in it.
  void remove_if_empty();

 private:
  PrintSpool(std::filesystem::path folder, int lock) : folder_(std::move(folder)), lock_(lock) {}

  std::filesystem::path folder_;
  int lock_;
};

}  // namespace pq
