// Keystrokes for the text-mode tests, queued one millisecond apart so that
// a long sequence never overflows the keyboard buffer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace textui_test {

struct Key {
  uint8_t character;
  uint8_t scan = 0;  // for extended keys (character 0)
};

constexpr Key home{0, 71}, up{0, 72}, pgup{0, 73}, left{0, 75}, right{0, 77}, end{0, 79},
    down{0, 80}, pgdn{0, 81}, ins{0, 82}, del{0, 83}, alt_x{0, 45}, f1{0, 59};
constexpr Key enter{13}, esc{27}, tab{9}, bksp{8}, ctrl_q{17}, ctrl_y{25};

inline void queue(pc::testing::TestHost& host, const std::vector<Key>& keys) {
  int64_t at = int64_t(pc::now_ms());
  for (const Key& k : keys) host.key(k.character, k.scan, ++at);
}

inline std::vector<Key> text(std::string_view s) {
  std::vector<Key> keys;
  for (char c : s) keys.push_back(Key{uint8_t(c)});
  return keys;
}

inline std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace textui_test
