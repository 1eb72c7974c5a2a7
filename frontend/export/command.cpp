/*
 * Turns the arguments of an export into finished films. parse_export checks them into an
 * ExportRequest; run_export then reads the settings, prepares the launches of the molecule files,
 * and names their films. Each film is one FilmJob: capture_view runs the program and hands its
 * frames to take, which passes them through a FilmPipe to the format's writer, and the partial
 * file gets its real name only at the end. One film, or one job at a time, runs in this process;
 * otherwise each film has a forked child. The signal handler only sets a flag and stops the
 * reader, and the steps in between look at that flag.
 */
#include "frontend/export/command.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "convert.h"
#include "frontend/export/launch.h"
#include "frontend/export/output.h"
#include "frontend/export/pipe.h"
#include "frontend/export/progress.h"
#include "pc/settings.h"

namespace frontend::exporting {

namespace fs = std::filesystem;

// The ranges and defaults told here are held again in parse_export's checks and in ExportRequest,
// so a change to one needs the other.
const char* const export_help =
    R"(  kaloskop --export OUT FILE [options]
  kaloskop --export DIR/ --format gif|png|mp4|webm FILE... [options]

Draws FILE's molecule turning, as the view shows it, without a window, and
writes OUT by its extension: .gif (one turn, looping), .png (the first frame),
.mp4 (H.264) or .webm (VP9). With a folder, one film a molecule, named after
it, several at once.

