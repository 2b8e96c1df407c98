// The L3GD20H's three rates in whole dps at ±245 dps beside the event threshold of 200 dps,
// which the chip's interrupt generator 1 signals on its INT1 pin for the board (the program
// does not read the pin).
#include "l3gd20h.h"
#include "lcd.h"
#include "pic_32_bits_module_io.h"

namespace {

constexpr __u_int8 GYRO = 0x6A;
constexpr __s_int16 THRESHOLD_DPS = 200;

void show_rate(__u_int8 line, const char* label, __s_int16 dps) {
    LCD_goto_line(line);
    LCD_write_message(label);
    LCD_write_integer(dps, 4, 1);
    LCD_write_message(" L.");
    LCD_write_integer(THRESHOLD_DPS, 3, 1);
}

}  // namespace

int main(void) {
    __s_int16 d_speed_X = 0, d_speed_Y = 0, d_speed_Z = 0;

    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    L3GD20H_initialize(GYRO, 100);
    L3GD20H_set_full_scale(GYRO, 0x00);  // ±245 dps
    for (__u_int8 axis = 1; axis <= 3; ++axis) L3GD20H_set_interrupt_threshold(GYRO, axis, THRESHOLD_DPS);
    L3GD20H_set_interrupt_mode(GYRO, 0x00);        // events ORed, not latched
    L3GD20H_set_interrupt_pin_mode(GYRO, 0x00);    // INT1 push-pull, active high
    L3GD20H_set_interrupt_pin(GYRO, 0x80);         // interrupt generator 1 on INT1
    L3GD20H_set_event_duration(GYRO, 0x80, 2);     // wait bit, 2 samples
    L3GD20H_set_interrupt_enabled(GYRO, 0x2A);     // high events of X, Y and Z
    LCD_home();
    for (;;) {
        L3GD20H_get_angular_speed(GYRO, &d_speed_X, &d_speed_Y, &d_speed_Z);
        show_rate(1, "dps_X:", d_speed_X);
        show_rate(2, "dps_Y:", d_speed_Y);
        show_rate(3, "dps_Z:", d_speed_Z);
    }
}
