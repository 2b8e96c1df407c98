// The BMP280 pressure sensor: register map, trimming words in NVM, measurements in virtual time
// in forced and normal mode, oversampling, the IIR filter, and raw values from physical ones by
// inverting the data sheet's compensation.
#include "sim/devices/bmp280.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>

namespace sim {

namespace {

// Registers
constexpr std::uint8_t CALIB00 = 0x88, ID = 0xD0, RESET = 0xE0, STATUS = 0xF3, CTRL_MEAS = 0xF4, CONFIG = 0xF5,
                       PRESS_MSB = 0xF7, TEMP_MSB = 0xFA;
constexpr std::uint8_t RESET_COMMAND = 0xB6;
constexpr std::uint8_t MEASURING = 0x08;  // STATUS bit 3
constexpr std::uint8_t IM_UPDATE = 0x01;  // STATUS bit 0: the NVM copy is under way
// Split over the three output registers this gives 0x80, 0x00, 0x00, the same bytes that
// register_map sets as their reset values, so a skipped measurement reads like one that has not
// been made yet.
constexpr std::uint32_t SKIPPED = 0x80000;  // a 20-bit output whose measurement was skipped
constexpr std::uint32_t RAW_MAX = 0xFFFFF;
constexpr double TIME_TO_FIRST_COMMUNICATION = 0.002;  // the data sheet's start-up time, at most

// Entries in extra go after the common ones, and id becomes the reset value of the ID register, so
// a related chip can reuse the whole map.
std::vector<RegisterSpec> register_map(std::vector<RegisterSpec> extra, std::uint8_t id) {
    static const char* const calib[] = {"calib00", "calib01", "calib02", "calib03", "calib04", "calib05",
                                        "calib06", "calib07", "calib08", "calib09", "calib10", "calib11",
                                        "calib12", "calib13", "calib14", "calib15", "calib16", "calib17",
                                        "calib18", "calib19", "calib20", "calib21", "calib22", "calib23"};
    std::vector<RegisterSpec> m;
    // Trimming words T1..T3, P1..P9, low byte first: NVM, read-only, kept through a reset.
    for (std::uint32_t i = 0; i < 24; ++i) m.push_back({calib[i], CALIB00 + i, 0x00, 0x00});
    const std::vector<RegisterSpec> common = {
        // name        address  reset writable
        {"id", ID, id, 0x00},
        {"reset", RESET, 0x00},         // writing 0xB6 resets the chip; reads 0x00
        {"status", STATUS, 0x00, 0x00},  // measuring(3) im_update(0)
        {"ctrl_meas", CTRL_MEAS, 0x00},  // osrs_t(7:5) osrs_p(4:2) mode(1:0)
        {"config", CONFIG, 0x00, 0xFD},  // t_sb(7:5) filter(4:2) spi3w_en(0)
        {"press_msb", PRESS_MSB, 0x80, 0x00},
        {"press_lsb", PRESS_MSB + 1, 0x00, 0x00},
        {"press_xlsb", PRESS_MSB + 2, 0x00, 0x00},  // bits 7:4
        {"temp_msb", TEMP_MSB, 0x80, 0x00},
        {"temp_lsb", TEMP_MSB + 1, 0x00, 0x00},
        {"temp_xlsb", TEMP_MSB + 2, 0x00, 0x00},  // bits 7:4
    };
    m.insert(m.end(), common.begin(), common.end());
    m.insert(m.end(), extra.begin(), extra.end());
    return m;
}

// The raw value in [0, top] whose image under a monotonic `f` comes nearest to `target`.
std::uint32_t nearest_raw(const std::function<double(std::uint32_t)>& f, double target, std::uint32_t top) {
    // The direction is taken from the two ends, because fine_temperature grows with its raw value
    // while pressure_of falls with it as long as its divisor is positive.
    const bool rising = f(top) >= f(0);
    std::uint32_t lo = 0, hi = top;
    while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        // Each round halves the interval and keeps the target between f(lo) and f(hi); from
        // 0..0xFFFFF it takes at most 20 rounds to reach two neighbours. For a target beyond an
        // end only the other bound moves, so the result is that end, 0 or top.
        if ((f(mid) < target) == rising)
            lo = mid;
        else
            hi = mid;
    }
    // The two neighbours are compared because the loop only brackets the target; a tie goes to the
    // lower raw value.
    return std::abs(f(lo) - target) <= std::abs(f(hi) - target) ? lo : hi;
}

}  // namespace