  --frames N       frames (default: one whole turn, the last one step before
                   the first, so that a loop has no seam)
  --axis x|y|z     the axis it turns about (default y, the screen's vertical)
  --step DEG       the step angle, 1 to 180 degrees (default: the saved one)
  --mode WxH       320x200, 640x400, 640x480 or 800x600 (default: the saved one)
  --scale K        each pixel K x K, edges kept sharp (default 1)
  --fps N          frames a second, 1 to 100 (default 25; GIF delays are whole
                   hundredths of a second, so some rates are rounded, and said)
  --format F       the format of the films in a folder
  -j N             films written at once (default: one a processor)
  --force          replace an existing output
  -i FORMAT, --keep-axes, --no-hydrogens   as the converter takes them

An output is never left half written: each is written beside its name and
moved there when complete. Exit status: 0 when every file was written, 1 when
one could not be (it is named, and the others are still written), 2 for a bad
option or an unknown format.
)";

namespace {

constexpr int bad_request = 2, failed = 1;

// A type a signal handler may write. Nothing sets it back to 0, so after one signal no further
// film is started; CaptureHost polls it through the pointer that run gives capture_view.
volatile std::sig_atomic_t stop_requested = 0;

// The converter's reader, if one is at work, ends at once.
extern "C" void on_stop_signal(int) {
  // Set before the reader is stopped, so that run_export, looking at the flag after
  // prepare_launches, sees a signal and not just an unreadable file.
  stop_requested = 1;
  molconv::stop_reader();
}

// A signal ends an export in order: the partial file is removed.
void catch_stop_signals() {
  // The braces leave sa_flags at 0, so without SA_RESTART a signal makes wait() return with EINTR.
  // The loop in run_export needs that to pass the signal on to its children.
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Digits only: no sign, space or empty text, though leading zeros pass ("007" is 7). Nine digits
// at most keep std::stoi within an int. `value` is written before the range is checked, so after
// false it may hold the refused number.
bool whole_number(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::stoi(text);
  return value >= low && value <= high;
}

struct Mode {
  int width, height;
};
// The resolutions the options record names, by its number.
constexpr Mode modes[4] = {{320, 200}, {640, 400}, {640, 480}, {800, 600}};

// The index is what ViewChoices takes as its resolution, so the order of `modes` matters: 640x480
// gives 2. parse_export refuses a size that gives -1.
int resolution_of(int width, int height) {
  for (int i = 0; i < 4; ++i)
    if (modes[i].width == width && modes[i].height == height) return i;
  return -1;
}

// A name ending in / counts even if nothing is there yet, since run_export creates it; without the
// slash the folder must exist. An error while looking counts as no folder.
bool is_folder_name(const std::string& out) {
  std::error_code ec;
  return !out.empty() && (out.back() == '/' || fs::is_directory(out, ec));
}

}  // namespace

// A step of 10 gives 36 frames; 7 gives 51.43, so 51. A half goes to the even number in the
// default rounding mode: 16 gives 22.5, so 22. A step of 0 or less gives 0, and a huge one still
// gives 1.
int turn_frames(int step_degrees) {
  if (step_degrees <= 0) return 0;
  return std::max(1, int(std::nearbyint(360.0 / step_degrees)));
}

// Options and files may come in any order, and a repeated option replaces the earlier value,
// except --export, which is refused. Checks that need several options together wait until the loop
// is over. After false, `r` may be partly filled.
bool parse_export(const std::vector<std::string>& args, ExportRequest& r, std::string& error) {
  bool have_out = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument whatever it looks like, even one starting with a dash, and moves `i`
    // past it so that the loop does not read it again.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--export") {
      if (!value(v)) return false;
      if (have_out) {
        error = "--export is given twice";
        return false;
      }
      r.out = v;
      have_out = true;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      if (!whole_number(v, 1, 100000, r.frames)) {
        error = "--frames takes a number of frames from 1 to 100000";
        return false;
      }
    } else if (arg == "--axis") {
      if (!value(v)) return false;
      if (v == "x") r.axis = Axis::x;
      else if (v == "y") r.axis = Axis::y;
      else if (v == "z") r.axis = Axis::z;
      else {
        error = "--axis takes x, y or z";
        return false;
      }
    } else if (arg == "--step") {
      if (!value(v)) return false;
      if (!whole_number(v, 1, 180, r.step)) {
        error = "--step takes whole degrees from 1 to 180";
        return false;
      }
    } else if (arg == "--mode") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      int w = 0, h = 0;
      // The test for a missing x must come first, as npos + 1 would wrap to 0. "640x480" splits at
      // 3 into 640 and 480, then has to match an entry of `modes`.
      if (x == std::string::npos || !whole_number(v.substr(0, x), 1, 9999, w) ||
          !whole_number(v.substr(x + 1), 1, 9999, h) || resolution_of(w, h) < 0) {
        error =
            "--mode takes 320x200, 640x400, 640x480 or 800x600 (the resolutions the "
            "program shows molecules in)";
        return false;
      }
      r.mode_width = w;
      r.mode_height = h;
    } else if (arg == "--scale") {
      if (!value(v)) return false;
      if (!whole_number(v, 1, 8, r.scale)) {
        error = "--scale takes a whole factor from 1 to 8";
        return false;
      }
    } else if (arg == "--fps") {
      if (!value(v)) return false;
      if (!whole_number(v, 1, 100, r.fps)) {
        error = "--fps takes frames a second from 1 to 100";
        return false;
      }
    } else if (arg == "--format") {
      if (!value(v)) return false;
      r.format = format_named(v);
      if (!r.format) {
        error = "unknown format \"" + v + "\"; the formats are " + std::string(format_names);
        return false;
      }
    } else if (arg == "-j" || arg == "--jobs") {
      if (!value(v)) return false;
      if (!whole_number(v, 1, 256, r.jobs)) {
        error = arg + " takes a number of films at once from 1 to 256";
        return false;
      }
    } else if (arg.starts_with("-j") && arg.size() > 2) {
      // The joined form: "-j4" leaves "4" to check.
      if (!whole_number(arg.substr(2), 1, 256, r.jobs)) {
        error = "-j takes a number of films at once from 1 to 256";
        return false;
      }
    } else if (arg == "-i") {
      if (!value(r.input_format)) return false;
    } else if (arg == "--keep-axes") {
      r.keep_axes = true;
    } else if (arg == "--no-hydrogens") {
      r.no_hydrogens = true;
    } else if (arg == "--force") {
      r.force = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not come here; it is taken as a file name.
      error = "unknown option " + arg;
      return false;
    } else {
      r.files.push_back(arg);
    }
  }
  if (!have_out) {
    error = "--export needs the output's name";
    return false;
  }
  if (r.files.empty()) {
    error = "--export needs a molecule file";
    return false;
  }
  // A folder has no extension to tell the format, so --format is required. This is also the one
  // case where several input files are accepted.
  if (is_folder_name(r.out)) {
    if (!r.format) {
      error = "a folder of films needs --format (" + std::string(format_names) + ")";
      return false;
    }
    return true;
  }
  const std::optional<Format> by_name = format_of_path(r.out);
  if (!by_name) {
    error = r.out + ": unknown film format; the formats are " + std::string(format_names) +
            " (or a folder ending in /, with --format)";
    return false;
  }
  // With a single file --format adds nothing, but it may not contradict the extension.
  if (r.format && *r.format != *by_name) {
    error = "--format " + std::string(extension(*r.format)) + " differs from " + r.out;
    return false;
  }
  // Whichever way parse_export succeeds, `format` is set; FilmJob and run_export dereference it
  // without asking.
  r.format = by_name;
  if (r.files.size() > 1) {
    error = "several files need a folder to write into (OUT ending in /)";
    return false;
  }
  return true;
}

