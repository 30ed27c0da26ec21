#pragma once

// Letter case for ASCII only: text is bytes, and no byte outside A-Z has a
// case here. Private to the platform layer.

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
