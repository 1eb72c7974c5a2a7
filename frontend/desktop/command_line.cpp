/*
 * Reads the arguments, has prepare_launch turn the paths into a launch, and hands the program to
 * run. Messages normally go to standard error. When files had problems and no terminal would show
 * them, main stores the program and a message in two statics and runs program_after_message
 * instead, which shows the message and then calls the program. Both statics must be set before run
 * starts.
 */
#include "frontend/desktop/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/screens.h"
#include "frontend/desktop/prepare.h"
#include "frontend/run.h"
#include "textui/eingabe.h"

#ifndef KALOSKOP_VERSION
// Used when the build defines no version; --version then prints "kaloskop 0".
#define KALOSKOP_VERSION "0"
#endif

namespace frontend::desktop {

namespace {

const char* const usage_line = "usage: kaloskop [--] [FILE|FOLDER]...\n";

// The raw string ends at the first closing parenthesis directly followed by a double quote, so the
// text itself must not contain that pair.
const char* const help_text =
    R"(usage: kaloskop [--] [FILE|FOLDER]...
       kaloskop --export OUT FILE [options]    (kaloskop --export --help)

Kaloskop shows molecule models: a text-mode menu lists the molecule files of
a data folder, and choosing one shows it as shaded balls and bond lines that
the keyboard and the mouse turn, zoom and mirror.

Without arguments the menu lists the data folder of the saved options (at
first the sample molecules). A FILE in any format the molecule converter
reads (PDB, mmCIF, CIF, SDF/MOL, MOL2, XYZ, SMILES, Alchemy, ..., and the
viewer's own *.mol and *.dat as they are) opens straight into its view;
Escape leads to the menu, which lists the files given. A FOLDER opens the
menu on its molecules. Files are converted once, into ~/.cache/kaloskop;
an unchanged file is not converted again. The options (key s in the menu)
are kept in ~/.local/share/kaloskop/kaloskop.cfg.

  --help      this text
  --version   the version, one line
  --          the arguments after it are files (one named -x.pdb)
  --export OUT FILE   FILE's view turning, without a window, as OUT: .gif,
              .png (the first frame), .mp4 (H.264) or .webm (VP9)

Environment (read once at start; a value outside its list ends the start
with a line naming the variable, status 2):
  KALOSKOP_DISPLAY   window, headless                          (window)
  KALOSKOP_SCRIPT    an input script: wait MS, key NAME, type TEXT,
                     mouse move DX DY, mouse press|release B, shot NAME
  KALOSKOP_SHOTS     the folder for shots          (the current folder)
  KALOSKOP_ADAPTER   et4000, et3000, cirrus, trident8800br, trident8800cs,
                     trident8900, trident8900c, trident9000, oak037c, oak067,
                     oak077, s3, s3-911, s3-911a, pvga1a, wd90c00, wd90c10,
                     wd90c11, wd90c2x, wd90c30, wd90c31, vesa, vga  (et4000)
  KALOSKOP_VIDEOMEM  video memory in KB: 256, 512, 768, 1024        (1024)
  KALOSKOP_VBE       VESA window granularity in KB (1 to 64), or none  (64)
  KALOSKOP_MOUSE     on, off                                          (on)
  KALOSKOP_CPU       386, 286, 8086                                  (386)
  KALOSKOP_SCALE     sharp, integer, nearest                       (sharp)
  KALOSKOP_STATS     1: the window's pace once a second on stderr, 0     (0)
  VESA               any non-empty value: the program uses the VESA BIOS
  XDG_DATA_HOME, XDG_CACHE_HOME  where the options and the converted files go

The window's own keys (the program never sees them):
  click              captures the mouse (pointer hidden, motion relative)
  Ctrl+F10           releases the mouse
  Alt+Enter          full screen and back
  Ctrl+F5            screenshot kaloskop-NNNN.png into the shots folder
  Ctrl+F6            starts and stops a film kaloskop-NNNN.mp4 there
  mouse wheel        + and - (zoom) in the view

Exit status: 0 when the program ended normally; 1 when no FILE could be
opened or the user's folder cannot be made; 2 for a bad option or setting,
or no display; 3 when a headless run could not write a shot; 124 when a
headless script ran out; 130 when the processor check fails (an 8086 or 286
set by KALOSKOP_CPU); a run-time error's number when one ends the program.
)";

// Started from the desktop's entry: a window on a display, and no terminal
// to read standard error on.
bool started_from_desktop() {
  // A variable that is set but empty counts as not set.
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // Unset means a window, the default, but an empty value does not match "window" and makes the
  // answer false.
  const char* display = std::getenv("KALOSKOP_DISPLAY");
  const bool window = display == nullptr || std::string(display) == "window";
  return window && !isatty(STDERR_FILENO) && (set("DISPLAY") || set("WAYLAND_DISPLAY"));
}

// The problems of the files given, for the program's red status line: as
// much as its two rows hold.
std::string status_text(const std::vector<std::string>& problems) {
  // Two rows of 79 columns less one, 157 bytes.
  constexpr size_t room = 2 * 79 - 1;
  // Needs at least one problem; main calls this only after finding the list not empty.
  std::string text = problems.front();
  if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more)";
  // Keeps 154 bytes, so that with the three dots the text fills the room exactly.
  if (text.size() > room) text = text.substr(0, room - 3) + "...";
  return text;
}

// The program, after the problems shown on its red status line, as a batch
// file echoes a line and pauses before it starts the program.
int (*started_program)() = nullptr;
// Passed in a static, like the program, because run takes a plain function pointer without
// arguments.
std::string start_message;
int program_after_message() {
  textui::cursor_off();
  app::status(start_message);
  return started_program();
}

// Returns the exit status for a bad option, so that main can print and leave in one statement.
int usage(const std::string& why) {
  std::fprintf(stderr, "kaloskop: %s\n%s(kaloskop --help says more)\n", why.c_str(), usage_line);
  return 2;
}

}  // namespace

