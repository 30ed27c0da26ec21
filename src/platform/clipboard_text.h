#pragma once

// What every backend agrees on about the clipboard's formats: which forms of
// text there are and in which order they are asked for, how each is turned
// into the program's text, which formats are pictures, and the mark a
// password manager puts on a copy that must not be kept. The names are
// those of X11 targets and MIME types alike. Private to the platform layer.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace clipboard {

enum class TextDecoding {
    Bytes,  // the owner's bytes as they come (UTF-8 by convention)
    Latin1, // ISO 8859-1, turned into UTF-8
};

struct TextFormat {
    const char* name;
    TextDecoding decoding;
};

// Best first: the UTF-8 forms, then STRING (Latin-1 by the X11 convention,
// which XWayland keeps), then the forms of no stated encoding.
std::span<const TextFormat> TextFormats();

// The table's entry named `name` (MIME types compare without regard to
// case), or null when `name` is no text format.
const TextFormat* FindTextFormat(std::string_view name);

// Of the names an owner offers, the one to ask for the text by (the best
// format, spelt as offered); null when none is text.
const std::string* BestTextName(const std::vector<std::string>& offered);

// The program's text from `bytes` that came as `format`.
std::string DecodeText(const TextFormat& format, std::string bytes);

// A picture: an image/ MIME type, or the X11 PIXMAP and BITMAP targets.
bool IsImageFormat(std::string_view name);

// Offered beside the text by password managers (KeePassXC, KDE's); a copy
// whose hint reads "secret" is no copy to keep.
constexpr std::string_view kSecretHintFormat = "x-kde-passwordManagerHint";
bool HintMeansSecret(std::string_view hint);

}
