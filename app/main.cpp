#include "app/menu.h"
#include "frontend/run.h"

int main() { return frontend::run(app::kaloskop_main); }