namespace {

// One film: the program's view of one molecule into `out`.
class FilmJob {
 public:
  // Keeps references to `request` and `launch`, so both must outlive the job. `progress` is built
  // from this->out because the parameter of that name has been moved from by then.
  FilmJob(const ExportRequest& request, const ViewLaunch& launch, std::string out,
          bool show_progress)
      : request(request),
        launch(launch),
        out(std::move(out)),
        format(*request.format),
        progress(this->out, show_progress) {}

  // The exit status, after the messages.
  int run(int (*program)()) {
    // Asked before the program is run, so that a name already taken costs no drawing.
    if (!request.force && exists(out)) return say_failed("it exists (--force replaces it)");
    const int step = launch.step;
    if (step <= 0) return say_failed("the saved step angle is 0: give --step");
    // A PNG is one frame whatever --frames says; otherwise --frames wins, and without it the film
    // is one turn.
    frames = format == Format::png ? 1 : request.frames != 0 ? request.frames : turn_frames(step);
    if (format == Format::gif) {
      // At 25 frames a second a delay of 4 gives 4 * 25 = 100, which is exact. No whole delay does
      // so for 30, so there the note is printed.
      shape.delay_cs = gif_delay_cs(request.fps);
      if (shape.delay_cs * request.fps != 100) say_rounded_delay();
    }
    shape.fps = request.fps;
    shape.scale = request.scale;
    // Only the default length promises a whole turn, so only that is warned about: a step of 7
    // gives 51 frames, which turn 357 degrees.
    if (request.frames == 0 && format != Format::png && 360 % step != 0)
      warn("a step of " + std::to_string(step) + " degrees does not divide a turn: " +
           std::to_string(frames) + " frames turn " + std::to_string(frames * step) + " degrees");
    std::string error;
    if (!file.create(out, error)) return say_failed(error);

    ViewPlan plan;
    plan.launch = launch.launch;
    plan.axis = request.axis;
    plan.frames = frames;
    started = std::chrono::steady_clock::now();
    // take is called from inside this call, once for each captured frame, so the pipe and the
    // shape are filled in by the time it returns.
    const Capture how = capture_view(
        program, settings, plan, [this](pc::vga::Picture& p) { return take(p); }, &stop_requested,
        error);
    // Looked at before `how`, since the signal can arrive after the last frame was taken, when the
    // capture already counts as done.
    if (stop_requested) {
      // The pipe and the writer it owns go first, because say_failed discards the file they were
      // writing.
      pipe.reset();
      progress.clear();
      return say_failed("interrupted; nothing written");
    }
    if (how != Capture::done) {
      pipe.reset();
      progress.clear();
      // When the sink refused a frame, capture_view leaves `error` empty and the reason is in
      // sink_error.
      return say_failed(sink_error.empty() ? error : sink_error);
    }
    if (pipe == nullptr) return say_failed("no frame was drawn");
    // Frames may still be on their way when the capture ends, so errors can show up as late as
    // here. The file is moved to its real name only after a close without error.
    if (!pipe->close()) return say_failed(pipe->error());
    pipe.reset();
    if (!file.commit(request.force, error)) return say_failed(error);
    progress.clear();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "kaloskop: wrote %s (%d frame%s, %dx%d, %.1f s)\n", out.c_str(), frames,
                 frames == 1 ? "" : "s", shape.width * shape.scale, shape.height * shape.scale,
                 seconds);
    return 0;
  }

