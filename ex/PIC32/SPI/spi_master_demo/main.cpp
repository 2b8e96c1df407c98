// SPI1 master, mode 1 at Fpb / 6: while exactly one button is held, sends its code (RB4 1, RB2 2,
// RB3 4, RB7 8), byte after byte. No chip-select line is used.
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_spi.h"

// The buttons pull their pins low. RB5 carries SDO1 and RB6 is no port pin on the
// PIC32MX220F032B: the buttons of codes 2 and 4 sit on RB2 and RB3.
static const port_size buttons = 0x009C;  // RB2, RB3, RB4, RB7

static __u_int8 button_code(void) {
    switch (sfr::PORT_B.PORT.read() & buttons) {
        case 0x008C: return 1;  // RB4
        case 0x0098: return 2;  // RB2
        case 0x0094: return 4;  // RB3
        case 0x001C: return 8;  // RB7
        default: return 0;      // none, or more than one
    }
}

int main(void) {
    IO_set_all_ports_as_inputs();
    IO_enable_pull_up_resistors(2, 0xFF);  // RB0-RB7
    SPI1_baudrate(2);
    SPI1_mode(1);
    SPI1_open(SPI_master);
    for (;;) {
        __u_int8 code = button_code();
        if (code != 0) (void)SPI1_write_byte(code);
    }
}
