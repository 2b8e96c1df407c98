// The L3GD20H's three rates in whole dps at ±245 dps, as fast as the bus and the LCD go.
#include "l3gd20h.h"
#include "lcd.h"
#include "pic_32_bits_module_io.h"

namespace {

constexpr __u_int8 GYRO = 0x6A;

void show_rate(__u_int8 line, const char* label, __s_int16 dps) {
    LCD_goto_line(line);
    LCD_write_message(label);
    LCD_write_integer(dps, 5, 1);
}

}  // namespace

int main(void) {
    __s_int16 d_speed_X = 0, d_speed_Y = 0, d_speed_Z = 0;

    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    L3GD20H_initialize(GYRO, 100);
    L3GD20H_set_full_scale(GYRO, 0x00);  // ±245 dps, 8.75 mdps a count
    LCD_home();
    for (;;) {
        L3GD20H_get_angular_speed(GYRO, &d_speed_X, &d_speed_Y, &d_speed_Z);
        show_rate(1, "dps_X:", d_speed_X);
        show_rate(2, "dps_Y:", d_speed_Y);
        show_rate(3, "dps_Z:", d_speed_Z);
    }
}