  // Must be set between the constructor and run, which boots the PC with it.
  pc::Settings settings;

 private:
  // The sink of the capture. The writer is opened at the first frame because the picture's size is
  // not known earlier; false ends the run, with the reason in sink_error.
  bool take(pc::vga::Picture& picture) {
    if (pipe == nullptr) {
      if (request.mode_width != 0 &&
          (picture.width != request.mode_width || picture.height != request.mode_height)) {
        sink_error = "the program did not show the molecule at " +
                     std::to_string(request.mode_width) + "x" + std::to_string(request.mode_height);
        return false;
      }
      shape.width = picture.width;
      shape.height = picture.height;
      // The writer gets the partial file's path, not `out`, which stays untouched until the
      // commit.
      std::unique_ptr<FilmWriter> writer = open_film(format, file.path(), shape, sink_error);
      if (writer == nullptr) return false;
      pipe = std::make_unique<FilmPipe>(std::move(writer), 16);
    }
    if (!pipe->put(picture)) {
      sink_error = pipe->error();
      return false;
    }
    progress.update(++taken, frames);
    return true;
  }

  void say_rounded_delay() {
    char note[160];
    std::snprintf(note, sizeof note,
                  "GIF delays are whole hundredths of a second: %d frames a second are "
                  "written as %d/100 s a frame (%.2f frames a second)",
                  request.fps, shape.delay_cs, 100.0 / shape.delay_cs);
    warn(note);
  }

  void warn(const std::string& text) {
    progress.clear();
    std::fprintf(stderr, "kaloskop: %s: %s\n", out.c_str(), text.c_str());
  }

  // Also called before file.create, for a name already taken or a step of 0, so discard has to
  // cope with a file that was never created.
  int say_failed(const std::string& why) {
    file.discard();
    progress.clear();
    std::fprintf(stderr, "kaloskop: cannot write %s: %s\n", out.c_str(), why.c_str());
    return failed;
  }

  const ExportRequest& request;
  const ViewLaunch& launch;
  std::string out;
  Format format;
  Progress progress;
  FilmShape shape;
  // Declared before `pipe`, so that on destruction the pipe goes first and the file after it.
  PartialFile file;
  std::unique_ptr<FilmPipe> pipe;
  std::string sink_error;
  int frames = 0, taken = 0;
  std::chrono::steady_clock::time_point started;
};

// Owns the launch that a FilmJob refers to, so the list of films must not change once jobs run.
struct Film {
  ViewLaunch launch;
  std::string out;
};

// The output names in a folder: the molecule's name and the format's
// extension, numbered as the converter numbers its outputs (CAFFEIN2)
// where a name is taken, by a film of this run or, without --force, by a
// file already there.
std::string film_name(const std::string& folder, const std::string& name, Format format,
                      bool replace, std::set<std::string>& used) {
  // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
  // be.
  auto lower = [](std::string text) {
    for (char& c : text) c = char(std::tolower((unsigned char)c));
    return text;
  };
  // An existing folder may have been given without its slash.
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  std::string ext = ".";
  ext += extension(format);
  const std::string base =
      lower(molconv::unique_name(molconv::upper(name), [&](const std::string& b) {
        // Names taken in this run count even with --force, so two molecules of one name never
        // share a file. Leaves are compared in lower case, the form in which they are written.
        const std::string leaf = lower(b) + ext;
        return used.count(leaf) > 0 || (!replace && exists(path + leaf));
      }));
  used.insert(base + ext);
  return path + base + ext;
}

}  // namespace

