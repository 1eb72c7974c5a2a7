// The process entry: the front end boots the PC and runs the program on it.
#include "app/app.h"
#include "frontend/run.h"

int main() { return frontend::run(app::kaloskop_main); }