Bmp280::Bmp280(Board& board, std::string name, std::uint8_t address) : Bmp280(board, std::move(name), address, {}, 0x58) {}

Bmp280::Bmp280(Board& board, std::string name, std::uint8_t address, std::vector<RegisterSpec> extra, std::uint8_t id)
    : I2cByteRegisterDevice(board, std::move(name), address, register_map(std::move(extra), id)) {
    set_max_scl_hz(400e3);  // fast mode: faster needs the high-speed master code, which no driver sends
    // One address pin picks between the two addresses, so there is no third.
    if (address != 0x76 && address != 0x77) throw std::invalid_argument("the BMP280 and BME280 answer at 0x76 or 0x77");
    start_nvm_copy();  // from power-on
    // Both handlers capture this, so the object has to stay where it was built.
    at(RESET).on_write = [this](std::uint32_t, std::uint32_t value) {
        // The register goes back to 0 whatever was written, and this comes before the comparison
        // so that it also holds for values that do not reset.
        at(RESET).hw_write(0);
        if (value == RESET_COMMAND) soft_reset();
    };
    // Forced mode starts one measurement and returns to sleep after it; normal mode measures,
    // stands by and measures again; sleep stops both.
    at(CTRL_MEAS).on_write = [this](std::uint32_t, std::uint32_t) {
        // Runs before the mode is acted on, so that what it changes already counts when
        // start_measurement works out the duration.
        apply_ctrl_meas();
        const Mode m = mode();
        if (m == Mode::sleep) {
            standby_.cancel();
            // The measurement is dropped and the output registers keep the previous result.
            // MEASURING has to be cleared here, since end_measurement, which otherwise does it,
            // will not run.
            measurement_.cancel();
            at(STATUS).hw_clear(MEASURING);
        } else if (!measuring() && !(m == Mode::normal && standby_.running())) {
            // Forced mode written during standby cuts the standby short and measures at once;
            // normal mode written again during standby leaves the standby running. A write during
            // a measurement starts nothing new: the running one ends with the mode and
            // oversampling that CTRL_MEAS holds by then.
            standby_.cancel();
            start_measurement();
        }
    };
}

void Bmp280::set_trimming(const Trimming& trimming) {
    trimming_ = trimming;
    // While the copy is under way only the member changes, and end_nvm_copy brings the new words
    // into the registers. The conversions in end_measurement use the member directly, so they
    // follow it at once.
    if (!copying_nvm()) write_trimming();
}

// The reset leaves the trimming registers 0; the copy fills them when it ends, and im_update
// reads 1 until then.
void Bmp280::start_nvm_copy() {
    // Two separate times start here: awake_at_ decides whether the chip answers its address,
    // nvm_copy_ when the trimming words appear and im_update falls. If start_up_seconds_ is the
    // longer, a driver can talk to the chip and still read trimming words of 0.
    awake_at_ = board_.chip().now() + board_.chip().cycles(TIME_TO_FIRST_COMMUNICATION);
    at(STATUS).hw_set(IM_UPDATE);
    nvm_copy_.start(start_up_seconds_);
}

bool Bmp280::starting_up() const { return board_.chip().now() < awake_at_; }

bool Bmp280::addressed(std::uint8_t address, bool read) {
    // Refusing the address makes the driver see a missing acknowledge, as if no chip were there.
    // With answers_in_start_up_ set the chip answers from the start, and only im_update tells that
    // the words are not ready.
    if (starting_up() && !answers_in_start_up_) return false;
    return I2cByteRegisterDevice::addressed(address, read);
}

