// Shows the humidity and the temperature of an HDC2080 at 0x40 on I2C2, in whole units, and the
// temperature limit on the ST7036, twice a second. The chip measures by itself every 5 s and
// raises its interrupt pin (active high, comparator mode) while the temperature is above 24 °C;
// the program does not read the pin.
#include "../../common/hdc2080_alarm_screen.h"
#include "hdc2080.h"
#include "lcd.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    hdc2080_alarm_screen::start(0x40);
    HDC2080_set_temperature_limit(0x40, 0x0B, 24.0);  // temperature high threshold
    HDC2080_set_interrupt_modes(0x40, 7);       // pin enabled, active high, comparator mode
    HDC2080_set_interrupt_enable(0x40, 0x40);   // temperature above the high threshold
    HDC2080_set_sampling_modes(0x40, 0x40);     // a measurement every 5 s
    HDC2080_trigger_new_measure(0x40);          // starts the automatic measurements
    for (;;) {
        hdc2080_alarm_screen::show_readings(0x40);
        LCD_goto_line(3);
        LCD_write_message("T. Limit : ");
        LCD_write_integer(24, 2, 1);
        LCD_write_char(0xDF);
        LCD_write_message("C");
        delay_ms(500);
    }
}
