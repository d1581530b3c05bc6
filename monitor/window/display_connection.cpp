#include "monitor/window/display_connection.h"

#include <SDL.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "monitor/window/x_error_filter.h"

namespace pq {
namespace {

// SDL falls back to drivers that show nothing when it finds no display. A person asked for a
// window they can see, so those count only when SDL_VIDEODRIVER names them.
bool shows_nothing(const char* driver) {
  if (driver == nullptr) return true;
  const std::string_view name(driver);
  if (name != "offscreen" && name != "dummy" && name != "evdev") return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked == nullptr || name != asked;
}

bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// SDL asks the desktop's session bus for an input method, which the PC keyboard has no use for.
// Where there is no session bus, libdbus would "autolaunch" one: it forks from this process,
// which already has threads, and runs dbus-launch, which leaves a bus daemon behind. A child
// forked while another thread held the allocator's lock can hang before its exec, and the window
// never opens. So where no bus is there to be found, SDL is told there is none.
void skip_an_absent_session_bus() {
  if (is_set("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    struct stat bus {};
    if (stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

void connect_to_display() {
  if (!is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY") && !is_set("SDL_VIDEODRIVER")) {
    throw WindowUnavailable("no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  // With only an X display, SDL need not try Wayland (which complains on standard error when it
  // finds none). SDL_VIDEODRIVER in the environment still decides over this.
  if (!is_set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (is_set("DISPLAY")) filter_x_errors_of_gone_windows();
  skip_an_absent_session_bus();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* display = std::getenv(is_set("WAYLAND_DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY");
    throw WindowUnavailable(std::string("the display ") + (display ? display : "") +
                            " cannot be reached (" + SDL_GetError() + ")");
  }
  if (shows_nothing(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw WindowUnavailable("no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY works)");
  }
}

bool window_display_available() {
  try {
    connect_to_display();
  } catch (const WindowUnavailable&) {
    return false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

}  // namespace pq
