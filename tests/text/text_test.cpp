// The text helpers against expectations worked out independently: the library's own examples,
// std::to_string and snprintf, and a host reference of the float conversion. Every conversion
// writes into a heap buffer of exactly the size it promises, so AddressSanitizer stops any byte
// written past it. Built once per decimal separator (data logger: comma; full set: full stop).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "norvo_utilities.h"

namespace {

#if defined(DECIMAL_COMMA)
constexpr char separator = ',';
#else
constexpr char separator = '.';
#endif

// Runs a conversion on a buffer of exactly `size` bytes and returns its text.
template <class Conversion>
std::string converted(std::size_t size, Conversion conversion) {
    std::unique_ptr<__u_int8[]> buffer(new __u_int8[size]);
    std::memset(buffer.get(), 0xAA, size);
    conversion(buffer.get());
    const void* nul = std::memchr(buffer.get(), 0, size);
    if (!nul) {
        ADD_FAILURE() << "no NUL within the " << size << " bytes";
        return {};
    }
    return std::string(reinterpret_cast<const char*>(buffer.get()));
}

std::string int16_text(int value) {
    return converted(7, [&](__u_int8* b) { EXPECT_EQ(Norvo_int16_to_string(b, static_cast<__s_int16>(value)), 0); });
}

std::string float_text(float value, int digits) {
    return converted(12, [&](__u_int8* b) {
        EXPECT_EQ(Norvo_float_to_string(b, value, static_cast<__u_int8>(digits)), 0);
    });
}

// A text written with '.' as it reads in this build's separator.
std::string with_separator(std::string text) {
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

TEST(Int16ToString, EveryValueReadsAsStdToStringHasIt) {
    for (int value = -32768; value <= 32767; ++value) {
        ASSERT_EQ(int16_text(value), std::to_string(value)) << value;
    }
}

TEST(Int16ToString, InnerZerosAreKeptAndLeadingZerosSkipped) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "0"},         {7, "7"},         {105, "105"},       {-42, "-42"},      {10000, "10000"},
                 {1000, "1000"},   {-1, "-1"},       {32767, "32767"},   {-32767, "-32767"}, {-32768, "-32768"},
                 {20005, "20005"}, {-10010, "-10010"}};
    for (const auto& c : cases) EXPECT_EQ(int16_text(c.value), c.text);
}

#if defined(NORVO_UTILITIES_FLOAT)

