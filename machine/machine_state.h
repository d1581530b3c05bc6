#pragma once
// The virtual PC's hardware state: what the CGA adapter, the keyboard BIOS, the speaker and the
// printer port hold.
//
// This is one plain struct with no pointers and no constructor, so that the launcher can place
// it in shared memory and every program of a chain (they replace one another with execve)
// attaches to the same screen, keyboard buffer and speaker, as the programs of a PC share its
// hardware. Unit tests keep one in ordinary memory.
//
// Only the fields that two processes touch at once are atomics: the key buffer's indices, the
// counters that the program and its monitor sleep on (futex words) and the monitor's bell.

#include <atomic>
#include <cstdint>

namespace pq {

inline constexpr int kTextRows = 25;
inline constexpr int kMaxTextColumns = 80;
inline constexpr int kPixelRows = 200;
inline constexpr int kMaxPixelColumns = 640;
// The BIOS keeps keystrokes in a ring of 16 slots, of which 15 can hold a key: a full ring
// refuses the next key with a beep.
inline constexpr int kKeyBufferSlots = 16;
inline constexpr uint32_t kMachineMagic = 0x51505043;  // "CPPQ"
inline constexpr uint32_t kMachineLayoutVersion = 6;
// Room for an absolute host path in the printer port's state.
inline constexpr int kPrinterPathBytes = 4096;
// A print run's title: the DOS name of the file it was printed from, NUL-terminated.
inline constexpr int kPrintTitleBytes = 16;

enum class VideoMode : uint8_t {
  text40 = 0,       // 40 x 25 text
  text80 = 1,       // 80 x 25 text
  graphics320 = 2,  // "mode 1": 320 x 200, colours 0 to 3, 40 x 25 text cells of 8 x 8 pixels
  graphics640 = 3,  // "mode 2": 640 x 200, colours 0 and 1, 80 x 25 text cells of 8 x 8 pixels
};

struct VideoState {
  VideoMode mode;
  // Text modes show these character codes (a 40-column mode uses columns 0 to 39). Graphics
  // modes have no cells: a written character is only pixels there.
  uint8_t cells[kTextRows][kMaxTextColumns];
  // Colour number of every pixel, row by row; the 320-pixel mode uses the first 320 of a row.
  uint8_t pixels[kPixelRows][kMaxPixelColumns];
  uint8_t cursor_row;     // 1 to 25
  uint8_t cursor_column;  // 1 to the text width
  uint8_t cursor_shown;   // the hardware cursor is visible (only during line input)
  uint8_t cursor_insert;  // the cursor has the insert-mode shape (lower half block)
  uint8_t key_line_shown;
  // Bumped after every change of the picture, so that a monitor redraws only when needed.
  std::atomic<uint32_t> generation;
};

struct Keystroke {
  uint8_t code;  // character code, 0 for keys that produce no character
  uint8_t scan;  // the PC keyboard's scan code
};

// The ring has one writer, the monitor, and one reader, the program, and no lock: a side killed
// in the middle of an operation leaves nothing held that the other would wait for. Only the
// reader moves `head`. The writer moves the tail and raises the break, both in the one word
// `input`, so that keys typed ahead together with a break appear in one step; the reader
// changes `input` only to clear the break. Indices are read modulo the ring's size, so even a
// word out of range points into the ring.
inline constexpr uint32_t kInputTailMask = kKeyBufferSlots - 1;
inline constexpr uint32_t kInputBreak = 0x100;

struct KeyboardState {
  Keystroke ring[kKeyBufferSlots];
  std::atomic<uint32_t> head;   // next keystroke to take; head == tail means empty
  std::atomic<uint32_t> input;  // the next free slot, and kInputBreak while a break is pending
  // Futex words. `arrivals` is bumped whenever a key or a break is put in, and a program that
  // found the buffer empty sleeps on it. `waits` is bumped every time a program finds the buffer
  // empty, and a monitor that delivers keys one per wait sleeps on it.
  std::atomic<uint32_t> arrivals;
  std::atomic<uint32_t> waits;
};

enum class ToneKind : uint8_t {
  silent = 0,
  beep = 1,     // 800 Hz for about 0.22 s (control code 7)
  refusal = 2,  // line input's refusal: 1000 Hz for one clock tick, then 500 Hz for one tick
};

struct SpeakerState {
  ToneKind kind;     // what was last started; silent after it was stopped
  int64_t start_ns;  // CLOCK_MONOTONIC time at which it started
  int64_t end_ns;    // CLOCK_MONOTONIC time at which it ends by itself
  std::atomic<uint32_t> serial;  // bumped at every start or stop, for the monitor's audio
  uint32_t beeps;     // code-7 beeps since power-on
  uint32_t refusals;  // refusal beeps since power-on
};

// What the launcher put behind LPT1.
enum class PrinterSink : uint8_t {
  none = 0,   // the BIOS data area lists no printer port
  file = 1,   // every byte appended to the file at `path`
  spool = 2,  // each print run a file of its own in the folder at `path`, for the print queue
};

// A status that the port reports once it has taken `fault_after` characters, so that each
// printer error can be met without a printer.
enum class PrinterFault : uint8_t { none = 0, timeout = 1, fault = 2, paper = 3 };

struct PrinterState {
  PrinterSink sink;
  char path[kPrinterPathBytes];  // absolute, NUL-terminated
  PrinterFault fault;
  uint32_t fault_after;
  // Characters the port took since power-on, by every program of the chain.
  uint32_t accepted;
  // Print runs begun on the spool since power-on; numbers the runs' files in printing order.
  uint32_t runs_begun;
  // Futex word: bumped when a program has handed a print run over or the sink refused a
  // character (and by the launcher when it stops); the launcher, which passes the runs on and
  // tells the person what became of them, sleeps on it.
  std::atomic<uint32_t> runs_handed_over;
  // The file sink: the runs ended, and the title of the last one.
  std::atomic<uint32_t> file_runs_ended;
  char file_run_title[kPrintTitleBytes];
  // Refusals of the sink (a write or an open the host refused), and the host's errno for the
  // last one.
  std::atomic<uint32_t> sink_failures;
  int32_t sink_errno;
};

inline constexpr uint32_t kProgramNewsBytes = 160;

// What a program has to tell the person that its screen cannot show (where the editor kept a
// drawing it could not save): the text, NUL-terminated, then the futex word bumped, on which the
// launcher sleeps and which it bumps itself to stop.
struct ProgramNews {
  std::atomic<uint32_t> serial;
  char text[kProgramNewsBytes];
};

struct MachineState {
  uint32_t magic;           // kMachineMagic once powered on
  uint32_t layout_version;  // kMachineLayoutVersion
  VideoState video;
  KeyboardState keyboard;
  SpeakerState speaker;
  PrinterState printer;
  ProgramNews news;
  // Futex word of a monitor that sleeps until the machine changes (machine/monitor_bell.h).
  std::atomic<uint32_t> monitor_sleeping;
};

}  // namespace pq
