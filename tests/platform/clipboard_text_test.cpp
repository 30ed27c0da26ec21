// The clipboard's forms of text, one table for every desktop: which of the
// names an owner offers the text is asked for by, and how each form's bytes
// become the program's text.

#include "platform/clipboard_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace clipboard;

TEST(ClipboardText, TheBestTextFormatOnOfferIsChosen)
{
    struct Case {
        std::vector<std::string> offered;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        // wl-copy's and GTK's order puts plain text first; UTF-8 wins anyway.
        { { "text/plain", "text/plain;charset=utf-8", "TEXT", "STRING", "UTF8_STRING" }, "UTF8_STRING" },
        { { "text/plain", "text/plain;charset=utf-8", "TEXT", "STRING" }, "text/plain;charset=utf-8" },
        // STRING's encoding is known, plain text's is not.
        { { "TEXT", "text/plain", "STRING" }, "STRING" },
        { { "text/plain", "TEXT" }, "TEXT" },
        // Asked for exactly as the owner spelt it.
        { { "text/plain;charset=UTF-8" }, "text/plain;charset=UTF-8" },
        { { "image/png", "text/html", "x-kde-passwordManagerHint" }, std::nullopt },
        { { "text/plain;charset=iso-8859-1" }, std::nullopt },
        { {}, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.empty() ? "nothing" : c.offered.front());
        const std::string* chosen = BestTextName(c.offered);
        EXPECT_EQ(chosen ? std::optional<std::string>(*chosen) : std::nullopt, c.chosen);
    }
}

TEST(ClipboardText, StringIsLatin1AndTheRestStayTheOwnersBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        { "STRING", "caf\xe9 \xff", "caf\xc3\xa9 \xc3\xbf" },
        { "STRING", "plain", "plain" },
        // No valid UTF-8, kept as it came.
        { "UTF8_STRING", "\xff\xfe\xc3(", "\xff\xfe\xc3(" },
        { "text/plain;charset=utf-8", "caf\xe9", "caf\xe9" },
        { "TEXT", "caf\xe9", "caf\xe9" },
        { "text/plain", "caf\xe9", "caf\xe9" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFormat* format = FindTextFormat(c.name);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(DecodeText(*format, c.bytes), c.text);
    }
}

TEST(ClipboardText, PicturesAndSecretsAreKnownByName)
{
    for (const char* picture : { "image/png", "image/x-bmp", "PIXMAP", "BITMAP" })
        EXPECT_TRUE(IsImageFormat(picture)) << picture;
    for (const char* other : { "UTF8_STRING", "text/html", "application/x-image" })
        EXPECT_FALSE(IsImageFormat(other)) << other;
    for (std::string_view secret : { std::string_view("secret"), std::string_view("secret\0", 7), std::string_view("secret\n") })
        EXPECT_TRUE(HintMeansSecret(secret)) << secret;
    for (const char* other : { "", "Secret", "secrets", "not secret" })
        EXPECT_FALSE(HintMeansSecret(other)) << other;
}
