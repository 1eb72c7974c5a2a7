#include "frontend/export/capture.h"

#include <algorithm>
#include <exception>

#include "frontend/shots.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace frontend::exporting {

namespace {

// How long the opening may leave the program waiting for input, and how
// long the view may take a frame, in virtual time: past either the program
// will not give what the plan expects.
constexpr uint64_t opening_stall_us = 60'000'000;
constexpr uint64_t frame_stall_us = 10'000'000;

}  // namespace

Keystroke rotation_key(Axis axis) {
  switch (axis) {
    case Axis::x: return char_key('7');
    case Axis::y: return char_key('6');
    case Axis::z: return char_key('1');
  }
  return char_key('6');
}

CaptureHost::CaptureHost(ViewPlan p, FrameSink s, const volatile std::sig_atomic_t* stop_flag)
    : plan(std::move(p)),
      sink(std::move(s)),
      stop(stop_flag),
      player(with_typed_ahead(Script{}, plan.launch), "") {}

void CaptureHost::end(Capture how) {
  outcome = how;
  pc::exit_program(how == Capture::done ? 0 : 1);
}

void CaptureHost::wait(pc::Wait kind, uint64_t until_us) {
  if (stop != nullptr && *stop) end(Capture::interrupted);
  const bool viewing = passes > 0;
  const bool no_input = player.used_up() || player.held();
  if (!viewing && kind == pc::Wait::key) {
    if (no_input) end(Capture::no_view);
    clock_us = player.advance(clock_us, std::max(clock_us, *player.next_at()));
    return;
  }
  const uint64_t stall_at =
      viewing ? last_pass_us + frame_stall_us : player.ended_us() + opening_stall_us;
  if ((viewing || no_input) && until_us >= stall_at)
    end(viewing ? Capture::ended : Capture::no_view);
  clock_us = player.advance(clock_us, until_us);
}

// The viewing loop polls the keyboard (and the mouse) once or twice a pass,
// between its frames, never while it draws one; so a poll that finds the
// display turned to the other page is the first of the next pass, and the
// page it shows is that pass's frame, complete. A key put in the buffer
// then is read in this very pass and acts on the next frame.
void CaptureHost::pump() {
  if (stop != nullptr && *stop) end(Capture::interrupted);
  if (pc::vga::screen().kind != pc::vga::ScreenKind::graphics) {
    if (passes == 0) player.deliver_until(clock_us);
    return;
  }
  const uint32_t start = pc::vga::display_start();
  if (passes > 0 && start == shown_start) return;
  shown_start = start;
  ++passes;
  last_pass_us = clock_us;
  view_pass();
}

void CaptureHost::view_pass() {
  if (passes == 1) {
    const Keystroke key = rotation_key(plan.axis);
    pc::keyboard::clear();
    pc::keyboard::push(key.character, key.scan);
  }
  pc::vga::take_picture(picture, true);
  if (!sink(picture)) end(Capture::sink_failed);
  if (++taken >= plan.frames) end(Capture::done);
}

namespace {

// The lowest lines of the text screen that hold anything: what the program
// said last.
std::string screen_note() {
  const std::string text = text_shot();
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    std::string line = text.substr(from, to - from);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    lines.push_back(first == std::string::npos ? "" : line.substr(first));
    from = to + 1;
  }
  for (size_t i = lines.size(); i-- > 0;)
    if (!lines[i].empty()) return lines[i];
  return "";
}

}  // namespace

Capture capture_view(int (*program)(), const pc::Settings& settings, ViewPlan plan, FrameSink sink,
                     const volatile std::sig_atomic_t* stop, std::string& error) {
  const Launch launch = plan.launch;
  CaptureHost host(std::move(plan), std::move(sink), stop);
  pc::boot(settings, host);
  start_launch(launch);
  std::string note;
  try {
    program();
  } catch (const pc::Exit&) {
  } catch (const std::exception& fault) {
    error = std::string("internal error: ") + fault.what();
    host.outcome = Capture::ended;
  }
  if (host.outcome == Capture::no_view && pc::vga::screen().kind == pc::vga::ScreenKind::text)
    note = screen_note();
  pc::power_off();
  if (!error.empty()) return host.outcome;
  switch (host.outcome) {
    case Capture::done: break;
    case Capture::no_view:
      error = "the program did not show the molecule";
      if (!note.empty()) error += " (it says: " + note + ")";
      break;
    case Capture::ended: {
      std::string said = host.output;
      while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
      error = host.taken > 0 ? "the view stopped after " + std::to_string(host.taken) + " frames"
                             : "the program ended before it showed the molecule";
      if (!said.empty()) error += " (it says: " + said + ")";
      break;
    }
    case Capture::sink_failed: break;  // the sink's own reason
    case Capture::interrupted: error = "interrupted"; break;
  }
  return host.outcome;
}

}  // namespace frontend::exporting
