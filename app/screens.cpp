#include "app/screens.h"

#include <string>

#include "pc/console.h"
#include "state/globals.h"

namespace app {

namespace con = pc::console;

namespace {

constexpr int status_width = 79;

// The message, then blanks up to the bar's width; a longer message simply
// continues on the second row of the status window.
void write_padded(std::string_view message) {
  con::write(message);
  if (message.size() < status_width) con::write(std::string(status_width - message.size(), ' '));
}

constexpr std::string_view author_text = "   by the Kaloskop developers         ";
static_assert(author_text.size() == 38);

constexpr std::string_view credits_text =
    "Credits: FastGraf graphics driver by its author - with our thanks.";

}  // namespace

void status(std::string_view message) {
  con::window(1, 24, 79, 25);
  con::textcolor(14);
  con::textbackground(4);
  con::write("\a");
  write_padded(message);
  // The whole key dismisses the line: an extended key leaves no scan code
  // behind for the menu to take as a letter.
  if (con::readkey() == 0) con::readkey();
  state::taste = state::key_neutral;
  con::textbackground(0);
  state::news = true;
  con::clrscr();
}

void status_m(std::string_view message) {
  con::window(1, 24, 79, 25);
  con::textcolor(14);
  con::textbackground(2);
  write_padded(message);
  con::textbackground(0);
}

void show_title() {
  con::window(1, 1, 80, 25);
  con::textbackground(0);
  con::clrscr();
  con::textcolor(15);
  con::textbackground(1);
  con::writeln();
  con::write("                    Kaloskop  Version ");
  con::write_real(version, 4, 2);
  con::write(author_text);
  con::writeln();
  con::textbackground(0);
  con::gotoxy(2, 21);
  con::writeln();
  con::textbackground(1);
  con::writeln("Cursor Keys : rotate / select        Enter : show   m : mirror   ctrl-q : quit ");
  con::writeln("      + / - : zoom           0 7,9 4,6 1,3 : rotate continuously    f/s :speed ");
}

void show_credits() {
  std::string line(credits_text);
  if (line.size() < 77) line.append(77 - line.size(), ' ');
  status(line);
}

}  // namespace app
