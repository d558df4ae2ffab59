/*
 * Checks the items made by generateItem and generateItemInto: that index and seed fully determine
 * them, that a reused row keeps nothing of its previous item, and that the default shape still
 * yields the same data. The larger tests generate thousands of items, count their properties in
 * one pass and compare the shares with tolerance bands. Seeds are fixed, so these statistical
 * checks give the same result on each run.
 */
#include "gendb/ItemGenerator.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

using namespace gendb;

namespace {

// A null and an empty text count as different. The operator sits in the unnamed namespace, where
// the templates behind EXPECT_EQ would not find it, so the tests write EXPECT_TRUE(a == b).
bool operator==(const ItemRow& a, const ItemRow& b)
{
    return a.values == b.values;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text)
{
    // The loop header has no increment: i moves on by the length of each sequence at the end of
    // the body.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // Bounds for the second byte, which some lead bytes narrow. Later bytes use the full 0x80
        // to 0xBF.
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80)
            length = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would be an overlong form. After ED one above 9F
            // would be a surrogate: ED A0 80 stands for U+D800 and fails because A0 is over 9F.
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would
            // pass U+10FFFF.
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        // A sequence cut off by the end of the text is invalid; this also keeps the reads below
        // within bounds.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

bool hasNonAscii(std::string_view text)
{
    // The unsigned type matters: where plain char is signed, bytes from 0x80 up would be negative
    // and the test would miss them.
    for (unsigned char c : text)
        if (c >= 0x80)
            return true;
    return false;
}

std::size_t characters(std::string_view utf8)
{
    std::size_t count = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so each character counts once by
    // its lead byte. "螺絲 M6" has 9 bytes and gives 5.
    for (unsigned char c : utf8)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

TEST(ItemGeneratorTest, SameIndexAndSeedGiveTheSameItem)
{
    for (ItemShape shape : kItemShapes) {
        SCOPED_TRACE(shapeName(shape));
        for (std::size_t index : {0u, 1u, 999u, 123456u})
            EXPECT_TRUE(generateItem(index, 7, shape) == generateItem(index, 7, shape)) << index;

        int differing = 0;
        for (std::size_t index = 0; index < 50; ++index)
            differing += generateItem(index, 1, shape) == generateItem(index, 2, shape) ? 0 : 1;
        // At least 41 of the 50 pairs must differ; the margin allows a few items to coincide under
        // both seeds.
        EXPECT_GT(differing, 40) << "the seed hardly changes the items";
    }
}

TEST(ItemGeneratorTest, ReusedRowHoldsExactlyTheNextItem)
{
    // Alternating shapes, so that each item is written over one of the other shape.
    ItemRow reused;
    for (std::size_t index = 0; index < 300; ++index) {
        const ItemShape shape = kItemShapes[index % 2];
        generateItemInto(index, 5, reused, shape);
        // A value left from the previous item, such as a text where this one has a null, makes the
        // rows unequal.
        ASSERT_TRUE(reused == generateItem(index, 5, shape)) << index;
    }
}

TEST(ItemGeneratorTest, DefaultItemsStayAsTheyWere)
{
    // A digest of the items of seeds 1 and 42 as they were before the item-master shape came:
    // databases made earlier and the benchmark's figures stay comparable.
    std::uint64_t digest = 1469598103934665603ULL; // FNV-1a
    auto add = [&digest](unsigned char byte) { digest = (digest ^ byte) * 1099511628211ULL; };
    for (std::uint64_t seed : {1u, 42u})
        for (std::size_t index = 0; index < 1000; ++index)
            for (const auto& value : generateItem(index, seed).values) {
                if (!value) {
                    // A null adds 0xFF, a byte that UTF-8 does not use, and each text ends with a
                    // 0. That keeps a null apart from an empty text, and "ab", "c" apart from "a",
                    // "bc".
                    add(0xFF);
                    continue;
                }
                for (unsigned char c : *value)
                    add(c);
                add(0);
            }
    EXPECT_EQ(digest, 0xec372783b2f592a3ULL);

    // An index far beyond the digest's range. Its number has eight digits, so it also pins how the
    // item number grows past seven.
    const ItemRow item = generateItem(12'345'677, 1);
    const ItemRow expected{{"A12345678", "平華司", "M8", std::nullopt, "Natural", "ACME Industrial", "E-08-02", "SUS304",
                            std::nullopt, std::nullopt}};
    EXPECT_TRUE(item == expected);
}

TEST(ItemGeneratorTest, ItemMasterItemsFitTheirColumnsAndAreMostlyChinese)
{
    constexpr std::size_t kCount = 5000;
    std::set<std::string> itemNumbers;
    std::size_t bytes = 0, attributes = 0, nulls = 0, empties = 0, values = 0, chinese = 0, overWidthInBytes = 0,
                longItem7 = 0;

    for (std::size_t index = 0; index < kCount; ++index) {
        const ItemRow row = generateItem(index, 1, ItemShape::ItemMaster);
        // Number and name must be present: the next line dereferences the number, and the null
        // share below is taken over the other eight columns.
        ASSERT_TRUE(row.values[0] && row.values[1]) << index;
        itemNumbers.insert(*row.values[0]);
        for (std::size_t column = 0; column < row.values.size(); ++column) {
            const auto& value = row.values[column];
            if (column >= 2) {
                ++attributes;
                nulls += value ? 0 : 1;
            }
            if (!value)
                continue;
            // Checked before counting, since characters() relies on well-formed text.
            ASSERT_TRUE(isValidUtf8(*value)) << *value;
            // The limits are in characters, matching varchar(20) for the number and varchar(50)
            // for the other columns. Twenty Chinese characters fit in 50 although they take 60
            // bytes.
            const std::size_t width = column == 0 ? 20 : 50;
            EXPECT_LE(characters(*value), width) << *value;
            ++values;
            bytes += value->size();
            empties += value->empty() ? 1 : 0;
            chinese += hasNonAscii(*value) ? 1 : 0;
            overWidthInBytes += value->size() > width ? 1 : 0;
        }
        // Index 8 is item_7, as item_no and item_name come first. The 50 here is in bytes.
        longItem7 += row.values[8] && row.values[8]->size() > 50 ? 1 : 0;
    }

    // The set drops duplicates, so an equal size means that each number is unique.
    EXPECT_EQ(itemNumbers.size(), kCount);
    EXPECT_NEAR(double(bytes) / kCount, 146, 8);
    EXPECT_GT(double(chinese) / values, 0.5);
    // With 8 × 5000 = 40000 attributes, 800 to 1600 nulls pass.
    EXPECT_NEAR(double(nulls) / attributes, 0.03, 0.01);
    EXPECT_GT(empties, 0u);
    EXPECT_LT(double(empties) / values, 0.01);
    // Counted per item, not per value, so an item with several such values adds more than one.
    EXPECT_GT(double(overWidthInBytes) / kCount, 0.25) << "values with more bytes than their column has characters";
    EXPECT_NEAR(double(longItem7) / kCount, 0.24, 0.04);
}

TEST(ItemGeneratorTest, TwoThousandItemsHaveARealisticMix)
{
    constexpr std::size_t kCount = 2000;
    std::set<std::string> itemNumbers;
    std::size_t chineseNames = 0, attributes = 0, nullAttributes = 0, longItem7 = 0, values = 0, shortValues = 0;

    for (std::size_t index = 0; index < kCount; ++index) {
        const ItemRow row = generateItem(index, 1);
        ASSERT_TRUE(row.values[0].has_value());
        ASSERT_TRUE(row.values[1].has_value());
        const std::string& itemNo = *row.values[0];
        // One letter and seven digits, which holds for the numbers 1 to 2000 used here.
        ASSERT_EQ(itemNo.size(), 8u) << itemNo;
        EXPECT_TRUE(itemNo[0] >= 'A' && itemNo[0] <= 'Z') << itemNo;
        EXPECT_EQ(itemNo.find_first_not_of("0123456789", 1), std::string::npos) << itemNo;
        itemNumbers.insert(itemNo);
        chineseNames += hasNonAscii(*row.values[1]) ? 1 : 0;

        for (std::size_t column = 2; column < row.values.size(); ++column) {
            ++attributes;
            nullAttributes += row.values[column] ? 0 : 1;
        }
        if (row.values[8] && row.values[8]->size() > 50)
            ++longItem7;
        for (const auto& value : row.values) {
            if (!value)
                continue;
            ++values;
            shortValues += value->size() <= 30 ? 1 : 0;
            EXPECT_TRUE(isValidUtf8(*value)) << *value;
        }
    }

    EXPECT_EQ(itemNumbers.size(), kCount);
    EXPECT_NEAR(double(chineseNames) / kCount, 0.5, 0.1);
    EXPECT_NEAR(double(nullAttributes) / attributes, 0.04, 0.015);
    // Of 2000 items, 16 to 64 may have a long item_7.
    EXPECT_NEAR(double(longItem7) / kCount, 0.02, 0.012);
    EXPECT_GT(double(shortValues) / values, 0.9);
}

TEST(ItemGeneratorTest, ItemNumbersCountFromOne)
{
    // The number is the index plus one. substr(1) drops the single leading letter, which may vary
    // with the seed.
    EXPECT_EQ(generateItem(0, 1).values[0]->substr(1), "0000001");
    EXPECT_EQ(generateItem(41, 9).values[0]->substr(1), "0000042");
    EXPECT_EQ(generateItem(12'345'677, 1).values[0]->substr(1), "12345678");

    EXPECT_EQ(generateItem(0, 1, ItemShape::ItemMaster).values[0]->substr(2), "00000001");
    // The item-master shape has two leading characters and at least eight digits. The padding is a
    // minimum, so 100000000 keeps all nine digits.
    EXPECT_EQ(generateItem(99'999'999, 3, ItemShape::ItemMaster).values[0]->substr(2), "100000000");
}

} // namespace
