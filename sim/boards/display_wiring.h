// The display connectors of the example boards, wired to the pins the display drivers drive.
#pragma once
#include "driver_pins.h"
#include "glcd_st7565.h"
#include "lcd.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/st7565.h"

inline sim::CharLcdWiring lcd_wiring() {
    return {driver_pin(LCD_E_pin),  driver_pin(LCD_RS_pin), driver_pin(LCD_RW_pin), driver_pin(LCD_D4_pin),
            driver_pin(LCD_D5_pin), driver_pin(LCD_D6_pin), driver_pin(LCD_D7_pin), driver_pin(LCD_backlight_pin)};
}

inline sim::St7565Wiring glcd_wiring() {
    return {driver_pin(ST7565_CS_pin), driver_pin(ST7565_A0_pin), driver_pin(ST7565_RST_pin),
            driver_pin(ST7565_backlight_pin)};
}
