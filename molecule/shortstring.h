// Length-prefixed strings of fixed capacity: one length byte, then at most
// N characters. Records that are stored byte for byte use this layout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace molecule {

template <int N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  uint8_t len = 0;
  char text[N] = {};

  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }  // NOLINT: strings convert freely

  // Keeps the first N characters of `s`.
  void assign(std::string_view s) {
    len = uint8_t(std::min<size_t>(s.size(), N));
    if (len > 0) std::memcpy(text, s.data(), len);
  }
  ShortString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  std::string_view view() const { return {text, std::min<size_t>(len, N)}; }
  std::string str() const { return std::string(view()); }
  size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }
  bool operator==(std::string_view s) const { return view() == s; }
  template <int M>
  bool operator==(const ShortString<M>& o) const {
    return view() == o.view();
  }
};

}  // namespace molecule