void Bmp280::end_nvm_copy() {
    // The words are written before im_update falls, so a driver that waits for the bit finds them
    // complete.
    write_nvm_image();
    at(STATUS).hw_clear(IM_UPDATE);
}

void Bmp280::write_nvm_image() { write_trimming(); }

void Bmp280::write_trimming() {
    const Trimming& t = trimming_;
    // The signed words are stored in two's complement. With T3 = -1000 the word is 0xFC18, and as
    // the third word it fills 0x8C with 0x18 and 0x8D with 0xFC.
    const std::uint16_t words[12] = {t.T1,
                                     static_cast<std::uint16_t>(t.T2),
                                     static_cast<std::uint16_t>(t.T3),
                                     t.P1,
                                     static_cast<std::uint16_t>(t.P2),
                                     static_cast<std::uint16_t>(t.P3),
                                     static_cast<std::uint16_t>(t.P4),
                                     static_cast<std::uint16_t>(t.P5),
                                     static_cast<std::uint16_t>(t.P6),
                                     static_cast<std::uint16_t>(t.P7),
                                     static_cast<std::uint16_t>(t.P8),
                                     static_cast<std::uint16_t>(t.P9)};
    for (std::uint8_t i = 0; i < 12; ++i) {
        at(static_cast<std::uint8_t>(CALIB00 + 2 * i)).hw_write(words[i] & 0xFF);
        at(static_cast<std::uint8_t>(CALIB00 + 2 * i + 1)).hw_write(words[i] >> 8);
    }
}

void Bmp280::set_temperature(double celsius) {
    celsius_ = celsius;
    // Drops a value given by set_raw, which would otherwise go on hiding the new temperature. The
    // pressure's raw value stays.
    raw_t_.reset();
}
void Bmp280::set_pressure(double pascal) {
    pascal_ = pascal;
    raw_p_.reset();
}
void Bmp280::set_raw(std::uint32_t adc_T, std::uint32_t adc_P) {
    // Raw values take the place of the physical ones until set_temperature or set_pressure is
    // called. They still pass through the filter and the cut to the oversampling's resolution in
    // end_measurement.
    raw_t_ = adc_T & RAW_MAX;
    raw_p_ = adc_P & RAW_MAX;
}

// The result is in 1/5120 of a degree Celsius. Both terms vanish at adc_T = 16 * T1, so with T1 =
// 28000 the raw value 448000 means 0 degrees, whatever T2 and T3 are.
double Bmp280::fine_temperature(std::uint32_t adc_T) const {
    const Trimming& t = trimming_;
    const double a = (adc_T / 16384.0 - t.T1 / 1024.0) * t.T2;
    const double d = adc_T / 131072.0 - t.T1 / 8192.0;
    return a + d * d * t.T3;
}

double Bmp280::pressure_of(std::uint32_t adc_P, double t_fine) const {
    const Trimming& t = trimming_;
    // v1 and v2 are reused: first they hold the temperature-dependent scale and offset, at the end
    // the second-order corrections to p. The order of the statements therefore matters.
    double v1 = t_fine / 2.0 - 64000.0;
    double v2 = v1 * v1 * t.P6 / 32768.0;
    v2 = v2 + v1 * t.P5 * 2.0;
    v2 = v2 / 4.0 + t.P4 * 65536.0;
    v1 = (t.P3 * v1 * v1 / 524288.0 + t.P2 * v1) / 524288.0;
    v1 = (1.0 + v1 / 32768.0) * t.P1;
    // Avoids a division by zero, for example with P1 = 0. The function is then flat, and for a
    // positive target nearest_raw ends on the tie at 0xFFFFE.
    if (v1 == 0) return 0;
    double p = 1048576.0 - adc_P;
    p = (p - v2 / 4096.0) * 6250.0 / v1;
    v1 = t.P9 * p * p / 2147483648.0;
    v2 = p * t.P8 / 32768.0;
    return p + (v1 + v2 + t.P7) / 16.0;
}

std::uint32_t Bmp280::raw_temperature(double celsius) const {
    return nearest_raw([this](std::uint32_t adc) { return fine_temperature(adc) / 5120.0; }, celsius, RAW_MAX);
}

