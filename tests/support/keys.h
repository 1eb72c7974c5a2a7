// Keystrokes for the tests: a key as character and scan code, the keys the
// tests press by name, and a queue that hands a sequence to the test host
// one millisecond apart, so that a long one never overflows the keyboard
// buffer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/keys.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace testsupport::keys {

struct Key {
  uint8_t character;
  uint8_t scan = 0;  // for extended keys (character 0)
};

constexpr Key home{0, pc::keys::scan::home}, up{0, pc::keys::scan::up},
    pgup{0, pc::keys::scan::pgup}, left{0, pc::keys::scan::left}, right{0, pc::keys::scan::right},
    end{0, pc::keys::scan::end}, down{0, pc::keys::scan::down}, pgdn{0, pc::keys::scan::pgdn},
    ins{0, pc::keys::scan::ins}, del{0, pc::keys::scan::del}, alt_x{0, pc::keys::scan::alt_x},
    f1{0, pc::keys::scan::f1}, f9{0, pc::keys::scan::f1 + 8};
constexpr Key enter{pc::keys::enter}, esc{pc::keys::escape}, tab{pc::keys::tab},
    bksp{pc::keys::backspace}, ctrl_q{pc::keys::ctrl_q}, ctrl_y{pc::keys::ctrl_y};

// Queues `keys` from the current time on, one millisecond apart.
inline void queue(pc::testing::TestHost& host, const std::vector<Key>& keys) {
  int64_t at = int64_t(pc::now_ms());
  for (const Key& k : keys) host.key(k.character, k.scan, ++at);
}

// One key per character of `s`.
inline std::vector<Key> text(std::string_view s) {
  std::vector<Key> keys;
  for (char c : s) keys.push_back(Key{uint8_t(c)});
  return keys;
}

inline std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace testsupport::keys
