// What the BMP280 examples share: the identity line they show on the ST7036.
#ifndef BMP280_SCREEN_H
#define BMP280_SCREEN_H
#include "bmp280.h"
#include "lcd.h"

namespace bmp280_screen {

// "Device : BMP280" on line 3 while the chip gives its identity (0x58), "Device : Unkown"
// otherwise; the identity is read afresh each time.
inline void show_identity(__u_int8 device_address) {
    __u_int8 device_ID = 0;
    LCD_goto_line(3);
    LCD_write_message("Device : ");
    BMP280_get_device_ID(device_address, &device_ID);
    if (device_ID == 0x58) {
        LCD_write_message("BMP280");
    } else {
        LCD_write_message("Unkown");
    }
}

}  // namespace bmp280_screen

#endif
