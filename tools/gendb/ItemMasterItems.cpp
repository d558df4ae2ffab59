/*
 * Builds one item-master row from fixed word lists, drawing its choices from a random stream that
 * starts from the seed and index alone. A category and a product are chosen first: the category
 * gives the letters of item_no, the product its name and the sizes that suit it. One size is then
 * shared by the name and item_1, while the later columns are drawn without regard to the product.
 * The order of the draws is part of the result: adding, removing or moving one, or changing a
 * list's length, can change the items made for an existing seed.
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

// Every text here is short enough that a value built from it stays within 50 characters,
// the width of every column but item_no; most are longer than that in UTF-8 bytes.

struct Product {
    std::string_view chineseName;
    std::string_view englishName;
    // The sizes this product can have, so that a nut never gets a belt's size. Products may share
    // a list, as the nuts and washers do.
    Pool sizes;
};

struct Category {
    std::string_view code; // the first letters of item_no
    std::span<const Product> products;
};

constexpr std::string_view kBoltSizes[] = {"M6x20", "M8x25", "M10x30", "M12x40", "M16x50"};
constexpr std::string_view kNutSizes[] = {"M4", "M5", "M6", "M8", "M10", "M12"};
constexpr std::string_view kScrewSizes[] = {"M3x8", "M3x10", "M4x12", "M5x16", "M6x20"};
constexpr std::string_view kPinSizes[] = {"Ø3x16", "Ø4x20", "Ø5x30"};
constexpr Product kFasteners[] = {
    {"全牙六角頭螺栓", "Hex head bolt", kBoltSizes},
    {"高張力六角螺栓", "High tensile hex bolt", kBoltSizes},
    {"細牙六角螺帽", "Hex nut", kNutSizes},
    {"尼龍防鬆螺帽", "Nylon lock nut", kNutSizes},
    {"加大平華司", "Flat washer", kNutSizes},
    {"標準彈簧華司", "Spring washer", kNutSizes},
    {"內六角圓柱頭螺絲", "Socket head cap screw", kScrewSizes},
    {"十字盤頭機械螺絲", "Phillips pan head screw", kScrewSizes},
    {"十字沉頭自攻螺絲", "Self tapping screw", kScrewSizes},
    {"開口彈簧銷", "Spring pin", kPinSizes},
};

constexpr std::string_view kSupplyRatings[] = {"24V 2.5A", "24V 5A", "12V 10A", "5V 3A"};
constexpr std::string_view kCoilVoltages[] = {"DC24V", "DC12V", "AC110V", "AC220V"};
constexpr std::string_view kBreakerRatings[] = {"2P 20A", "3P 30A", "3P 50A", "4P 100A"};
constexpr std::string_view kSensorTypes[] = {"M12 NPN 常開", "M18 PNP 常閉", "M8 NPN"};
constexpr std::string_view kTerminalSizes[] = {"12P", "20P", "2.5mm² 灰色"};
constexpr Product kElectrical[] = {
    {"交換式電源供應器", "Switching power supply", kSupplyRatings},
    {"小型電力繼電器", "Miniature power relay", kCoilVoltages},
    {"交流電磁接觸器", "Magnetic contactor", kCoilVoltages},
    {"無熔絲斷路器", "Molded case circuit breaker", kBreakerRatings},
    {"電感式近接開關", "Inductive proximity sensor", kSensorTypes},
    {"軌道式端子台", "DIN rail terminal block", kTerminalSizes},
    {"LED 面板指示燈", "LED pilot lamp", kCoilVoltages},
};

constexpr std::string_view kTieLengths[] = {"100mm", "200mm", "300mm", "4.8x370mm"};
constexpr std::string_view kCableSizes[] = {"2C 0.5mm²", "4C 1.25mm²", "6C 0.75mm²"};
constexpr std::string_view kTubeSizes[] = {"Ø3mm", "Ø6mm", "Ø10mm", "Ø20mm"};
constexpr std::string_view kGlandSizes[] = {"PG7", "PG9", "PG11", "M20x1.5"};
constexpr Product kCables[] = {
    {"耐候尼龍束線帶", "Weather resistant cable tie", kTieLengths},
    {"多芯隔離控制電纜", "Shielded control cable", kCableSizes},
    {"熱收縮絕緣套管", "Heat shrink tube", kTubeSizes},
    {"防水電纜固定頭", "Waterproof cable gland", kGlandSizes},
};

constexpr std::string_view kBearingSizes[] = {"6001ZZ", "6204-2RS", "6305ZZ"};
constexpr std::string_view kGuideSizes[] = {"MGN12H", "HGR20 L=600", "HGH25CA"};
constexpr std::string_view kBeltSizes[] = {"HTD-5M 450", "HTD-8M 800", "S3M 300"};
constexpr std::string_view kSealSizes[] = {"TC 20x35x7", "TC 30x47x7", "P22", "G35"};
constexpr Product kMechanical[] = {
    {"深溝滾珠軸承", "Deep groove ball bearing", kBearingSizes},
    {"微型線性滑軌", "Miniature linear guide", kGuideSizes},
    {"橡膠時規皮帶", "Rubber timing belt", kBeltSizes},
    {"雙唇耐油油封", "Oil seal", kSealSizes},
    {"氟橡膠 O 型環", "FKM O-ring", kSealSizes},
};

constexpr std::string_view kCylinderSizes[] = {"Ø32x50", "Ø40x100", "Ø63x150"};
constexpr std::string_view kFittingSizes[] = {"Ø6-1/4\"", "Ø8-1/4\"", "Ø10-3/8\""};
constexpr std::string_view kValveTypes[] = {"5/2 單邊 DC24V", "5/3 中封 DC24V", "3/2 常閉"};
constexpr Product kPneumatic[] = {
    {"標準型氣壓缸", "Standard air cylinder", kCylinderSizes},
    {"單觸式快速接頭 直通", "Push-in fitting straight", kFittingSizes},
    {"五口二位電磁閥", "Solenoid valve", kValveTypes},
};

// Each code has two letters, which with the eight digits makes an item_no of ten characters.
// Neither this list nor a category's products may be empty, since the generator indexes both with
// a number drawn below their sizes.
constexpr Category kCategories[] = {
    {"FA", kFasteners}, {"EL", kElectrical}, {"CB", kCables}, {"ME", kMechanical}, {"PN", kPneumatic},
};

// Joined to the Chinese name without a space, unlike the suffixes below; English names get no
// prefix.
constexpr std::string_view kNamePrefixes[] = {"不鏽鋼", "高強度", "耐酸鹼", "防水型", "工業用", "重型", "精密",
                                              "耐高溫"};
constexpr std::string_view kNameSuffixes[] = {"全牙規格", "半牙規格", "(100入/盒)", "符合 RoHS", "台灣製造",
                                              "日本進口", "德國進口", "ISO 標準品", "客製規格"};
constexpr std::string_view kSizeDetails[] = {"依圖面加工", "公差 ±0.05", "強度等級 8.8", "IP67",
                                             "耐溫 -20~80℃", "UL 認證", "CE 認證", "附合格證"};
constexpr std::string_view kUnits[] = {"個", "支", "組", "箱", "包", "米", "公斤", "卷", "盒", "片", "PCS",
                                       "SET"};
constexpr std::string_view kFinishes[] = {"黑色", "白色", "銀色", "本色", "鍍鋅", "黑色氧化", "鍍鎳",
                                          "陽極處理 銀白", "透明", "灰色 RAL7035", "Natural"};
constexpr std::string_view kSuppliers[] = {"大同電機", "台灣螺絲工業", "永豐五金行", "新光機電", "明泰企業社",
                                           "上銀科技", "亞德客", "東元電機", "三和精密", "ACME Industrial",
                                           "Sunrise Trading"};
constexpr std::string_view kWarehouses[] = {"一號倉", "二號倉", "三號倉", "成品倉", "原料倉", "待驗區"};
constexpr std::string_view kMaterials[] = {"SUS304", "SUS316", "S45C 碳鋼", "鋁合金", "尼龍", "ABS",
                                           "黃銅", "PVC", "彈簧鋼", "矽膠", "SECC"};
constexpr std::string_view kRemarks[] = {"常備品", "停產，請改用替代料號", "急件", "需進料檢驗", "易碎品，小心搬運",
                                         "客供料", "暫停採購", "安全庫存 100", "Stock item", "新料號"};
// From 17 to 33 characters, so longer than 50 bytes in UTF-8.
constexpr std::string_view kLongRemarks[] = {
    "本品為客戶指定規格，交貨時須附出廠檢驗報告及材質證明書",
    "請勿與其他批號混用，入庫前須由品管部門抽驗合格後方可上架",
    "長交期料件，採購前請先確認庫存與在途數量，避免重複下單",
    "替代料號 FA00012345 亦可使用，規格相同但包裝數量不同",
    "供應商交期約六週，請提早下單並確認報價有效期限",
    "此料件需存放於乾燥陰涼處，避免陽光直射及潮濕環境",
    "依客戶圖面第 3 版製作，變更前須經工程部簽核",
};
constexpr std::string_view kTerms[] = {"月結 30 天", "月結 60 天", "貨到付款", "交期 2 週", "交期 4~6 週", "Net 30"};

// An attribute column is null for about 3 in 100 items.
bool nullAttribute(SplitMix64& rng)
{
    return rng.chance(3, 100);
}

} // namespace

void generateItemMasterItemInto(std::size_t index, std::uint64_t seed, ItemRow& row)
{
    // Its own stream per item, apart from the default shape's for the same seed and index.
    SplitMix64 rng(SplitMix64(seed ^ SplitMix64(index ^ 0x6974656D6D617374ULL).next()).next());
    auto& v = row.values;
    // Categories are equally likely however many products they hold, so a given one of the ten
    // fasteners comes up in about 1 item of 50, and one of the three pneumatic products in about 1
    // of 15.
    const Category& category = kCategories[rng.below(std::size(kCategories))];
    const Product& product = category.products[rng.below(category.products.size())];

    std::string& itemNo = textOf(v[0]);
    itemNo.append(category.code);
    // The number comes from the index and not from the stream, so item_no stays unique whichever
    // category is drawn: index 0 among the fasteners gives FA00000001, index 41 among the
    // electrical parts EL00000042.
    appendNumber(itemNo, std::uint64_t(index) + 1, 8);

    // Drawn once and kept, so that the size in item_name and the one in item_1 agree.
    const std::string_view size = pick(rng, product.sizes);
    // The longest name is an English one of 26 characters with a 10-character size, an 8-character
    // suffix and two spaces: 46 of the 50 allowed. Redo this sum before adding a longer text to a
    // list.
    std::string& name = textOf(v[1]);
    if (rng.chance(1, 10))
        name.append(product.englishName);
    else {
        if (rng.chance(3, 5))
            name.append(pick(rng, kNamePrefixes));
        name.append(product.chineseName);
    }
    if (rng.chance(4, 5))
        name.append(" ").append(size);
    if (rng.chance(3, 5))
        name.append(" ").append(pick(rng, kNameSuffixes));

    // Fills one column or makes it null. The reset is needed because `row` may still hold the
    // previous item's value. A null skips the draws inside `fill`, so it shifts what the later
    // columns get, yet the item stays repeatable because no other item shares its stream.
    auto attribute = [&](std::size_t column, auto&& fill) {
        if (nullAttribute(rng))
            v[column].reset();
        else
            fill(v[column]);
    };

    // Column 2 is item_1, as item_no and item_name come first. The longest value is a 12-character
    // size, a space and a 10-character detail: 23 characters.
    attribute(2, [&](auto& value) {
        if (rng.chance(2, 5))
            assignParts(value, {size, " ", pick(rng, kSizeDetails)});
        else
            assignParts(value, {size});
    });
    attribute(3, [&](auto& value) { assignParts(value, {pick(rng, kUnits)}); });
    attribute(4, [&](auto& value) {
        if (rng.chance(1, 100))
            textOf(value); // an empty text, which is not a null
        else
            assignParts(value, {pick(rng, kFinishes)});
    });
    attribute(5, [&](auto& value) {
        if (rng.chance(1, 5))
            assignParts(value, {pick(rng, kSuppliers), "股份有限公司"});
        else
            assignParts(value, {pick(rng, kSuppliers)});
    });
    attribute(6, [&](auto& value) {
        std::string& location = textOf(value);
        if (rng.chance(3, 10))
            location.append(pick(rng, kWarehouses)).push_back(' ');
        // A letter from A to F, then two numbers padded to two digits: draws of 2, 6 and 10 give
        // C-07-11. Adding 1 keeps 00 out.
        location.push_back(char('A' + rng.below(6)));
        location.push_back('-');
        appendNumber(location, rng.below(20) + 1, 2);
        location.push_back('-');
        appendNumber(location, rng.below(12) + 1, 2);
    });
    attribute(7, [&](auto& value) { assignParts(value, {pick(rng, kMaterials)}); });
    attribute(8, [&](auto& value) {
        if (rng.chance(1, 100))
            textOf(value);
        else if (rng.chance(1, 4))
            assignParts(value, {pick(rng, kLongRemarks)});
        else
            assignParts(value, {pick(rng, kRemarks)});
    });
    attribute(9, [&](auto& value) {
        if (rng.chance(1, 3)) {
            assignParts(value, {pick(rng, kTerms)});
            return;
        }
        std::string& barcode = textOf(value);
        barcode.append("471");
        // The bound is ten to the tenth, so the number never needs more than ten digits and the
        // text has 13 characters: a draw of 42 gives 4710000000042.
        appendNumber(barcode, rng.below(10'000'000'000ULL), 10);
    });
}

} // namespace gendb