TEST(FloatToString, WorkedExamplesGiveTheirExactText) {
    const struct {
        float value;
        int digits;
        const char* text;  // with '.', as the full-stop images write it
    } cases[] = {
        {3.14159f, 3, "3.141"},  {2.5f, 2, "2.50"},      {1.05f, 2, "1.04"},   {-0.25f, 2, "-0.25"},
        {0.0f, 3, "0.000"},      {-3.0f, 1, "-3.0"},     {1.5f, 3, "1.500"},   {1.0625f, 4, "1.0625"},
        {0.0001f, 4, "0.0000"},  {9.99f, 1, "9.9"},      {-0.0f, 2, "0.00"},   {-32767.5f, 4, "-32767.5000"},
        {0.3f, 1, "0.3"},        {100.001f, 3, "100.000"}, {-0.001f, 2, "-0.00"}, {32767.998046875f, 4, "32767.9980"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(float_text(c.value, c.digits), with_separator(c.text)) << c.value << " with " << c.digits;
}

// Outside the range the conversion was made for, it still writes sound text within 12 bytes.
TEST(FloatToString, OutOfRangeInputsSaturateAndStayWithinTwelveBytes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value;
        int digits;
        const char* text;
    } cases[] = {
        // 32768 and more: the text of the largest float below 32768, with the value's sign.
        {32768.0f, 2, "32767.99"},    {-32768.0f, 2, "-32767.99"},  {65535.0f, 1, "32767.9"},
        {1e9f, 4, "32767.9980"},      {-1e30f, 4, "-32767.9980"},  {inf, 3, "32767.998"},
        {-inf, 3, "-32767.998"},      {40000.25f, 2, "32767.99"},
        // NaN (either sign) gives 0.
        {nan, 2, "0.00"},             {-nan, 4, "0.0000"},
        // More than four digits would not fit: four are written.
        {1.0625f, 5, "1.0625"},       {-32767.5f, 255, "-32767.5000"}, {0.123456f, 6, "0.1234"},
        // No digits asked for: the truncated integer with one '0' after the separator.
        {3.7f, 0, "3.0"},             {-12.9f, 0, "-12.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(float_text(c.value, c.digits), with_separator(c.text)) << c.value << " with " << c.digits;
}

// The conversion's own steps done by the host's FPU (IEEE single precision, as the chip's soft
// float), with the text made by snprintf.
std::string reference_float(float value, int digits) {
    const bool negative = value < 0.0f;
    if (negative) value = -value;
    const unsigned integer_part = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value));
    float fraction = value - static_cast<float>(integer_part);
    for (int i = 0; i < digits; ++i) fraction = fraction * 10.0f;
    const unsigned fractional_part = static_cast<std::uint32_t>(fraction);
    char text[64];
    std::snprintf(text, sizeof text, "%s%u%c%0*u", negative ? "-" : "", integer_part, separator, digits,
                  fractional_part);
    return text;
}

TEST(FloatToString, RandomValuesMatchTheHostReferenceAndTruncateTheRealValue) {
    std::mt19937 random(20240531);
    std::uniform_real_distribution<float> anywhere(-32767.99f, 32767.99f);
    std::uniform_real_distribution<float> exponent(-7.0f, 4.5f);
    std::uniform_int_distribution<int> digits_of(1, 4), nudge(-3, 3), sign(0, 1);
    int checked = 0;
    for (int i = 0; i < 60000; ++i) {
        const int digits = digits_of(random);
        float value = 0;
        switch (i % 3) {
            case 0: value = anywhere(random); break;
            case 1: value = std::pow(10.0f, exponent(random)) * (sign(random) ? -1.0f : 1.0f); break;
            default: {
                // A few ulps either side of a decimal step of the last digit, where truncation
                // and the rounding of each multiplication decide the digit.
                const double scale = std::pow(10.0, digits);
                const float base = i % 2 ? anywhere(random) : std::pow(10.0f, exponent(random));
                float step = static_cast<float>(std::round(static_cast<double>(base) * scale) / scale);
                for (int n = nudge(random); n != 0; n += n > 0 ? -1 : 1)
                    step = std::nextafter(step, n > 0 ? 40000.0f : -40000.0f);
                value = step;
            }
        }
        if (!(std::fabs(value) < 32768.0f)) continue;
        const std::string text = float_text(value, digits);
        ASSERT_EQ(text, reference_float(value, digits)) << value << " with " << digits;
        ASSERT_LE(text.size(), 11u);

        // Read back, the text is the magnitude truncated to the last digit; each multiplication
        // may round, which shifts the cut by far less than a digit.
        std::string decimal = text;
        decimal[decimal.find(separator)] = '.';
        const double unit = std::pow(10.0, -digits);
        const double cut = std::fabs(static_cast<double>(value)) - std::fabs(std::strtod(decimal.c_str(), nullptr));
        ASSERT_GT(cut, -1e-3 * unit) << value << " -> " << text;
        ASSERT_LT(cut, unit * (1 + 1e-3)) << value << " -> " << text;
        ++checked;
    }
    EXPECT_GT(checked, 50000);
}

#endif  // NORVO_UTILITIES_FLOAT

#if defined(NORVO_UTILITIES_HEX8)
TEST(HexToString, TwoDigitsForEveryByte) {
    for (unsigned value = 0; value <= 0xFF; ++value) {
        char expected[8];
        std::snprintf(expected, sizeof expected, "%02X", value);
        EXPECT_EQ(converted(3, [&](__u_int8* b) { EXPECT_EQ(Norvo_Hex8_to_string(b, static_cast<__u_int8>(value)), 0); }),
                  expected);
    }
}
#endif

#if defined(NORVO_UTILITIES_HEX16_HEX32)
TEST(HexToString, FourAndEightUpperCaseDigitsWithLeadingZerosAndNoPrefix) {
    EXPECT_EQ(converted(5, [](__u_int8* b) { Norvo_Hex16_to_string(b, 0x07D0); }), "07D0");
    EXPECT_EQ(converted(5, [](__u_int8* b) { Norvo_Hex16_to_string(b, 0); }), "0000");
    EXPECT_EQ(converted(9, [](__u_int8* b) { Norvo_Hex32_to_string(b, 0x04A00053); }), "04A00053");
    EXPECT_EQ(converted(9, [](__u_int8* b) { Norvo_Hex32_to_string(b, 0xFFFFFFFF); }), "FFFFFFFF");
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        const std::uint32_t value = random();
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04X", value & 0xFFFFu);
        EXPECT_EQ(converted(5, [&](__u_int8* b) { EXPECT_EQ(Norvo_Hex16_to_string(b, static_cast<__u_int16>(value)), 0); }),
                  expected);
        std::snprintf(expected, sizeof expected, "%08X", value);
        EXPECT_EQ(converted(9, [&](__u_int8* b) { EXPECT_EQ(Norvo_Hex32_to_string(b, value), 0); }), expected);
    }
}
#endif

