/*
 * Checks conversion between the bytes of a code page and UTF-8 both ways, the lookup of code pages
 * by iconv name and by locale codeset, and the measuring of UTF-8 text in characters. Most tests
 * walk a table and print the failing case, so a new case is one more line there. Encoding is
 * checked together with its byte limit, because cutting and replacing characters meet in the same
 * result.
 */
#include "core/CodePage.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace core;

namespace {

std::string repeat(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out.append(text);
    return out;
}

struct DecodeCase {
    std::string bytes;
    CodePage codePage;
    std::string utf8;
};

TEST(CodePageTest, DecodesToUtf8)
{
    // A lead byte without its second byte gives one U+FFFD in Big5, while in UTF-8 each byte of
    // the bad sequences here gives its own: E7 B5 gives two, ED A0 80 three. The literal "a\xFF"
    // "b" is split because the b would otherwise be read as a further hex digit.
    const DecodeCase cases[] = {
        {"\xB5\xB2\xA7\xF4", kCodePageBig5, "結束"},
        {"\xAC\x64\xB8\xDF 10 \xA6\xB8", kCodePageBig5, "查詢 10 次"},
        {"plain", kCodePageBig5, "plain"},
        {"caf\xE9", 1252, "café"},
        {"caf\xE9", 28591, "café"},
        {"結束", kCodePageUtf8, "結束"},
        {"", kCodePageBig5, ""},
        // Bytes that do not decode.
        {"a\xFF" "b", kCodePageBig5, "a\uFFFD" "b"},
        {"\xB5\xB2\xA7", kCodePageBig5, "結\uFFFD"},
        {"a\xFF" "b", kCodePageUtf8, "a\uFFFD" "b"},
        {"\xE7\xB5", kCodePageUtf8, "\uFFFD\uFFFD"},
        {"\xC0\xAF", kCodePageUtf8, "\uFFFD\uFFFD"},
        {"\xED\xA0\x80", kCodePageUtf8, "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeToUtf8(c.bytes, c.codePage), c.utf8) << c.bytes << " in " << c.codePage;
}

// The limit counts bytes of the encoded result, not of the UTF-8 input, and npos stands for no
// limit.
struct EncodeCase {
    std::string utf8;
    CodePage codePage;
    std::size_t maxBytes;
    std::string bytes;
};

TEST(CodePageTest, EncodesFromUtf8WithinALimitNeverSplittingACharacter)
{
    // With 3-byte characters a limit of 50 keeps 16 of them, 48 bytes, and leaves two unused. A
    // replacement '?' counts as one byte: within 4, two bytes and '?' make 3, and the next 2-byte
    // character no longer fits.
    const EncodeCase cases[] = {
        {"結束", kCodePageBig5, std::string::npos, "\xB5\xB2\xA7\xF4"},
        {"café", 1252, std::string::npos, "caf\xE9"},
        // Three bytes a character in UTF-8, two in Big5.
        {repeat("結", 20), kCodePageUtf8, 50, repeat("結", 16)},
        {repeat("結", 25), kCodePageBig5, 50, repeat("\xB5\xB2", 25)},
        {repeat("結", 25), kCodePageBig5, 49, repeat("\xB5\xB2", 24)},
        {repeat("結", 30), kCodePageBig5, 50, repeat("\xB5\xB2", 25)},
        {"ab結", kCodePageBig5, 3, "ab"},
        {"ab結", kCodePageUtf8, 4, "ab"},
        {"abcdef", kCodePageBig5, 4, "abcd"},
        {"abcdef", kCodePageUtf8, 0, ""},
        // Characters the code page lacks.
        {"A😀B", kCodePageBig5, std::string::npos, "A?B"},
        {"結é", kCodePageBig5, std::string::npos, "\xB5\xB2?"},
        {"結😀束", kCodePageBig5, 3, "\xB5\xB2?"},
        {"結😀束", kCodePageBig5, 4, "\xB5\xB2?"},
        {"結", kCodePageAscii, std::string::npos, "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeFromUtf8(c.utf8, c.codePage, c.maxBytes), c.bytes)
            << c.utf8 << " in " << c.codePage << " within " << c.maxBytes;
}

TEST(CodePageTest, Big5RoundTrip)
{
    // Each character here, the full-width punctuation too, must exist in Big5, or it would come
    // back as '?'.
    const std::string text = "查詢結束，共 12 筆：不鏽鋼螺絲 M6";
    EXPECT_EQ(decodeToUtf8(encodeFromUtf8(text, kCodePageBig5), kCodePageBig5), text);
}

TEST(CodePageTest, UnknownCodePageIsAnError)
{
    EXPECT_EQ(iconvName(12345), nullptr);
    EXPECT_STREQ(iconvName(kCodePageBig5), "CP950");
    EXPECT_THROW(decodeToUtf8("\xB5\xB2", 12345), EConvertError);
    EXPECT_THROW(encodeFromUtf8("結", 12345), EConvertError);
}

TEST(CodePageTest, CodePageOfLocaleCodeset)
{
    // An unknown codeset falls back to UTF-8 rather than failing, and so does the ASCII codeset,
    // whose text is valid UTF-8 as it stands.
    const std::pair<std::string_view, CodePage> cases[] = {
        {"UTF-8", 65001},       {"utf8", 65001},         {"BIG5", 950},  {"Big5-HKSCS", 950},
        {"ANSI_X3.4-1968", 65001}, {"ISO-8859-1", 28591}, {"ISO8859-15", 28605}, {"CP1252", 1252},
        {"GB18030", 54936},     {"no-such-codeset", 65001},
    };
    for (const auto& [codeset, codePage] : cases)
        EXPECT_EQ(codePageFromCodeset(codeset), codePage) << codeset;
}

TEST(CodePageTest, Utf8Lengths)
{
    // The characters take 1, 3, 1 and 4 bytes, 9 in all, so a prefix within 3 bytes ends after the
    // first character and one within 8 ends at 5, before the emoji.
    const std::string text = "a結b😀";
    EXPECT_EQ(utf8Length(text), 4u);
    // Long enough to be counted eight bytes at a time, with characters across the steps.
    EXPECT_EQ(utf8Length("本品為客戶指定規格 and ASCII 😀 mixed 結束"), 30u);
    EXPECT_EQ(utf8Length(""), 0u);
    EXPECT_EQ(utf8PrefixLength(text, 3), 1u);
    EXPECT_EQ(utf8PrefixLength(text, 8), 5u);
    EXPECT_EQ(utf8PrefixLength(text, 9), 9u);
}

} // namespace
