/*
 * Turns five environment variables into a Settings value, starting from the struct's defaults and
 * overriding a field only when its variable is set and not empty. read_settings takes them in a
 * fixed order and stops at the first bad value, so one call reports one error. Values must match
 * exactly, case included. One table maps adapter names both ways and supplies the list shown in a
 * refusal.
 */
#include "pc/settings.h"

#include <cstdlib>
#include <string_view>

namespace pc {

namespace {

struct AdapterName {
  Adapter adapter;
  const char* name;
};

// An adapter without a row here cannot be selected, is left out of the refusal's list and is named
// "?".
constexpr AdapterName adapter_names[] = {
    {Adapter::et4000, "et4000"},
    {Adapter::et3000, "et3000"},
    {Adapter::cirrus, "cirrus"},
    {Adapter::trident8800br, "trident8800br"},
    {Adapter::trident8800cs, "trident8800cs"},
    {Adapter::trident8900, "trident8900"},
    {Adapter::trident8900c, "trident8900c"},
    {Adapter::trident9000, "trident9000"},
    {Adapter::oak037c, "oak037c"},
    {Adapter::oak067, "oak067"},
    {Adapter::oak077, "oak077"},
    {Adapter::s3, "s3"},
    {Adapter::s3_911, "s3-911"},
    {Adapter::s3_911a, "s3-911a"},
    {Adapter::pvga1a, "pvga1a"},
    {Adapter::wd90c00, "wd90c00"},
    {Adapter::wd90c10, "wd90c10"},
    {Adapter::wd90c11, "wd90c11"},
    {Adapter::wd90c2x, "wd90c2x"},
    {Adapter::wd90c30, "wd90c30"},
    {Adapter::wd90c31, "wd90c31"},
    {Adapter::vesa, "vesa"},
    {Adapter::vga, "vga"},
};

std::string adapter_list() {
  std::string list;
  for (const AdapterName& a : adapter_names) {
    if (!list.empty()) list += ", ";
    list += a.name;
  }
  return list;
}

// A whole number from 1 to 64 written with digits only.
std::optional<uint16_t> granularity(std::string_view text) {
  // Two characters at most keep the value to 99, so it cannot overflow; "08" gives 8, while "008"
  // is refused.
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
  }
  if (value < 1 || value > 64) return std::nullopt;
  return uint16_t(value);
}

}  // namespace

std::optional<std::string_view> setting(const char* name) {
  const char* value = std::getenv(name);
  // The view returned below points at the environment's own text, not a copy, so it must not be
  // kept across a change to that variable.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string_view(value);
}

std::string bad_setting(const char* name, std::string_view values) {
  return std::string(name) + " must be one of: " + std::string(values);
}

const char* adapter_name(Adapter a) {
  for (const AdapterName& entry : adapter_names)
    if (entry.adapter == a) return entry.name;
  return "?";
}

std::optional<Settings> read_settings(std::string& error) {
  Settings s;
  error.clear();

  if (auto v = setting("KALOSKOP_ADAPTER")) {
    bool found = false;
    for (const AdapterName& a : adapter_names) {
      if (*v == a.name) {
        s.adapter = a.adapter;
        found = true;
      }
    }
    // The comma operator stores the message first and then yields nullopt as the return value; the
    // same form serves each refusal below.
    if (!found) return error = bad_setting("KALOSKOP_ADAPTER", adapter_list()), std::nullopt;
  }

  if (auto v = setting("KALOSKOP_VIDEOMEM")) {
    if (*v == "256") s.videomem_kb = 256;
    else if (*v == "512") s.videomem_kb = 512;
    else if (*v == "768") s.videomem_kb = 768;
    else if (*v == "1024") s.videomem_kb = 1024;
    else return error = bad_setting("KALOSKOP_VIDEOMEM", "256, 512, 768, 1024"), std::nullopt;
  }

  // Any granularity from 1 to 64 KB is accepted, powers of two or not: the
  // program has its own answer to a BIOS with an odd one.
  if (auto v = setting("KALOSKOP_VBE")) {
    if (*v == "none") {
      s.vbe_gran_kb = 0;
    } else if (auto kb = granularity(*v)) {
      // granularity never gives 0, so a 0 in this field can only come from "none"; the text "0" is
      // refused.
      s.vbe_gran_kb = *kb;
    } else {
      return error =
                 bad_setting("KALOSKOP_VBE", "none, or a window granularity in KB from 1 to 64"),
             std::nullopt;
    }
  }

  if (auto v = setting("KALOSKOP_MOUSE")) {
    if (*v == "on") s.mouse = true;
    else if (*v == "off") s.mouse = false;
    else return error = bad_setting("KALOSKOP_MOUSE", "on, off"), std::nullopt;
  }

  if (auto v = setting("KALOSKOP_CPU")) {
    if (*v == "386") s.cpu = Cpu::i386;
    else if (*v == "286") s.cpu = Cpu::i286;
    else if (*v == "8086") s.cpu = Cpu::i8086;
    else return error = bad_setting("KALOSKOP_CPU", "386, 286, 8086"), std::nullopt;
  }

  return s;
}

}  // namespace pc
