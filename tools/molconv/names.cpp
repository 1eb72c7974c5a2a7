// 8.3 names for the files the converter writes.
#include <cctype>
#include <string>
#include <string_view>

#include "convert.h"

namespace molconv {

std::string upper(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 can have.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string base_name(std::string_view text) {
  std::string name;
  for (char c : text) {
    // Only kept characters count towards the eight: "2-methyl_butane" gives 2METHYL_.
    if (name.size() == 8) break;
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 128) name += char(std::toupper(u));
    else if (c == '_') name += c;
  }
  return name;
}

}  // namespace molconv
