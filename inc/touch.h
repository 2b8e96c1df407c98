// 4-wire resistive touch panel over the 128 x 64 graphic display (44-pin parts): press test, raw
// positions through the ADC, a four-corner calibration drawn on the display, screen coordinates
// and a buzzer on RA10.
//
// Wiring: X plate from RB7 (left) to RC1/AN7 (right), Y plate from RC2/AN8 (bottom) to RB4 (top).
// A plate is driven through its two port pins while the other plate's ADC pin senses the contact
// voltage; the sensing pin's pull-up makes an untouched panel read near full scale.
//
// RB7 and SPI1: opening SPI1 on the 44-pin parts maps the SS1 output function to RB7 (RPB7R = 3),
// and a mapped output function, not the latch, then reaches the pin. The graphic panel selects
// its controller with RA4 and never uses SS1, so Touch_initialize gives RB7 back to its latch
// (RPB7R := 0). Open the display before Touch_initialize, as the examples do.
#ifndef TOUCH_H
#define TOUCH_H
#include "norvo_pin.h"
#include "norvo_types.h"

inline constexpr norvo_pin Touch_X_left_pin = {norvo_port_B, 7}, Touch_X_right_pin = {norvo_port_C, 1},
                           Touch_Y_bottom_pin = {norvo_port_C, 2}, Touch_Y_top_pin = {norvo_port_B, 4},
                           Touch_buzzer_pin = {norvo_port_A, 10};

typedef struct {
    __u_int16 X;
    __u_int16 Y;
} point;  // a raw reading (ADC counts 0..1023) or a screen point (pixels)

typedef struct {
    float gain;
    __u_int16 offset;
} calibration;  // one axis: screen = (raw - offset) / gain

extern point Touch_Top_Right;
extern point Touch_Top_Left;
extern point Touch_Bottom_Right;
extern point Touch_Bottom_Left;  // stored, not used by the correction
extern calibration X_coordinate;
extern calibration Y_coordinate;
// Samples averaged by Touch_is_pressed (16 at start-up). 0 takes one sample and values above
// 255 take 255: the counts are 8-bit.
extern __u_int16 Touch_average;

void Touch_initialize(__u_int16 x_size, __u_int16 y_size);  // sizes unused (128 x 64 panel)
void Touch_reset_pins(void);                                // all four plate pins inputs, then 10 ms
__u_int8 Touch_is_pressed(void);                            // 1 pressed; leaves the Y plate driven
point Touch_measure_raw(__u_int8 averaging);  // means of `averaging` conversions (0 takes one)
// Screen point of a press (X 0..126, Y 1..63), or {0, 0} when the panel is not pressed.
point Touch_measure(__u_int8 averaging);
__u_int8 Touch_calibration_point(__u_int8 point_to_calibrate);  // waits for a press; corners 1..4
void Touch_calibrate(void);  // four prompt screens, then the correction
__u_int8 Touch_correction(void);
void Touch_import_calibration(point Top_Right, point Top_Left, point Bottom_Right, point Bottom_Left);
void Touch_export_calibration(point* Top_Right, point* Top_Left, point* Bottom_Right, point* Bottom_Left);
void Touch_beep(__u_int8 count);

// The arithmetic, apart from the pins and the ADC.
namespace touch {

// An axis mapping from the raw readings at two calibration targets at pixels `first` and
// `second`: the gain is raw counts per pixel, and the offset is put so that the truncation of
// (raw - offset) / gain gives the nearest pixel.
calibration axis_calibration(__u_int16 raw_at_first, __u_int16 raw_at_second, float first, float second);
// (raw - offset) / gain in pixels, clamped to 0..limit-1 where limit is the axis's last pixel
// (a point left of or below the calibrated corner gives 0, an uncalibrated axis gives 0).
__u_int16 screen_coordinate(__u_int16 raw, calibration axis, __u_int16 limit);

}  // namespace touch

#endif
