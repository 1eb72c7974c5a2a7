/*
 * Hands a launch to the PC in two parts: the program path and prepared file go to its DOS layer,
 * the typed-ahead keys to the head of a script.
 */
#include "frontend/launch.h"

#include <utility>

#include "pc/dos/dirsearch.h"
#include "pc/dos/files.h"

namespace frontend {

void start_launch(const Launch& launch) {
  if (!launch.program.empty()) pc::dos::set_program_host_path(launch.program);
  if (!launch.presented_path.empty())
    pc::dos::present_file(launch.presented_path, launch.presented_content);
}

Script with_typed_ahead(Script script, const Launch& launch) {
  std::vector<ScriptEvent> events;
  events.reserve(launch.typed_ahead.size() + script.events.size());
  for (const Keystroke& key : launch.typed_ahead) {
    ScriptEvent e;
    e.kind = ScriptEvent::Kind::key;
    e.key = key;
    events.push_back(e);
  }
  // The player delivers by position, so the typed keys must stand before even a script event at
  // time 0.
  for (ScriptEvent& e : script.events) events.push_back(std::move(e));
  script.events = std::move(events);
  return script;
}

}  // namespace frontend
