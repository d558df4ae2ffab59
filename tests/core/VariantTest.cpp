/*
 * Checks a value that carries its own kind: how each kind turns into UTF-8 text, how a variant is
 * refilled with another kind, and when two are equal. The last test follows the text buffer, which
 * can either point at bytes owned by someone else or hold its own, and pins down when it goes from
 * one to the other.
 */
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace core;

namespace {

TEST(VariantTest, ToUnicodeOfEachKind)
{
    // The ansi cases are decoded through their code page: B5 B2 A7 F4 is two Big5 characters. The
    // bytes case passes its length because the literal starts with a zero byte, and it shows as
    // two upper-case hex digits per byte.
    const std::pair<Variant, std::string> cases[] = {
        {Variant(), ""},
        {Variant::unicode("結束"), "結束"},
        {Variant::unicode(""), ""},
        {Variant::ansi("\xB5\xB2\xA7\xF4", kCodePageBig5), "結束"},
        {Variant::ansi("caf\xE9", 1252), "café"},
        {Variant::integer(-42), "-42"},
        {Variant::integer(INT64_MAX), "9223372036854775807"},
        {Variant::floating(1.5), "1.5"},
        {Variant::floating(100), "100"},
        {Variant::floating(0.1), "0.1"},
        {Variant::boolean(true), "True"},
        {Variant::boolean(false), "False"},
        {Variant::dateTime(fromCivil({2024, 3, 5, 7, 8, 9, 0})), "2024-03-05 07:08:09"},
        {Variant::bytes(std::string("\x00\x1F\xAB", 3)), "001FAB"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(value.toUnicode(), text);
}

TEST(VariantTest, RefilledVariantTakesTheNewKind)
{
    Variant value = Variant::ansi("\xB5\xB2", kCodePageBig5);
    // Filled beforehand, so that a toUnicode which appended, or left the text alone for a null,
    // would show.
    std::string out = "stale";

    value.setUnicode("x");
    EXPECT_EQ(value.type(), VarType::UnicodeString);
    EXPECT_EQ(value.codePage(), kCodePageUtf8);
    value.toUnicode(out);
    EXPECT_EQ(out, "x");

    value.setNull();
    EXPECT_TRUE(value.isNull());
    value.toUnicode(out);
    EXPECT_EQ(out, "");
}

TEST(VariantTest, Equality)
{
    // Kind and code page count as well as content: "ab" is the same two bytes in 950 and 1252, yet
    // the variants differ. Floats follow neither plain == (NaN equals itself here) nor their bit
    // patterns (0.0 equals -0.0).
    EXPECT_EQ(Variant(), Variant());
    EXPECT_EQ(Variant::ansi("ab", 950), Variant::ansi("ab", 950));
    EXPECT_NE(Variant::ansi("ab", 950), Variant::ansi("ab", 1252));
    EXPECT_NE(Variant::ansi("ab", 65001), Variant::unicode("ab"));
    EXPECT_NE(Variant::integer(1), Variant::boolean(true));
    EXPECT_NE(Variant::unicode(""), Variant());
    EXPECT_EQ(Variant::floating(NAN), Variant::floating(NAN));
    EXPECT_EQ(Variant::floating(0.0), Variant::floating(-0.0));
}

// A text shown from bytes held elsewhere is those bytes, and nothing of them once
// the variant is assigned anew or copied: the row it came from may go.
TEST(VariantTest, AShownTextIsTheBytesUntilAssignedAndACopyOwnsItsOwn)
{
    std::string row = "品名 long enough to need room of its own";
    Variant value = Variant::unicode("held before");
    value.unicodeBuffer().refer(row);
    EXPECT_EQ(value.rawText().data(), row.data()) << "shown where it lies, not copied";
    EXPECT_EQ(value.rawText(), row);

    // Taken while value still points into row, the case in which copying just the pointer would go
    // wrong.
    const Variant copy = value;
    value.unicodeBuffer().assign("next");
    const std::string before = row;
    // The same length fits the room row already has, so its bytes change in place and a view left
    // behind would read '#'.
    row.assign(row.size(), '#');
    EXPECT_EQ(copy.rawText(), before) << "the copy has bytes of its own";
    EXPECT_EQ(value.rawText(), "next") << "an assignment makes room of its own";
    EXPECT_NE(value.rawText().data(), row.data());

    // Shown again, then a longer text: room is made, the shown bytes untouched.
    value.unicodeBuffer().refer(row);
    // Twice the length of row: writing it through the old pointer would run over bytes the variant
    // does not own.
    value.unicodeBuffer().assign(before + before);
    EXPECT_EQ(value.rawText(), before + before);
    EXPECT_EQ(row, std::string(row.size(), '#'));

    // Asking for the bytes buffer turns the text variant into Bytes. rawText gives the bytes as
    // they are, not the hex of toUnicode.
    value.bytesBuffer().refer(std::string_view(row).substr(0, 3));
    EXPECT_EQ(value.type(), VarType::Bytes);
    EXPECT_EQ(value.rawText(), "###");
}

} // namespace
