// Sends " Hello World" once on UART1 (TX on RB7) at 19231 baud, 8N1, then idles.
#include "norvo_delay.h"
#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_uart.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    delay_ms(10);
    UART1_open(64);  // 19231 baud at the 20 MHz peripheral clock
    UART1_write_message(" Hello World");
    hw::idle_forever();
}
