/*
 * Tests the colour-space helpers: ParseColourNumber reads a leading decimal number the way atof
 * does, whatever the process locale, and a ColourSpaceBlock is filled by PublishColourMatrix,
 * AnnounceBranch and ConfirmBranch. A start-values and a YUV preset are published, and an overlong
 * label is cut without writing past the label field.
 */
#include "ColourSpacePresets.h"
#include "ColourSpacePublish.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cstring>

namespace {

struct NumberCase {
    const char* text;
    double value;
};

TEST(ColourNumber, ReadsTheLeadingDecimalNumberLikeAtof) {
    // Only plain decimal text counts: leading whitespace is skipped, an exponent with no digits
    // ("1e", "1e+") is left unread, and hex, "inf" and "nan" all give 0.
    const NumberCase cases[] = {
        {"1.5x", 1.5},  {"abc", 0.0},    {"", 0.0},     {" 2e-1", 0.2},  {"-0.1", -0.1},
        {"+3", 3.0},    {".5", 0.5},     {"5.", 5.0},   {"1e", 1.0},     {"1e+", 1.0},
        {"\t\n7", 7.0}, {"-", 0.0},      {".", 0.0},    {"0x10", 0.0},   {"inf", 0.0},
        {"nan", 0.0},   {"128", 128.0},  {"1E3", 1000}, {"3.24079", 3.24079},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseColourNumber(c.text), c.value) << c.text;
    // A null pointer reads as 0.
    EXPECT_EQ(ParseColourNumber(nullptr), 0.0);
}

TEST(ColourNumber, IgnoresTheProcessLocaleDecimalSeparator) {
    // A locale with a decimal comma must not turn "0.5" into 0.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name setlocale returns may be overwritten by the next setlocale call, so it is copied
    // before the locale changes.
    std::string saved = previous ? previous : "C";
    // Either decimal-comma locale will do; if neither is installed the test is skipped.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_DOUBLE_EQ(ParseColourNumber("0.5"), 0.5);
    // The locale is put back so later tests parse under the one they started with.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ColourBlock, StartValuesPublishIdentityAndAnnounceRedGreenBlue) {
    ColourSpaceBlock block{};
    PublishColourMatrix(&block, kColourStartValues.matrix, kColourStartValues.offset);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(block.matrix[i], identity[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block.offset[i], 0.0);

    // Label 1 of the start values is "green"; the branch number is passed separately.
    AnnounceBranch(&block, 2, kColourStartValues.label[1]);
    EXPECT_EQ(block.branch, 2);
    EXPECT_STREQ(block.label, "green");
    // ConfirmBranch changes only the branch number.
    ConfirmBranch(&block, 3);
    EXPECT_EQ(block.branch, 3);
    EXPECT_STREQ(block.label, "green") << "confirming leaves the label alone";
}

TEST(ColourBlock, YuvPresetPublishesChromaOffsets) {
    ColourSpaceBlock block{};
    PublishColourMatrix(&block, kColourPresetYuv.matrix, kColourPresetYuv.offset);
    EXPECT_EQ(block.offset[0], 0.0);
    // The YUV preset offsets U and V by 128 and leaves Y at zero.
    EXPECT_EQ(block.offset[1], 128.0);
    EXPECT_EQ(block.offset[2], 128.0);
    EXPECT_DOUBLE_EQ(block.matrix[8], -0.1);
}

TEST(ColourBlock, LongLabelsAreCutToTheFieldAndTheRestIsUntouched) {
    // The block is laid over 128 bytes and followed by four guard bytes; all of them start as 0xAB
    // so any byte that is never written can be seen.
    unsigned char bytes[132];
    std::memset(bytes, 0xAB, sizeof bytes);
    auto* block = reinterpret_cast<ColourSpaceBlock*>(bytes);
    AnnounceBranch(block, 1, "a label that is far longer than the field allows");
    // The long label is cut to its first 23 characters and ends with a terminator.
    EXPECT_EQ(std::strlen(block->label), 23u);
    EXPECT_EQ(std::memcmp(block->label, "a label that is far lon", 23), 0);
    for (size_t i = 128; i < sizeof bytes; ++i) EXPECT_EQ(bytes[i], 0xAB) << i;
    EXPECT_EQ(block->padding, static_cast<int32_t>(0xABABABAB)) << "padding is never written";
}

} // namespace
