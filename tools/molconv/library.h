// Open Babel's plugins: made ready once in a process that reads through
// the library directly, or loaded as needed in a reader process.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace molconv {

// Loads the library's plugins (formats, force fields, operations) and fills
// the tables it builds on first use. Once; later calls do nothing.
void prepare_library();

// From now on, in this process (a reader, before it reads), the plugins
// load as the readings need them: the library's file of each one alone,
// where the converter knows it, instead of all of the library's some 130
// files (which take longer to load than most files take to read). Nothing
// when the plugins are loaded already or BABEL_LIBDIR names their place.
void plugins_as_needed();

// Makes the plugin `id` (a format, a force field, an operation) available
// before it is looked up: after plugins_as_needed(), its file alone if the
// converter knows it and it provides `id`, otherwise every plugin; in any
// other process nothing (the library loads them all at the first look-up).
void need_plugin(const std::string& id);

// Every plugin (for a list of them all), where they load as needed.
void need_all_plugins();

// The plugins the converter knows the files of: each id with the names of
// the library's files (in its plugin folder, without ".so", parted by
// spaces) that provide it, loaded in that order.
const std::vector<std::pair<std::string, std::string>>& known_plugins();

// The folder the library loads its plugins from (BABEL_LIBDIR aside).
std::string plugin_folder();

}  // namespace molconv
