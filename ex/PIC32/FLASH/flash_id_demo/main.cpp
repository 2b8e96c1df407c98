// Checks the device identifier against the PIC32MX220F032B's and shows the result and the
// silicon revision on the character LCD; then idles.
#include "lcd.h"
#include "norvo_type.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_flash.h"
#include "pic_32_bits_module_io.h"

static const __u_int32 expected_device_id = 0x04A00053;  // PIC32MX220F032B

int main(void) {
    IO_set_all_ports_as_inputs();
    LCD_initialize(20);
    LCD_backlight(1);

    LCD_write_message("ID Check : ");
    if (FLASH_read_device_ID() == expected_device_id) {
        LCD_write_message("PASS");
    } else {
        LCD_write_message("FAIL");
    }

    LCD_goto_line(2);
    LCD_write_message("Device Rev.: ");
    LCD_write_integer(static_cast<__s_int16>(FLASH_read_device_revision()), 2, 0);  // 00 to 15

    hw::idle_forever();
}
