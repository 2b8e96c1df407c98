// What the HDC2080 alarm examples share: the chip's start-up before its threshold is set, and
// the humidity and temperature lines they show on the ST7036.
#ifndef HDC2080_ALARM_SCREEN_H
#define HDC2080_ALARM_SCREEN_H
#include "hdc2080.h"
#include "lcd.h"

namespace hdc2080_alarm_screen {

// I2C2 at 400 kHz, ten 10 ms heater pulses and the humidity offset 210 (0xD2).
inline void start(__u_int8 device_address) {
    HDC2080_initialize(device_address, 400);
    HDC2080_cleaning_cycle(device_address, 10);
    HDC2080_set_humidity_offset(device_address, 210);
}

// "Humidity: 45%" on line 1 and "Temp. : 23°C" on line 2, in whole units, each read from the
// chip just before it is written.
inline void show_readings(__u_int8 device_address) {
    float humidity = 0;
    float temperature = 0;
    LCD_home();
    LCD_write_message("Humidity: ");
    HDC2080_get_humidity(device_address, &humidity);
    LCD_write_integer(static_cast<__s_int16>(humidity), 2, 1);
    LCD_write_message("%");
    LCD_goto_line(2);
    LCD_write_message("Temp. : ");
    HDC2080_get_temperature(device_address, &temperature);
    LCD_write_integer(static_cast<__s_int16>(temperature), 2, 1);
    LCD_write_char(0xDF);
    LCD_write_message("C");
}

}  // namespace hdc2080_alarm_screen

#endif
