// Listens on the radio (channel 10, 1 Mbit/s, address 01 02 03, 20-byte payloads on pipe 0) and
// prints every packet on UART1 (TX on RB15) as "Received data : " and twenty " 0xNN" fields
// with a line feed; while nothing arrives it prints the same line head with twenty " 0x00" and
// no line feed. A first payload byte 1 lights RC9, 2 lights RC8, until the next empty poll.
#include "nrf24l01.h"
#include "norvo_delay.h"
#include "norvo_utilities.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_uart.h"

namespace {
constexpr __u_int32 LED_RC9 = sfr::bit(9), LED_RC8 = sfr::bit(8);
__u_int8 line_head[] = "Received data : ";
__u_int8 empty_field[] = " 0x00";
__u_int8 field_head[] = " 0x";
}  // namespace

int main(void) {
    NRF24L01_packet packet;
    __u_int8 address[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    __u_int8 register_hex[6];

    // The board runs at 32 MHz, the clock of the UART code table in use: the delays must know it.
    delay_set_quartz(32);
    IO_set_all_ports_as_inputs();
    sfr::PORT_C.TRIS.clr(LED_RC9 | LED_RC8);
    sfr::PORT_C.LAT.set(LED_RC9);  // start-up light
    sfr::PORT_C.LAT.clr(LED_RC8);
    UART1_open(17);
    UART1_write_message("Booting...");
    UART1_write_byte(10);

    NRF24L01_initialize(10, NRF24L01_RF_power_0dBm, 0);  // channel 10, 1 Mbit/s
    NRF24L01_set_address(NRF24L01_TX_address, address, 5);
    NRF24L01_set_address(0, address, 5);
    NRF24L01_set_pipe(0x11, 20);
    NRF24L01_pipe_configuration(1, NRF24L01_pipes_on);
    sfr::PORT_C.LAT.clr(LED_RC9);

    NRF24L01_set_RX_mode(1);
    delay_ms(1);
    for (;;) {
        if (NRF24L01_is_data_received() == 7) {
            sfr::PORT_C.LAT.clr(LED_RC9 | LED_RC8);
            UART1_write_string(line_head);
            for (__u_int8 counter = 0; counter < 20; ++counter) UART1_write_string(empty_field);
        } else {
            packet.size = 20;
            NRF24L01_read_data(&packet);
            if (packet.payload[0] == 1) sfr::PORT_C.LAT.set(LED_RC9);
            if (packet.payload[0] == 2) sfr::PORT_C.LAT.set(LED_RC8);
            UART1_write_string(line_head);
            for (__u_int8 counter = 0; counter < 20; ++counter) {
                Norvo_Hex8_to_string(register_hex, packet.payload[counter]);
                UART1_write_string(field_head);
                UART1_write_string(register_hex);
            }
            UART1_write_byte(10);
        }
    }
}
