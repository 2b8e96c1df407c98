// Answers every byte received on UART1 (RX on RB13, TX on RB15, 19231 baud, 8N1) with that byte
// plus one, modulo 256: 'A' comes back as 'B', 0xFF as 0x00.
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_uart.h"

int main(void) {
    IO_set_all_ports_as_inputs();
    UART1_open(64);  // 19231 baud at the 20 MHz peripheral clock
    for (;;) {
        const __u_int32 status = sfr::UART1.STA.read();
        if (status & sfr::USTA_::URXDA.mask()) {
            UART1_write_byte(static_cast<__u_int8>(UART1_read_byte() + 1));
        } else if (status & sfr::USTA_::OERR.mask()) {
            // A receive overrun stops the receiver until the flag is cleared. The bytes that did
            // arrive have been answered by now; clearing restarts reception with an empty FIFO.
            sfr::UART1.STA.clr(sfr::USTA_::OERR.mask());
        }
    }
}
