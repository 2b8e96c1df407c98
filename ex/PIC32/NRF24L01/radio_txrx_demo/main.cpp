// A radio transceiver: it listens (channel 10, 1 Mbit/s, address 01 02 03, 20-byte payloads on
// pipe 0) and lights RC9 for a packet whose first byte is 1 and RC8 for 2; the active-low buttons
// on RB7 and RB4 send such packets, each send blinking RC9 for 5 ms. Two boards running it light
// each other's LEDs.
#include "nrf24l01.h"
#include "norvo_delay.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"

namespace {
constexpr __u_int32 LED_RC9 = sfr::bit(9), LED_RC8 = sfr::bit(8);
constexpr __u_int32 BUTTON_RB7 = sfr::bit(7), BUTTON_RB4 = sfr::bit(4);

bool pressed(__u_int32 button) { return !(sfr::PORT_B.PORT.read() & button); }

// A press still there after 10 ms sends one packet with the button's command byte.
void send_on_press(__u_int32 button, __u_int8 command, NRF24L01_packet& packet) {
    if (!pressed(button)) return;
    delay_ms(10);
    if (!pressed(button)) return;
    packet.payload[0] = command;
    NRF24L01_send_data(packet);
    sfr::PORT_C.LAT.inv(LED_RC9);
    delay_ms(5);
    sfr::PORT_C.LAT.inv(LED_RC9);
}
}  // namespace

int main(void) {
    // Bytes 1 to 19 go out as they are: zeros until a packet has been received, then the last
    // packet's bytes.
    NRF24L01_packet packet = {};
    __u_int8 address[5] = {0x01, 0x02, 0x03, 0x04, 0x05};

    IO_set_all_ports_as_inputs();
    sfr::PORT_C.TRIS.clr(LED_RC9 | LED_RC8);
    sfr::PORT_B.TRIS.set(BUTTON_RB7 | BUTTON_RB4);
    IO_enable_pull_up_resistors(2, 0x90);
    sfr::PORT_C.LAT.set(LED_RC9);  // start-up light
    sfr::PORT_C.LAT.clr(LED_RC8);

    NRF24L01_initialize(10, NRF24L01_RF_power_0dBm, 0);  // channel 10, 1 Mbit/s
    NRF24L01_packet_format(NRF24L01_address_3_bytes, NRF24L01_CRC_on, NRF24L01_CRC_1_byte);
    NRF24L01_set_address(NRF24L01_TX_address, address, 5);
    NRF24L01_set_address(0, address, 5);
    NRF24L01_set_pipe(0x11, 20);
    NRF24L01_pipe_configuration(1, NRF24L01_pipes_on);
    sfr::PORT_C.LAT.clr(LED_RC9);

    for (;;) {
        packet.size = 20;
        NRF24L01_set_RX_mode(1);
        delay_ms(1);
        if (NRF24L01_is_data_received() == 7) {
            sfr::PORT_C.LAT.clr(LED_RC9 | LED_RC8);
        } else {
            packet.size = 20;
            NRF24L01_read_data(&packet);
            if (packet.payload[0] == 1) sfr::PORT_C.LAT.set(LED_RC9);
            if (packet.payload[0] == 2) sfr::PORT_C.LAT.set(LED_RC8);
            delay_ms(5);
        }
        send_on_press(BUTTON_RB7, 1, packet);
        send_on_press(BUTTON_RB4, 2, packet);
    }
}
