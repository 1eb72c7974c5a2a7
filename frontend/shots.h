// Screen shots: the visible screen as NAME.png, one pixel per screen pixel,
// and in text mode its characters (NAME.txt, UTF-8) and attributes
// (NAME.attr, two hex digits per cell), 25 lines of 80 each.
#pragma once

#include <string>

namespace frontend {

// The text files' contents for the console as it stands.
std::string text_shot();
std::string attribute_shot();

// Writes the shot of the booted PC's screen into `folder`. On failure
// `error` names the file and the reason.
bool write_shot(const std::string& folder, const std::string& name, std::string& error);

}  // namespace frontend
