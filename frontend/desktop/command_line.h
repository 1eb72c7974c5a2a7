// The Linux side's command line: kaloskop [--] [FILE|FOLDER]..., --help,
// --version. It prepares the start and runs the program on the PC.
#pragma once

namespace frontend::desktop {

// The process entry's work; `program` is the program's main.
int main(int argc, char** argv, int (*program)());

}  // namespace frontend::desktop
