/*
 * Makes the items of the default shape from fixed word lists and a random stream of their own. An
 * item's category leads to a product, and the product to its sizes; the remaining columns draw
 * from lists that do not depend on the product. Index and seed alone decide the item, by way of
 * the order of the draws: adding, removing or moving a list entry or a draw changes what an
 * existing seed gives. Texts are written into the strings the row already has, so that a row used
 * again and again needs few allocations.
 */
#include "GeneratorParts.h"
#include "ItemGenerators.h"

namespace gendb {
namespace {

using parts::Pool;
using parts::appendNumber;
using parts::assignParts;
using parts::pick;
using parts::textOf;

// One kind of item, named in English and in Chinese, with the sizes it comes in.
struct Product {
    std::string_view asciiName;
    std::string_view chineseName;
    // Must not be empty, as pick() indexes it with below(size).
    Pool sizes;
};

// Both this and Pool only refer to arrays elsewhere, so those arrays have to outlive them; here
// they are constants at namespace scope.
struct Category {
    char prefix; // first letter of item_no
    std::span<const Product> products;
};

constexpr std::string_view kBoltSizes[] = {"M6x20", "M8x25", "M10x30", "M12x40"};
// Shared by the nut and both washers.
constexpr std::string_view kNutSizes[] = {"M4", "M6", "M8", "M10"};
constexpr std::string_view kSmallScrewSizes[] = {"M3x10", "M4x12", "M5x16"};
constexpr std::string_view kScrewSizes[] = {"M3", "M4", "M6"};
constexpr std::string_view kPinSizes[] = {"3x16", "4x20"};
constexpr std::string_view kRivetSizes[] = {"3.2x8", "4x10"};
constexpr Product kFasteners[] = {
    {"Hex bolt", "六角螺栓", kBoltSizes},
    {"Hex nut", "六角螺帽", kNutSizes},
    {"Flat washer", "平華司", kNutSizes},
    {"Spring washer", "彈簧華司", kNutSizes},
    {"Socket head screw", "內六角螺絲", kSmallScrewSizes},
    {"Stainless screw", "不鏽鋼螺絲", kScrewSizes},
    {"Spring pin", "彈簧銷", kPinSizes},
    {"Blind rivet", "鋁拉釘", kRivetSizes},
};

constexpr std::string_view kSupplyRatings[] = {"24V", "12V 2A", "24V 5A"};
constexpr std::string_view kCoilVoltages[] = {"24VDC", "12VDC", "AC220V"};
constexpr std::string_view kFuseRatings[] = {"2A", "5A", "10A 250V"};
constexpr std::string_view kTerminalSizes[] = {"12P", "20P"};
constexpr std::string_view kBreakerRatings[] = {"2P 20A", "3P 30A"};
constexpr std::string_view kSensorTypes[] = {"M12 NPN", "M18 PNP"};
constexpr std::string_view kLampSizes[] = {"22mm", "AC220V"};
constexpr Product kElectrical[] = {
    {"Power supply", "電源供應器", kSupplyRatings},
    {"Relay", "繼電器", kCoilVoltages},
    {"Fuse", "保險絲", kFuseRatings},
    {"Terminal block", "端子台", kTerminalSizes},
    {"Circuit breaker", "無熔絲開關", kBreakerRatings},
    {"Proximity sensor", "近接開關", kSensorTypes},
    {"LED indicator", "指示燈", kLampSizes},
};

constexpr std::string_view kTieLengths[] = {"100mm", "200mm", "300mm"};
constexpr std::string_view kCableSizes[] = {"2C 0.5mm2", "4C 1.25mm2"};
constexpr std::string_view kTubeSizes[] = {"3mm", "6mm", "10mm"};
constexpr std::string_view kGlandSizes[] = {"PG7", "PG9", "PG11"};
constexpr std::string_view kDuctSizes[] = {"25x25", "40x60"};
constexpr Product kCables[] = {
    {"Cable tie", "束線帶", kTieLengths},
    {"Shielded cable", "隔離線", kCableSizes},
    {"Heat shrink tube", "熱縮套管", kTubeSizes},
    {"Cable gland", "電纜固定頭", kGlandSizes},
    {"Wire duct", "配線槽", kDuctSizes},
};

constexpr std::string_view kBearingSizes[] = {"6001ZZ", "6204ZZ"};
constexpr std::string_view kBeltSizes[] = {"HTD-5M 450", "HTD-8M 800"};
// A size may hold Chinese too, so an English name does not make the whole text ASCII: "Aluminium
// bracket L型 60x60".
constexpr std::string_view kBracketSizes[] = {"40x40", "L型 60x60"};
constexpr std::string_view kGuideSizes[] = {"MGN12H", "HGR20"};
constexpr std::string_view kSealSizes[] = {"TC 20x35x7"};
constexpr std::string_view kRingSizes[] = {"20x2", "P22"};
constexpr std::string_view kGearSizes[] = {"M1 30T", "M2 20T"};
constexpr Product kMechanical[] = {
    {"Ball bearing", "滾珠軸承", kBearingSizes},
    {"Timing belt", "時規皮帶", kBeltSizes},
    {"Aluminium bracket", "鋁合金支架", kBracketSizes},
    {"Linear guide", "線性滑軌", kGuideSizes},
    {"Oil seal", "油封", kSealSizes},
    {"O-ring", "O型環", kRingSizes},
    {"Spur gear", "正齒輪", kGearSizes},
};

// The category is drawn before the product, so the length of a product list does not change how
// often its category comes up. With even draws, one of the 5 cable products has a chance of 1/4 *
// 1/5 = 1/20, one of the 8 fasteners 1/4 * 1/8 = 1/32.
constexpr Category kCategories[] = {
    {'A', kFasteners},
    {'E', kElectrical},
    {'C', kCables},
    {'M', kMechanical},
};

// Stand in for the product's own size in column 2; column 1 still shows the real size if it shows
// one.
constexpr std::string_view kCustomSizes[] = {"依圖面", "客製品", "標準品", "Per drawing"};
constexpr std::string_view kUnits[] = {"個", "箱", "PCS", "SET", "包", "支", "米", "KG", "卷", "盒"};
constexpr std::string_view kColours[] = {"黑色", "白色", "銀色", "紅色", "藍色", "透明",
                                         "Black", "White", "Silver", "Natural"};
constexpr std::string_view kSuppliers[] = {"大同電機股份有限公司", "台灣螺絲工業", "永豐五金行", "新光機電",
                                           "明泰企業社", "ACME Industrial", "Sunrise Trading Co.",
                                           "Global Parts Ltd"};
constexpr std::string_view kWarehouses[] = {"一號倉", "二號倉", "三號倉", "待驗區", "成品倉"};
constexpr std::string_view kMaterials[] = {"SUS304", "SUS316", "碳鋼", "鋁合金", "尼龍", "ABS", "黃銅", "PVC",
                                           "鍍鋅", "Steel"};
// Kept apart from the long remarks, which are drawn at their own, lower rate.
constexpr std::string_view kRemarks[] = {"常備品", "Stock item", "停產", "急件", "需檢驗", "Fragile",
                                         "替代料號", "客供料", "New", "暫停採購", "安全庫存 100"};
// Each longer than 50 bytes in UTF-8.
constexpr std::string_view kLongRemarks[] = {
    "本品為客戶指定規格，交貨時須附出廠檢驗報告及材質證明書",
    "請勿與其他批號混用，入庫前須由品管部門抽驗合格後方可上架",
    "長交期料件，採購前請先確認庫存與在途數量，避免重複下單",
    "替代料號 A0012345 亦可使用，規格相同但包裝數量為每箱五十個",
    "Special order: supplier lead time is about six weeks, order early",
};
constexpr std::string_view kPaymentTerms[] = {"月結30天", "月結60天", "現金", "Net 30", "COD"};

// An attribute column is null for about 4 in 100 items.
bool nullAttribute(SplitMix64& rng)
{
    return rng.chance(4, 100);
}

} // namespace

// Fills the ten columns by position. The first two always get a text; the others may become null.
// The index is scrambled once before it is mixed with the seed and again after, so that
// neighbouring indexes do not start from neighbouring states.
void generateDefaultItemInto(std::size_t index, std::uint64_t seed, ItemRow& row)
{
    // Every item draws from its own stream, so an item does not depend on the ones before it.
    SplitMix64 rng(SplitMix64(seed ^ SplitMix64(index).next()).next());
    auto& v = row.values;
    const Category& category = kCategories[rng.below(std::size(kCategories))];
    const Product& product = category.products[rng.below(category.products.size())];

    // The number comes from the index, so item_no is unique within a run whichever letter is
    // drawn. Index 0 gives for example "A0000001"; 7 digits is a minimum, and index 99,999,999
    // gives 9 digits, "A100000000".
    std::string& itemNo = textOf(v[0]);
    itemNo.push_back(category.prefix);
    appendNumber(itemNo, std::uint64_t(index) + 1, 7);

    // Drawn here, whether or not the name shows it, because column 2 uses the same size.
    const std::string_view size = pick(rng, product.sizes);
    const std::string_view name = rng.chance(1, 2) ? product.asciiName : product.chineseName;
    if (rng.chance(3, 4))
        assignParts(v[1], {name, " ", size});
    else
        assignParts(v[1], {name});

    // Draws for null first and calls `fill` only for a value. A null therefore shifts the later
    // draws of this item, but not those of another item, which has its own stream. The reset
    // matters because the row may still hold the text of an earlier item.
    auto attribute = [&](std::size_t column, auto&& fill) {
        if (nullAttribute(rng))
            v[column].reset();
        else
            fill(v[column]);
    };

    attribute(2, [&](auto& value) { assignParts(value, {rng.chance(1, 10) ? pick(rng, kCustomSizes) : size}); });
    attribute(3, [&](auto& value) { assignParts(value, {pick(rng, kUnits)}); });
    attribute(4, [&](auto& value) { assignParts(value, {pick(rng, kColours)}); });
    attribute(5, [&](auto& value) { assignParts(value, {pick(rng, kSuppliers)}); });
    attribute(6, [&](auto& value) {
        // One in five locations is a warehouse name; the others are codes from "A-01-01" to
        // "F-20-12".
        if (rng.chance(1, 5)) {
            assignParts(value, {pick(rng, kWarehouses)});
            return;
        }
        std::string& location = textOf(value);
        // Each draw has its own statement, which fixes their order. Draws of 2, 6 and 11 give
        // "C-07-12".
        location.push_back(char('A' + rng.below(6)));
        location.push_back('-');
        appendNumber(location, rng.below(20) + 1, 2);
        location.push_back('-');
        appendNumber(location, rng.below(12) + 1, 2);
    });
    attribute(7, [&](auto& value) {
        if (rng.chance(1, 100))
            textOf(value); // an empty text, which is not a null
        else
            assignParts(value, {pick(rng, kMaterials)});
    });
    // Decided before the null test, so a long remark is never turned into a null. Nulls are thus 4
    // % of the other 49 in 50 items, about 3.9 % of all.
    if (rng.chance(1, 50))
        assignParts(v[8], {pick(rng, kLongRemarks)});
    else
        attribute(8, [&](auto& value) { assignParts(value, {pick(rng, kRemarks)}); });
    attribute(9, [&](auto& value) {
        // The column mixes two kinds of text, payment terms for two in five values and numbers for
        // the rest.
        if (rng.chance(2, 5)) {
            assignParts(value, {pick(rng, kPaymentTerms)});
            return;
        }
        std::string& barcode = textOf(value);
        barcode.append("471");
        // The bound is 10 to the power of 10, so the draw has at most 10 digits and padding makes
        // it exactly 10: 1234 gives "4710000001234", 13 characters.
        appendNumber(barcode, rng.below(10'000'000'000ULL), 10);
    });
}

} // namespace gendb
