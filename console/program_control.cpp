#include "console/program_control.h"

#include <utility>

#include "console/console_error.h"
#include "console/control_flow.h"

namespace pq {

ProgramControl::ProgramControl(Screen& screen) : screen_(screen) {}

void ProgramControl::set_error_trap(int handler_line) { trap_.handler_line = handler_line; }

// The runner catches these, so that a restart or an end leaves every line that led to it at once,
// however deep the program was.
void ProgramControl::resume_at(int line) { throw ResumeRequest{line}; }
void ProgramControl::restart_program() { throw RestartRequest{}; }
void ProgramControl::end_program() { throw EndRequest{}; }

void ProgramControl::set_program_arguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
}

void ProgramControl::set_program_loader(ProgramLoader loader) { loader_ = std::move(loader); }

void ProgramControl::set_program_recogniser(ProgramRecogniser recogniser) {
  recogniser_ = std::move(recogniser);
}

void ProgramControl::set_file_closer(std::function<void()> close_all_files) {
  close_all_files_ = std::move(close_all_files);
}

void ProgramControl::set_device_shutdown(std::function<void()> shut_down) {
  shut_down_devices_ = std::move(shut_down);
}

void ProgramControl::close_open_files() {
  if (close_all_files_) close_all_files_();
}

void ProgramControl::shut_down_devices() {
  if (shut_down_devices_) shut_down_devices_();
}

}  // namespace pq
