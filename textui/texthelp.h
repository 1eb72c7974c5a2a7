// The document viewer: a plain-text manual shown page by page.
#pragma once

#include <string_view>

namespace textui {

bool load_help(std::string_view base_name);  // base_name + ".DOC", current directory
void show_help();                            // until Escape
void free_help();

}  // namespace textui