int main(int argc, char** argv, int (*program)()) {
  std::vector<std::string> paths;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An argument shorter than two characters, such as a lone "-", is taken as a path, and so is
    // everything after "--".
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      paths.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      // Acts at once: paths already collected are dropped and nothing is prepared.
      std::fputs(help_text, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("kaloskop %s\n", KALOSKOP_VERSION);
      return 0;
    } else {
      return usage("unknown option " + arg);
    }
  }

  Prepared prepared;
  std::string error;
  const int status = prepare_launch(
      paths, prepared, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); },
      error);
  // Copied because the second prepare_launch below is given the same prepared, while the message
  // must still name the problems of the first.
  const std::vector<std::string> problems = prepared.opened.problems;
  // With a terminal, or without problems, the result of the first preparation stands: a failure
  // ends here with its status, and problems with status 0 do not stop the program.
  if (problems.empty() || !started_from_desktop()) {
    if (status != 0) {
      if (!error.empty()) std::fprintf(stderr, "kaloskop: %s\n", error.c_str());
      return status;
    }
    return run(program, prepared.launch);
  }
  // No terminal shows what went wrong: the program's status line does, and
  // the menu follows (on the files that could be opened, or else on the
  // default data paths) rather than a view that would hide it.
  if (status != 0 && prepare_launch(
                         {}, prepared, [](const std::string&) {}, error) != 0) {
    // Reached only when the files given failed and the retry without any paths failed too.
    // Standard error is all that is left, since no program will run to show a status line.
    std::fprintf(stderr, "kaloskop: %s\n", error.c_str());
    return 1;
  }
  // Done even when the first preparation succeeded, since its typed-ahead input could lead past
  // the menu and its message.
  prepared.launch.typed_ahead.clear();
  started_program = program;
  start_message = status_text(problems);
  // The wrapper takes the program's place and returns the program's own result, so run is used the
  // same way in both cases.
  return run(program_after_message, prepared.launch);
}

}  // namespace frontend::desktop