TEST(StringLength, CountsToTheNulAndNeverReadsPast255Bytes) {
    const struct {
        std::size_t length;
    } cases[] = {{0}, {1}, {11}, {254}};
    for (const auto& c : cases) {
        std::unique_ptr<__u_int8[]> text(new __u_int8[c.length + 1]);
        std::memset(text.get(), 'x', c.length);
        text[c.length] = 0;
        EXPECT_EQ(Norvo_string_length(text.get()), c.length);
    }
    // No NUL in the 255 bytes there are: the count stops at 255, and nothing past the buffer is read.
    std::unique_ptr<__u_int8[]> unterminated(new __u_int8[255]);
    std::memset(unterminated.get(), 'x', 255);
    EXPECT_EQ(Norvo_string_length(unterminated.get()), 255);
}

#if defined(TEXT_EDITION_LOGGER)
TEST(Bcd8ToUint8, PackedDigitsGiveTheirValueAndOtherNibblesAreNotChecked) {
    for (int n = 0; n <= 99; ++n) {
        const auto packed = static_cast<__u_int8>(((n / 10) << 4) | (n % 10));
        EXPECT_EQ(Norvo_BCD8_to_uint8(packed), n) << std::hex << int(packed);
    }
    EXPECT_EQ(Norvo_BCD8_to_uint8(0x7F), 85);
    EXPECT_EQ(Norvo_BCD8_to_uint8(0xFF), 165);
    EXPECT_EQ(Norvo_BCD8_to_uint8(0xA0), 100);
}

TEST(MergeStrings, JoinsTwoTextsIntoAThirdOrOntoTheFirst) {
    const struct {
        const char *first, *second, *merged;
    } cases[] = {{"", "", ""}, {"abc", "", "abc"}, {"", "xyz", "xyz"}, {"LOG", "0042", "LOG0042"}};
    for (const auto& c : cases) {
        const std::size_t size = std::strlen(c.merged) + 1;
        const std::string first = c.first, second = c.second;
        EXPECT_EQ(converted(size,
                            [&](__u_int8* out) {
                                Norvo_merge_strings(reinterpret_cast<const __u_int8*>(first.c_str()),
                                                    reinterpret_cast<const __u_int8*>(second.c_str()), out);
                            }),
                  c.merged);
    }
    // The data logger's file name: base and counter into the name buffer, then the name and the
    // extension back into the same buffer.
    __u_int8 counter[7];
    Norvo_int16_to_string(counter, 17);
    __u_int8 name[13];
    Norvo_merge_strings(reinterpret_cast<const __u_int8*>("DATA"), counter, name);
    Norvo_merge_strings(name, reinterpret_cast<const __u_int8*>(".CSV"), name);
    EXPECT_STREQ(reinterpret_cast<const char*>(name), "DATA17.CSV");
}

TEST(AsciiConstants, NameTheControlCharactersAndTheSpace) {
    const __u_int8 in_order[] = {
        ASCII_Null, ASCII_Start_of_Heading, ASCII_Start_of_Text, ASCII_End_of_Text, ASCII_End_of_Transmit,
        ASCII_Enquiry, ASCII_Aknowledge, ASCII_Audible_Bell, ASCII_Back_Space, ASCII_Horizontal_Tab,
        ASCII_New_Line, ASCII_Vertical_Tab, ASCII_Form_Feed, ASCII_Carriage_Return, ASCII_Shift_Out,
        ASCII_Shift_In, ASCII_Data_Link_Escape, ASCII_Device_Control_1, ASCII_Device_Control_2,
        ASCII_Device_Control_3, ASCII_Device_Control_4, ASCII_Neg_Aknowledge, ASCII_Synchronous_Idle,
        ASCII_End_Transmission_Block, ASCII_Cancel, ASCII_End_Of_Medium, ASCII_Substitution, ASCII_Escape,
        ASCII_File_Separator, ASCII_Group_Separator, ASCII_Record_Separator, ASCII_Unit_Separator, ASCII_Space};
    for (std::size_t i = 0; i < sizeof in_order; ++i) EXPECT_EQ(in_order[i], i) << "constant number " << i;
    EXPECT_EQ(ASCII_Line_Feed, '\n');
    EXPECT_EQ(ASCII_New_Line, '\n');
}
#endif

}  // namespace
