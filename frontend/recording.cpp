/*
 * Keeps one recorder maker for the whole process, empty until it is set.
 */
#include "frontend/recording.h"

namespace frontend {

namespace {
RecorderMaker& maker() {
  static RecorderMaker made;
  return made;
}
}  // namespace

void set_recorder_maker(RecorderMaker m) { maker() = std::move(m); }
const RecorderMaker& recorder_maker() { return maker(); }

}  // namespace frontend
