// `kaloskop --export OUT FILE...`: the program's turning view as a GIF, a
// PNG still, an MP4 or a WebM film, on the headless clock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frontend/export/capture.h"
#include "frontend/export/writer.h"

namespace frontend::exporting {

struct ExportRequest {
  std::string out;               // a file, or a folder (ending in /) for one film a molecule
  std::optional<Format> format;  // --format: the films' format in a folder
  std::vector<std::string> files;
  int frames = 0;  // 0: one turn
  Axis axis = Axis::y;
  int step = 0;                         // degrees; 0: the saved step angle
  int mode_width = 0, mode_height = 0;  // 0: the saved resolution
  int scale = 1;
  int fps = 25;
  bool force = false;
  int jobs = 0;  // 0: one a processor
  // The converter's choices for files it reads.
  std::string input_format;
  bool keep_axes = false;
  bool no_hydrogens = false;
};

// The usage lines of the export, for --help.
extern const char* const export_help;

// Parses the command line's arguments after the program's name (one of them
// "--export OUT"). False, with `error` saying what is wrong, on a bad one.
bool parse_export(const std::vector<std::string>& args, ExportRequest& request, std::string& error);

// Writes the films `request` asks for, running `program` headless for each.
// Returns the exit status: 0, 1 when a film could not be written, 2 for a
// bad request.
int run_export(const ExportRequest& request, int (*program)());

// parse_export and run_export, with the messages on standard error.
int export_main(const std::vector<std::string>& args, int (*program)());

// The step angle's frames for one whole turn (the last one step before the
// first): 360 / step, rounded.
int turn_frames(int step_degrees);

}  // namespace frontend::exporting