// t_fine has to come from the same measurement's temperature, because a driver compensates the
// pressure with the temperature it reads alongside.
std::uint32_t Bmp280::raw_pressure(double pascal, double t_fine) const {
    return nearest_raw([this, t_fine](std::uint32_t adc) { return pressure_of(adc, t_fine); }, pascal, RAW_MAX);
}

Bmp280::Mode Bmp280::mode() const {
    const unsigned bits = value(CTRL_MEAS) & 0x03;
    // Both 1 and 2 mean forced mode.
    return bits == 0 ? Mode::sleep : bits == 3 ? Mode::normal : Mode::forced;
}

// Codes 0 to 4 give 0, 1, 2, 4 and 8; codes 5 to 7 all give 16. A factor of 0 means that the
// quantity is skipped.
int Bmp280::oversampling_factor(unsigned code) { return code == 0 ? 0 : code >= 5 ? 16 : 1 << (code - 1); }

double Bmp280::measurement_seconds() const {
    const int t = oversampling_factor(value(CTRL_MEAS) >> 5);
    const int p = oversampling_factor((value(CTRL_MEAS) >> 2) & 7);
    // The 0.5 ms is added only when pressure is measured. CTRL_MEAS = 0x57 holds temperature code
    // 2 (x2) and pressure code 5 (x16): 1 + 4 + 32.5 = 37.5 ms, plus any extra.
    return (1.0 + 2.0 * t + (p ? 2.0 * p + 0.5 : 0.0)) / 1000.0 + extra_measurement_seconds();
}

double Bmp280::standby_code_seconds(unsigned code) const {
    static constexpr double ms[] = {0.5, 62.5, 125, 250, 500, 1000, 2000, 4000};
    return ms[code & 7] / 1000.0;
}

double Bmp280::standby_seconds() const { return standby_code_seconds(value(CONFIG) >> 5); }

int Bmp280::filter_coefficient() const {
    const unsigned code = (value(CONFIG) >> 2) & 7;
    // Codes 0 to 3 give off, 2, 4 and 8; codes 4 to 7 all give 16.
    return code == 0 ? 0 : code >= 4 ? 16 : 1 << code;
}

void Bmp280::start_measurement() {
    at(STATUS).hw_set(MEASURING);
    // The duration is fixed by the settings at this moment; a later write to CTRL_MEAS changes
    // what end_measurement does but not when it comes.
    measurement_.start(measurement_seconds());
}

// Without the filter a result has 15 + the oversampling code bits (16 at x1, 20 at x16), the
// bits below left 0; through the filter it has 20. The filter's memory starts with the first
// result after power-up or a reset.
std::uint32_t Bmp280::filtered(std::optional<double>& state, std::uint32_t raw, int bits) {
    const int c = filter_coefficient();
    if (c == 0) {
        // The memory follows the raw value even with the filter off, so a filter switched on later
        // carries on from the last result. At 16 bits the mask clears the low 4 bits; at 20 bits
        // it clears none.
        state = raw;
        return raw & ~((1u << (20 - bits)) - 1);
    }
    // With c = 4, a memory of 500000 and a raw value of 500400, the result is (3 * 500000 +
    // 500400) / 4 = 500100. The memory stays a double, so the rounding of the output does not
    // build up from one result to the next.
    state = state ? (*state * (c - 1) + raw) / c : double(raw);
    return static_cast<std::uint32_t>(std::lround(*state)) & RAW_MAX;
}

