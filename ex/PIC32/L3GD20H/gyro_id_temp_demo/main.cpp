// The L3GD20H's temperature byte and its identity, twice a second.
#include "l3gd20h.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

namespace {

constexpr __u_int8 GYRO = 0x6A;
constexpr __u_int8 IDENTITY = 0xD7;
constexpr __u_int8 DEGREE_SIGN = 0xDF;

}  // namespace

int main(void) {
    __u_int8 device_ID = 0;
    __s_int8 temperature = 0;

    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    L3GD20H_initialize(GYRO, 100);
    LCD_home();
    for (;;) {
        // Waiting first gives the sensor half a second after its initialisation before the first
        // reading.
        delay_ms(500);
        LCD_goto_line(1);
        LCD_write_message("Temp.: ");
        L3GD20H_get_temperature(GYRO, &temperature);
        LCD_write_integer(temperature, 2, 1);
        LCD_write_char(DEGREE_SIGN);
        LCD_write_message("C");
        LCD_goto_line(2);
        LCD_write_message("Device : ");
        L3GD20H_get_device_ID(GYRO, &device_ID);
        LCD_write_message(device_ID == IDENTITY ? "L3GD20H" : "Unkown");
    }
}