int run_export(const ExportRequest& request, int (*program)()) {
  std::string error;
  const std::optional<pc::Settings> settings = pc::read_settings(error);
  if (!settings) {
    std::fprintf(stderr, "kaloskop: %s\n", error.c_str());
    return bad_request;
  }
  // Set before the files are read, so that a long read can be stopped too; forked children inherit
  // the handlers.
  catch_stop_signals();
  const bool folder = is_folder_name(request.out);
  if (folder) {
    std::error_code ec;
    fs::create_directories(request.out, ec);
  }
  int status = 0;
  std::vector<Film> films;
  std::set<std::string> used;
  ViewChoices choices;
  choices.step = request.step;
  if (request.mode_width != 0)
    choices.resolution = resolution_of(request.mode_width, request.mode_height);
  choices.convert = {request.input_format, request.keep_axes, request.no_hydrogens};
  const desktop::MessageSink say = [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
  };
  for (const std::string& file : request.files) {
    std::vector<ViewLaunch> launches;
    error.clear();
    // One file can yield several launches, one a molecule.
    const bool prepared = prepare_launches(file, choices, launches, say, error);
    if (stop_requested) {
      std::fprintf(stderr, "kaloskop: interrupted; nothing written\n");
      return failed;
    }
    if (!prepared) {
      std::fprintf(stderr, "kaloskop: cannot show %s: %s\n", file.c_str(), error.c_str());
      status = failed;
      // A file that cannot be shown costs only its own films; the status remembers it.
      continue;
    }
    for (ViewLaunch& launch : launches) {
      Film film;
      // Reads launch.name, so it has to come before the launch is moved into the film.
      film.out = folder ? film_name(request.out, launch.name, *request.format, request.force, used)
                        : request.out;
      film.launch = std::move(launch);
      films.push_back(std::move(film));
      if (!folder) break;  // one file, its first molecule
    }
  }
  const bool terminal = isatty(STDERR_FILENO) == 1;
  // sysconf returns -1 when it does not know, which max turns into one job.
  const int jobs =
      request.jobs != 0 ? request.jobs : int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  if (films.size() <= 1 || jobs == 1) {
    for (const Film& film : films) {
      if (stop_requested) return failed;
      FilmJob job(request, film.launch, film.out, terminal);
      job.settings = *settings;
      if (job.run(program) != 0) status = failed;
    }
    return status;
  }
  // The PC is one per process: several films at once are several processes.
  std::fflush(nullptr);
  size_t next = 0, running = 0, done = 0;
  std::vector<pid_t> children;
  BatchProgress batch(films.size(), terminal);
  // Fills the free places, then waits for one child to end. With 5 films and 2 jobs, films 0 and 1
  // start, and film 2 starts when either ends.
  while (next < films.size() || running > 0) {
    while (running < size_t(jobs) && next < films.size() && !stop_requested) {
      const pid_t child = fork();
      if (child == 0) {
        // Progress is off in the children, which share one terminal; the parent's batch line
        // counts for them.
        FilmJob job(request, films[next].launch, films[next].out, false);
        job.settings = *settings;
        const int own = job.run(program);
        // _exit does not flush stdio, so it is done by hand. The parent flushed before forking, so
        // the child does not write out the parent's pending text again.
        std::fflush(nullptr);
        _exit(own);
      }
      if (child < 0) {
        std::fprintf(stderr, "kaloskop: cannot start a process for %s\n", films[next].out.c_str());
        status = failed;
      } else {
        ++running;
        children.push_back(child);
      }
      // Moves on even if the fork failed, so that film is given up and not tried for ever.
      ++next;
    }
    // Nothing could be started, or a signal stopped the starting: there is no child to wait for.
    if (running == 0) break;
    int raw = 0;
    const pid_t ended = wait(&raw);
    if (ended < 0) {
      if (errno != EINTR) break;
      // A signal to this process alone ends the films under way too.
      if (stop_requested)
        for (pid_t child : children) kill(child, SIGTERM);
      continue;
    }
    // Forgotten at once, as the system may reuse the number and a later SIGTERM would reach a
    // stranger.
    std::erase(children, ended);
    --running;
    ++done;
    // A child killed by a signal has no exit status, so it is counted as failed by the first test.
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) status = failed;
    batch.update(done);
  }
  batch.clear();
  // Films not started because of the signal left no child to report them.
  if (stop_requested) status = failed;
  return status;
}

int export_main(const std::vector<std::string>& args, int (*program)()) {
  // Looked for before parsing, so that help is given even when the other arguments are wrong.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::printf("usage:\n%s", export_help);
      return 0;
    }
  }
  ExportRequest request;
  std::string error;
  if (!parse_export(args, request, error)) {
    std::fprintf(stderr, "kaloskop: %s\n", error.c_str());
    return bad_request;
  }
  return run_export(request, program);
}

}  // namespace frontend::exporting