void Bmp280::end_measurement() {
    const unsigned osrs_t = value(CTRL_MEAS) >> 5, osrs_p = (value(CTRL_MEAS) >> 2) & 7;
    const auto bits = [](unsigned code) { return code >= 5 ? 20 : 15 + static_cast<int>(code); };
    // Conversion happens now and not when the value is set, so the temperature, pressure and
    // trimming at the end of the measurement count.
    const std::uint32_t adc_T = raw_t_ ? *raw_t_ : raw_temperature(celsius_);
    // Worked out even when osrs_t is 0, since the pressure conversion and measure_extra need it.
    const double t_fine = fine_temperature(adc_T);
    const std::uint32_t adc_P = raw_p_ ? *raw_p_ : raw_pressure(pascal_, t_fine);
    // A skipped quantity leaves its filter memory as it was.
    const std::uint32_t out_T = osrs_t ? filtered(filter_t_, adc_T, bits(osrs_t)) : SKIPPED;
    const std::uint32_t out_P = osrs_p ? filtered(filter_p_, adc_P, bits(osrs_p)) : SKIPPED;
    for (const auto& [msb, v] : {std::pair{PRESS_MSB, out_P}, std::pair{TEMP_MSB, out_T}}) {
        // A 20-bit value is spread as 8, 8 and 4 bits, the last in the upper half of its register:
        // 0x7EED3 becomes 0x7E, 0xED, 0x30.
        at(msb).hw_write(v >> 12);
        at(static_cast<std::uint8_t>(msb + 1)).hw_write((v >> 4) & 0xFF);
        at(static_cast<std::uint8_t>(msb + 2)).hw_write((v & 0xF) << 4);
    }
    measure_extra(t_fine);
    // Cleared after the outputs and the extra results are written, so a driver that polls the bit
    // reads the new values.
    at(STATUS).hw_clear(MEASURING);
    if (mode() == Mode::forced) {
        // Clearing the mode bits puts the chip back to sleep; the oversampling bits stay, but the
        // driver has to write the mode again for another measurement.
        at(CTRL_MEAS).hw_clear(0x03);
    } else if (mode() == Mode::normal) {
        standby_.start(standby_seconds());
    }
}

void Bmp280::soft_reset() {
    measurement_.cancel();
    standby_.cancel();
    // The timers are cancelled first, so that no old measurement writes into the cleared
    // registers. The reset has to come before start_nvm_copy, because it would otherwise wipe the
    // im_update bit set there. The trimming and the physical values set from outside are kept.
    reset_registers();
    start_nvm_copy();
    filter_t_.reset();
    filter_p_.reset();
    reset_extra();
}

void Bmp280::report_fields(std::ostream& out, const char* kind) const {
    // Indexed by the numeric value of Mode, so the order has to match the enumeration.
    static const char* const modes[] = {"sleep", "forced", "normal"};
    char text[240];
    std::snprintf(text, sizeof text,
                  "%s %s address 0x%02X id 0x%02X mode %s osrs_t x%d osrs_p x%d filter %d standby %gms celsius %g pascal %g",
                  kind, name().c_str(), address(), value(ID), modes[static_cast<int>(mode())],
                  oversampling_factor(value(CTRL_MEAS) >> 5), oversampling_factor((value(CTRL_MEAS) >> 2) & 7),
                  filter_coefficient(), standby_seconds() * 1000, celsius_, pascal_);
    // No newline is written, so that the caller can add its own fields to the line, as report
    // does.
    out << text;
}

void Bmp280::report(std::ostream& out) const {
    report_fields(out, "pressure");
    out << " measurements " << measurements() << "\n";
}

bool Bmp280::handle(const std::string& action, const std::vector<std::string>& args) {
    // A known action with the wrong number of arguments falls through to false like an unknown
    // one, while text that is not a number makes std::stod or std::stoul throw. New values show up
    // in the registers when the next measurement ends.
    if (action == "celsius" && args.size() == 1)
        set_temperature(std::stod(args[0]));
    else if (action == "pascal" && args.size() == 1)
        set_pressure(std::stod(args[0]));
    else if (action == "raw" && args.size() == 2)
        set_raw(static_cast<std::uint32_t>(std::stoul(args[0], nullptr, 0)), static_cast<std::uint32_t>(std::stoul(args[1], nullptr, 0)));
    else if (action == "start-up" && args.size() == 1 && (args[0] == "answering" || args[0] == "silent"))
        set_answers_in_start_up(args[0] == "answering");
    else
        return false;
    return true;
}

}  // namespace sim
