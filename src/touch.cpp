// The resistive touch panel: plate drive through port pins, conversions through the ADC module,
// the four-corner calibration and the buzzer.
#include "touch.h"
#include "display_utilities.h"
#include "norvo_delay.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_adc.h"

#if NORVO_PACKAGE_PINS != 44
#error "the touch panel is wired to port C: 44-pin parts only"
#endif
#if defined(TOUCH_BEEP_TONE) == defined(TOUCH_BEEP_PULSE)
#error "build the touch module with exactly one of TOUCH_BEEP_TONE and TOUCH_BEEP_PULSE"
#endif

point Touch_Top_Right = {0, 0};
point Touch_Top_Left = {0, 0};
point Touch_Bottom_Right = {0, 0};
point Touch_Bottom_Left = {0, 0};
calibration X_coordinate = {0.0f, 0};
calibration Y_coordinate = {0.0f, 0};
__u_int16 Touch_average = 16;

namespace touch {

constexpr sfr::IoPin x_left = sfr::io_pin(Touch_X_left_pin);
constexpr sfr::IoPin x_right = sfr::io_pin(Touch_X_right_pin);    // AN7: senses the Y position
constexpr sfr::IoPin y_bottom = sfr::io_pin(Touch_Y_bottom_pin);  // AN8: senses the X position
constexpr sfr::IoPin y_top = sfr::io_pin(Touch_Y_top_pin);
constexpr sfr::IoPin buzzer = sfr::io_pin(Touch_buzzer_pin);

constexpr __u_int32 AN7 = 0x80, AN8 = 0x100;
constexpr __u_int16 settling_ms = 10;
constexpr __u_int16 pressed_below = 901;  // the pull-up holds an untouched sensing pin near 1023
constexpr __u_int8 calibration_samples = 16;
constexpr __u_int8 no_output_function = 0;  // RPnR code: the pin follows its latch
constexpr __u_int16 last_column = 127, last_row = 63;

// Direction, latch and pull-up bits, one read-modify-write each. Inlined with constant pins, so
// every access is a load and store at an immediate address.
SFR_INLINE void direction(const sfr::IoPin& p, bool input) { p.port.TRIS.put(p.field, input ? 1 : 0); }
SFR_INLINE void latch(const sfr::IoPin& p, bool high) { p.port.LAT.put(p.field, high ? 1 : 0); }
SFR_INLINE void pull_up(const sfr::IoPin& p, bool on) { p.port.CNPU.put(p.field, on ? 1 : 0); }

// The driven plate's pins are outputs, one end low and the other high; the other plate senses
// through its ADC pin with the pull-up on, its far end left floating.
SFR_INLINE void drive_plate(const sfr::IoPin& low, const sfr::IoPin& high, bool x_plate) {
    pull_up(x_right, !x_plate);
    pull_up(y_bottom, x_plate);
    direction(x_left, !x_plate);
    direction(x_right, !x_plate);
    direction(y_bottom, x_plate);
    direction(y_top, x_plate);
    latch(low, false);
    latch(high, true);
}
void drive_x_plate() { drive_plate(x_left, x_right, true); }
void drive_y_plate() { drive_plate(y_bottom, y_top, false); }

// The mean of `count` conversions; the sample counter is 8-bit, so a count of 0 takes one sample
// rather than dividing by zero, and a count above 255 takes 255.
__u_int16 mean_of(__u_int32 channel, __u_int16 count) {
    const __u_int8 samples = count == 0 ? 1 : count > 255 ? 255 : static_cast<__u_int8>(count);
    __u_int32 sum = 0;
    for (__u_int8 i = 0; i < samples; ++i) sum += ADC_read_channel(channel);
    return static_cast<__u_int16>(sum / samples);
}

point raw_position(__u_int8 averaging, bool settle) {
    point p;
    drive_x_plate();
    if (settle) delay_ms(settling_ms);
    p.X = mean_of(AN8, averaging);
    drive_y_plate();
    if (settle) delay_ms(settling_ms);
    p.Y = mean_of(AN7, averaging);
    return p;
}

calibration axis_calibration(__u_int16 raw_at_first, __u_int16 raw_at_second, float first, float second) {
    const float spread = static_cast<float>(static_cast<__s_int32>(raw_at_second) - static_cast<__s_int32>(raw_at_first));
    const float gain = spread / (second - first);
    // The raw reading half a pixel before pixel 0, so that the truncation to a pixel rounds.
    const float offset = static_cast<float>(raw_at_first) - (first + 0.5f) * gain + 0.5f;
    const __u_int16 clamped = !(offset > 0.0f) ? 0 : offset >= 65535.0f ? 65535 : static_cast<__u_int16>(offset);
    return {gain, clamped};
}

__u_int16 screen_coordinate(__u_int16 raw, calibration axis, __u_int16 limit) {
    if (axis.gain == 0.0f) return 0;
    const float pixels = static_cast<float>(static_cast<__s_int32>(raw) - static_cast<__s_int32>(axis.offset)) / axis.gain;
    // Clamped as a float, so that a point outside the calibrated corners never converts a
    // negative or oversized value to the unsigned coordinate.
    if (!(pixels > 0.0f)) return 0;
    if (pixels >= static_cast<float>(limit)) return static_cast<__u_int16>(limit - 1);
    return static_cast<__u_int16>(pixels);
}

void wait_for_release() {
    while (Touch_is_pressed() == 1) {
    }
}

struct PromptScreen {
    __u_int8 x, y1;
    const char* line1;
    __u_int8 y2;  // "     corner." under the first line
    __u_int8 mark_x, mark_y;  // the '+' on the corner
    __u_int8 corner;
};
constexpr __u_int8 left_mark = 12, right_mark = 114, top_mark = 5, bottom_mark = 57;
constexpr PromptScreen prompts[] = {
    {10, 18, "Press Top - Right", 28, right_mark, top_mark, 1},
    {8, 28, "Press Bottom - Right", 38, right_mark, bottom_mark, 3},
    {10, 28, "Press Top - Left", 38, left_mark, top_mark, 2},
    {8, 28, "Press Bottom - Left", 38, left_mark, bottom_mark, 4},
};

// Where the user presses: the crossing of the '+' drawn at a mark, column 2 and row 3 of the
// 5 x 7 glyph. Rows are counted upwards from the bottom, as the calibration counts them.
constexpr float left_target = left_mark + 2, right_target = right_mark + 2;
constexpr float bottom_target = last_row - (bottom_mark + 3), top_target = last_row - (top_mark + 3);

}  // namespace touch

