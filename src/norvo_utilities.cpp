// Number-to-text conversions and string helpers: plain loops over bytes, no formatting library,
// nothing allocated. Every conversion writes at most the buffer size its header comment gives.
#include "norvo_utilities.h"

namespace norvo_utilities {

// The decimal digits of value without leading zeros, padded on the left with '0' up to
// min_digits characters; returns the count written (no NUL). At most 5 digits.
static __u_int8 write_decimal(__u_int8* out, __u_int16 value, __u_int8 min_digits) {
    __u_int8 reversed[5];
    __u_int8 count = 0;
    do {
        reversed[count++] = static_cast<__u_int8>(value % 10u);
        value = static_cast<__u_int16>(value / 10u);
    } while (value != 0);
    __u_int8 pos = 0;
    for (__u_int8 width = count; width < min_digits; ++width) out[pos++] = '0';
    while (count != 0) out[pos++] = static_cast<__u_int8>('0' + reversed[--count]);
    return pos;
}

#if defined(NORVO_UTILITIES_HEX8) || defined(NORVO_UTILITIES_HEX16_HEX32)
// digits nibbles of value, most significant first, then the NUL.
static void write_hex(__u_int8* out, __u_int32 value, __u_int8 digits) {
    for (__u_int8 i = 0; i < digits; ++i) out[i] = hex_table[(value >> (4u * (digits - 1u - i))) & 0xFu];
    out[digits] = 0;
}
#endif

#if defined(NORVO_UTILITIES_FLOAT)
#if defined(DECIMAL_COMMA)
constexpr __u_int8 decimal_separator = ',';
#else
constexpr __u_int8 decimal_separator = '.';
#endif
// The integer part goes through 16 bits and five digits: magnitudes are held below 32768, at the
// largest float there is below it.
constexpr float largest_magnitude = 32767.998046875f;
// A sign, five integer digits, the separator, four fractional digits and the NUL: 12 bytes.
constexpr __u_int8 most_fractional_digits = 4;
#endif

}  // namespace norvo_utilities

__s_int8 Norvo_int16_to_string(__u_int8* buffer, __s_int16 value) {
    __u_int8 pos = 0;
    // The magnitude in unsigned 16 bits, where -32768 has one as well.
    __u_int16 magnitude = static_cast<__u_int16>(value);
    if (value < 0) {
        buffer[pos++] = '-';
        magnitude = static_cast<__u_int16>(0u - magnitude);
    }
    pos = static_cast<__u_int8>(pos + norvo_utilities::write_decimal(buffer + pos, magnitude, 1));
    buffer[pos] = 0;
    return 0;
}

#if defined(NORVO_UTILITIES_FLOAT)
__s_int8 Norvo_float_to_string(__u_int8* buffer, float value, __u_int8 fractional_digits) {
    using namespace norvo_utilities;
    __u_int8 pos = 0;
    if (value != value) value = 0.0f;  // NaN
    // A floating-point comparison: -0.0 is not negative and gets no sign.
    if (value < 0.0f) {
        buffer[pos++] = '-';
        value = -value;
    }
    if (value > largest_magnitude) value = largest_magnitude;
    if (fractional_digits > most_fractional_digits) fractional_digits = most_fractional_digits;

    // Single precision throughout, one multiplication by ten per digit, and no rounding: the
    // digits beyond the last are dropped (1.05 is held as 1.0499999 and gives "1.04").
    const __u_int16 integer_part = static_cast<__u_int16>(static_cast<__u_int32>(value));
    float fraction = value - static_cast<float>(integer_part);
    for (__u_int8 i = 0; i < fractional_digits; ++i) fraction *= 10.0f;
    const __u_int16 fractional_part = static_cast<__u_int16>(static_cast<__u_int32>(fraction));

    pos = static_cast<__u_int8>(pos + write_decimal(buffer + pos, integer_part, 1));
    buffer[pos++] = decimal_separator;
    pos = static_cast<__u_int8>(pos + write_decimal(buffer + pos, fractional_part, fractional_digits));
    buffer[pos] = 0;
    return 0;
}
#endif

#if defined(NORVO_UTILITIES_HEX8)
__s_int8 Norvo_Hex8_to_string(__u_int8* buffer, __u_int8 value) {
    norvo_utilities::write_hex(buffer, value, 2);
    return 0;
}
#endif

#if defined(NORVO_UTILITIES_HEX16_HEX32)
__s_int8 Norvo_Hex16_to_string(__u_int8* buffer, __u_int16 value) {
    norvo_utilities::write_hex(buffer, value, 4);
    return 0;
}

__s_int8 Norvo_Hex32_to_string(__u_int8* buffer, __u_int32 value) {
    norvo_utilities::write_hex(buffer, value, 8);
    return 0;
}
#endif

__u_int8 Norvo_string_length(const __u_int8* buffer) {
    // An 8-bit count: it stops at 255 rather than wrap and run on past the buffer.
    __u_int8 length = 0;
    while (length < 255 && buffer[length] != 0) ++length;
    return length;
}

#if defined(TEXT_EDITION_LOGGER)
__u_int8 Norvo_BCD8_to_uint8(__u_int8 value) { return static_cast<__u_int8>((value >> 4) * 10u + (value & 0x0Fu)); }

void Norvo_merge_strings(const __u_int8* string_1, const __u_int8* string_2, __u_int8* string_merged) {
    // string_1 first, so that string_merged may be string_1 itself.
    __u_int16 pos = 0;
    for (__u_int16 i = 0; string_1[i] != 0; ++i) string_merged[pos++] = string_1[i];
    for (__u_int16 i = 0; string_2[i] != 0; ++i) string_merged[pos++] = string_2[i];
    string_merged[pos] = 0;
}
#endif
