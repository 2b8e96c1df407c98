// The Bosch BMP280 and BME280 integer compensation: the data sheets' fixed-point formulas that
// turn raw readings into a temperature in 1/100 °C, a pressure in Pa and (BME280) a relative
// humidity in 1/1024 %RH, with the chip's trimming words. Pure functions, shared by both drivers.
//
// The data sheets write the formulas in signed 32-bit (temperature, humidity) and 64-bit
// (pressure) C arithmetic, whose products can leave their type for trimming words or raw values
// no real chip gives (the words a failed read leaves, say). Here every operation wraps modulo
// 2^32 or 2^64 as the core's arithmetic does, and right shifts are arithmetic: the results equal
// the data sheets' wherever theirs are defined, and nothing is undefined elsewhere.
#ifndef BMX280_COMPENSATION_H
#define BMX280_COMPENSATION_H
#include "norvo_types.h"

namespace bmx280 {

template <class S, class U>
struct Wrapping {
    S v;
    constexpr Wrapping(S value) : v(value) {}
    friend constexpr Wrapping operator+(Wrapping a, Wrapping b) { return static_cast<S>(static_cast<U>(a.v) + static_cast<U>(b.v)); }
    friend constexpr Wrapping operator-(Wrapping a, Wrapping b) { return static_cast<S>(static_cast<U>(a.v) - static_cast<U>(b.v)); }
    friend constexpr Wrapping operator*(Wrapping a, Wrapping b) { return static_cast<S>(static_cast<U>(a.v) * static_cast<U>(b.v)); }
    friend constexpr Wrapping operator<<(Wrapping a, int n) { return static_cast<S>(static_cast<U>(a.v) << n); }
    friend constexpr Wrapping operator>>(Wrapping a, int n) { return static_cast<S>(a.v >> n); }
};
using S32 = Wrapping<__s_int32, __u_int32>;
using S64 = Wrapping<__s_int64, unsigned long long>;

struct TemperatureTrimming {
    __u_int16 T1;
    __s_int16 T2, T3;
};
struct PressureTrimming {
    __u_int16 P1;
    __s_int16 P2, P3, P4, P5, P6, P7, P8, P9;
};
struct HumidityTrimming {
    __u_int8 H1;
    __s_int16 H2;
    __u_int8 H3;
    __s_int16 H4, H5;
    __s_int8 H6;
};

// A 20-bit raw value from its msb, lsb and xlsb registers (xlsb: bits 3..0 in bits 7..4).
constexpr __u_int32 raw20(__u_int8 msb, __u_int8 lsb, __u_int8 xlsb) {
    return (static_cast<__u_int32>(msb) << 12) | (static_cast<__u_int32>(lsb) << 4) | (xlsb >> 4);
}

// The fine temperature t_fine, which the pressure and humidity formulas take.
constexpr __s_int32 fine_temperature(__u_int32 adc_T, const TemperatureTrimming& t) {
    const S32 adc = static_cast<__s_int32>(adc_T);
    const S32 a = (((adc >> 3) - (S32(t.T1) << 1)) * S32(t.T2)) >> 11;
    const S32 d = (adc >> 4) - S32(t.T1);
    const S32 b = (((d * d) >> 12) * S32(t.T3)) >> 14;
    return (a + b).v;
}

// Hundredths of a degree Celsius.
constexpr __s_int32 temperature_of(__s_int32 t_fine) { return ((S32(t_fine) * 5 + 128) >> 8).v; }

// Whole Pa into *pressure; false, and *pressure untouched, where the formula would divide by 0.
constexpr bool pressure_of(__u_int32 adc_P, __s_int32 t_fine, const PressureTrimming& p, __u_int32* pressure) {
    S64 a = S64(t_fine) - 128000;
    S64 b = a * a * S64(p.P6);
    b = b + ((a * S64(p.P5)) << 17);
    b = b + (S64(p.P4) << 35);
    a = ((a * a * S64(p.P3)) >> 8) + ((a * S64(p.P2)) << 12);
    a = ((S64(1LL << 47) + a) * S64(static_cast<__s_int64>(p.P1))) >> 33;
    if (a.v == 0) return false;
    S64 q = S64(1048576) - S64(static_cast<__s_int64>(adc_P));
    const S64 n = ((q << 31) - b) * 3125;
    // Truncating division; the one quotient that leaves the type (by -1) wraps like the rest.
    q = a.v == -1 ? S64(0) - n : S64(n.v / a.v);
    a = (S64(p.P9) * (q >> 13) * (q >> 13)) >> 25;
    b = (S64(p.P8) * q) >> 19;
    q = ((q + a + b) >> 8) + (S64(p.P7) << 4);  // Pa in 24.8 fixed point
    *pressure = static_cast<__u_int32>((q >> 8).v);
    return true;
}

// Relative humidity in 1/1024 %RH, 0 to 102400.
constexpr __u_int32 humidity_of(__u_int16 adc_H, __s_int32 t_fine, const HumidityTrimming& h) {
    S32 v = S32(t_fine) - 76800;
    v = ((((S32(adc_H) << 14) - (S32(h.H4) << 20) - (S32(h.H5) * v)) + 16384) >> 15) *
        (((((((v * S32(h.H6)) >> 10) * (((v * S32(h.H3)) >> 11) + 32768)) >> 10) + 2097152) * S32(h.H2) + 8192) >> 14);
    v = v - (((((v >> 15) * (v >> 15)) >> 7) * S32(h.H1)) >> 4);
    if (v.v < 0) v = 0;
    if (v.v > 419430400) v = 419430400;
    return static_cast<__u_int32>(v.v >> 12);
}

}  // namespace bmx280

#endif
