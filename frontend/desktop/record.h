// The options record a start presents to the program in place of its
// kaloskop.cfg: the user's own saved options (or the defaults) with the
// data paths of this start. Nothing is written: the program's save writes
// the real file.
#pragma once

#include <cstdint>
#include <string>

namespace frontend::desktop {

enum class FileType : uint8_t { as_saved, mol, dat };

// The record's bytes. `saved`: the host path of the user's kaloskop.cfg
// (it may be missing); `data_folder`: the host folder both data paths
// name; `type`: the file type to list, or the saved one. False when the
// folder's DOS path does not fit the record.
bool run_record(const std::string& saved, const std::string& data_folder, FileType type,
                std::string& bytes);

// The DOS path the program is given for a host path ("C:\home\...").
std::string dos_form(const std::string& host_path);

}  // namespace frontend::desktop