void Touch_reset_pins(void) {
    using namespace touch;
    direction(y_top, true);
    direction(y_bottom, true);
    direction(x_left, true);
    direction(x_right, true);
    delay_ms(settling_ms);
}

void Touch_initialize(__u_int16, __u_int16) {
    using namespace touch;
    sfr::RPR(Touch_X_left_pin).write(no_output_function);  // RB7 from SS1 back to its latch (see touch.h)
    direction(buzzer, false);
    pull_up(x_right, false);
    pull_up(y_bottom, false);
    Touch_reset_pins();
    Touch_Top_Right = Touch_Top_Left = Touch_Bottom_Right = Touch_Bottom_Left = point{0, 0};
    X_coordinate = Y_coordinate = calibration{0.0f, 0};
}

__u_int8 Touch_is_pressed(void) {
    using namespace touch;
    drive_y_plate();
    delay_ms(settling_ms);
    return mean_of(AN7, Touch_average) < pressed_below ? 1 : 0;
}

point Touch_measure_raw(__u_int8 averaging) { return touch::raw_position(averaging, true); }

point Touch_measure(__u_int8 averaging) {
    using namespace touch;
    if (Touch_is_pressed() == 0) return point{0, 0};
    const point raw = raw_position(averaging, false);
    point screen;
    screen.X = screen_coordinate(raw.X, X_coordinate, last_column);
    // The calibration counts rows upwards from the bottom corner; the screen counts downwards.
    screen.Y = static_cast<__u_int16>(last_row - screen_coordinate(raw.Y, Y_coordinate, last_row));
    return screen;
}

__u_int8 Touch_correction(void) {
    using namespace touch;
    X_coordinate = axis_calibration(Touch_Top_Left.X, Touch_Top_Right.X, left_target, right_target);
    Y_coordinate = axis_calibration(Touch_Bottom_Right.Y, Touch_Top_Right.Y, bottom_target, top_target);
    return 1;
}

__u_int8 Touch_calibration_point(__u_int8 point_to_calibrate) {
    while (Touch_is_pressed() == 0) {
    }
    const point p = Touch_measure_raw(touch::calibration_samples);
    switch (point_to_calibrate) {
    case 1: Touch_Top_Right = p; break;
    case 2: Touch_Top_Left = p; break;
    case 3: Touch_Bottom_Right = p; break;
    case 4: Touch_Bottom_Left = p; break;
    default: return 0;
    }
    Touch_reset_pins();
    return 1;
}

void Touch_calibrate(void) {
    for (const touch::PromptScreen& s : touch::prompts) {
        Display_clear(0);
        Display_write_message(s.x, s.y1, s.line1);
        Display_write_message(s.x, s.y2, "     corner.");
        Display_write_char(s.mark_x, s.mark_y, '+');
        Touch_calibration_point(s.corner);
        touch::wait_for_release();
    }
    Display_clear(0);
    Touch_correction();
}

void Touch_import_calibration(point Top_Right, point Top_Left, point Bottom_Right, point Bottom_Left) {
    Touch_Top_Right = Top_Right;
    Touch_Top_Left = Top_Left;
    Touch_Bottom_Right = Bottom_Right;
    Touch_Bottom_Left = Bottom_Left;
    Touch_correction();
}

void Touch_export_calibration(point* Top_Right, point* Top_Left, point* Bottom_Right, point* Bottom_Left) {
    *Top_Right = Touch_Top_Right;
    *Top_Left = Touch_Top_Left;
    *Bottom_Right = Touch_Bottom_Right;
    *Bottom_Left = Touch_Bottom_Left;
}

void Touch_beep(__u_int8 count) {
    using namespace touch;
    for (__u_int8 i = 0; i < count; ++i) {
#if defined(TOUCH_BEEP_TONE)
        // 100 ms of a 1 kHz square wave; beeps follow each other without a pause.
        for (__u_int8 period = 0; period < 100; ++period) {
            latch(buzzer, true);
            delay_us(500);
            latch(buzzer, false);
            delay_us(500);
        }
#else
        latch(buzzer, true);
        delay_ms(50);
        latch(buzzer, false);
        delay_ms(500);
#endif
    }
}
