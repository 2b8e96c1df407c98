// nRF24L01 driver: one SPI1 command per CSN low phase, register bits changed by read-modify-write,
// and the fixed CE pulse that sends a packet.
#include "nrf24l01.h"

#include "norvo_delay.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_spi.h"

#if NORVO_PACKAGE_PINS != 44
#error "the nRF24L01 driver needs the 44-pin SPI edition (CE on RA10, IRQ on RC6)"
#endif

namespace nrf24l01 {

// Command bytes.
constexpr __u_int8 R_REGISTER = 0x00, W_REGISTER = 0x20, R_RX_PAYLOAD = 0x61, W_TX_PAYLOAD = 0xA0, FLUSH_TX = 0xE1,
                   FLUSH_RX = 0xE2, REUSE_TX_PL = 0xE3, NOP = 0xFF;

// Registers.
constexpr __u_int8 CONFIG = 0x00, EN_AA = 0x01, EN_RXADDR = 0x02, SETUP_AW = 0x03, SETUP_RETR = 0x04,
                   RF_CH = 0x05, RF_SETUP = 0x06, STATUS = 0x07, OBSERVE_TX = 0x08, CD = 0x09;
constexpr __u_int8 TX_ADDR = 0x10, RX_ADDR_P0 = 0x0A;

// Masks with the target bit 0, for NRF24L01_update_register_bit.
constexpr __u_int8 PWR_UP_BIT = 0xFD, PRIM_RX_BIT = 0xFE, PLL_LOCK_BIT = 0xEF;
constexpr __u_int8 EN_CRC = 0x08, CRCO = 0x04;
constexpr __u_int8 RX_DR = 0x40, TX_FULL = 0x01;
constexpr __u_int8 RF_PWR = 0x06, RF_DR = 0x08;  // RF_SETUP: output power, data rate

// Upper bounds for the packet payload and for the static buffer in NRF24L01_get_address; bounded()
// cuts larger sizes down silently.
constexpr __u_int8 PAYLOAD_MAX = 32, ADDRESS_MAX = 5;

constexpr sfr::IoPin CSN = sfr::io_pin(NRF24L01_CSN_pin), CE = sfr::io_pin(NRF24L01_CE_pin),
                     IRQ = sfr::io_pin(NRF24L01_IRQ_pin);

constexpr __u_int8 SPI_MODE = 0, SPI_DIVISOR = 158;
// The chip takes no command until its power-on reset has ended, 100 ms after power-up.
constexpr __u_int16 POWER_ON_RESET_MS = 100;

inline void select() { CSN.port.LAT.clr(CSN.mask()); }
inline void deselect() { CSN.port.LAT.set(CSN.mask()); }

inline __u_int8 bounded(__u_int8 size, __u_int8 most) { return size > most ? most : size; }

// The two exchanges of a register read: the command, then the address again as the clock byte.
__u_int8 read_register(__u_int8 register_address) {
    select();
    (void)SPI1_write_read_byte(static_cast<__u_int8>(R_REGISTER | register_address));
    const __u_int8 value = SPI1_write_read_byte(register_address);
    deselect();
    return value;
}

// R_REGISTER and one byte clocked in with the module's read.
__u_int8 read_counter(__u_int8 register_address) {
    select();
    (void)SPI1_write_read_byte(static_cast<__u_int8>(R_REGISTER | register_address));
    const __u_int8 value = SPI1_read_byte();
    deselect();
    return value;
}

// Bits set in keep survive from the old value. The new bits are not masked, so they must already
// sit in the field that keep clears: old 0x0F, keep 0xF9, bits 0x02 gives 0x09 | 0x02 = 0x0B.
void rewrite_rf_setup(__u_int8 keep, __u_int8 bits) {
    const __u_int8 old = read_register(RF_SETUP);
    NRF24L01_set_register(RF_SETUP, static_cast<__u_int8>((old & keep) | bits));
}

// The copy runs before NRF24L01_send_command applies its limit, so size must not exceed
// PAYLOAD_MAX here.
void write_payload(const __u_int8* bytes, __u_int8 size) {
    NRF24L01_packet packet;
    for (__u_int8 i = 0; i < size; ++i) packet.payload[i] = bytes[i];
    packet.size = size;
    NRF24L01_send_command(W_TX_PAYLOAD, packet);
}

void ce_pulse_1ms() {
    NRF24L01_set_power_mode(NRF24L01_CE_high);
    delay_ms(1);
    NRF24L01_set_power_mode(NRF24L01_CE_low);
}

}  // namespace nrf24l01

using namespace nrf24l01;

void NRF24L01_initialize(__u_int8 TX_channel, __u_int8 RF_power, __u_int8 bit_rate) {
    deselect();  // latch high first: the chip is not selected while the pin becomes an output
    CSN.port.TRIS.clr(CSN.mask());
    CE.port.TRIS.clr(CE.mask());
    CE.port.LAT.clr(CE.mask());
    IRQ.port.TRIS.set(IRQ.mask());
    SPI1_mode(SPI_MODE);
    SPI1_baudrate(SPI_DIVISOR);
    SPI1_open(SPI_master);
    delay_ms(POWER_ON_RESET_MS);
    NRF24L01_set_power_mode(NRF24L01_CE_high);
    delay_ms(2);
    NRF24L01_flush_buffer(NRF24L01_flush_TX);
    NRF24L01_flush_buffer(NRF24L01_flush_RX);
    NRF24L01_packet_format(NRF24L01_address_3_bytes, NRF24L01_CRC_on, NRF24L01_CRC_1_byte);
    NRF24L01_set_channel(TX_channel);
    NRF24L01_set_RF_power(RF_power);
    NRF24L01_set_bit_rate(bit_rate);
    NRF24L01_set_power_mode(NRF24L01_CE_low);
}

void NRF24L01_set_power_mode(__u_int8 status) {
    if (status == NRF24L01_CE_high) CE.port.LAT.set(CE.mask());
    else if (status == NRF24L01_CE_low) CE.port.LAT.clr(CE.mask());
}

// The command and its data share one CSN low phase. A size of 0 sends the bare command, as the
// flushes need; a size above 32 is cut to 32.
void NRF24L01_send_command(__u_int8 command, NRF24L01_packet packet) {
    const __u_int8 size = bounded(packet.size, PAYLOAD_MAX);
    select();
    SPI1_write_byte(command);
    for (__u_int8 i = 0; i < size; ++i) SPI1_write_byte(packet.payload[i]);
    deselect();
}

void NRF24L01_flush_buffer(__u_int8 buffer) {
    NRF24L01_packet empty;
    empty.size = 0;
    if (buffer == NRF24L01_flush_TX) NRF24L01_send_command(FLUSH_TX, empty);
    else if (buffer == NRF24L01_flush_RX) NRF24L01_send_command(FLUSH_RX, empty);
}

void NRF24L01_packet_format(__u_int8 ADDR_size, __u_int8 CRC_enable, __u_int8 CRC_size) {
    NRF24L01_packet width;
    width.payload[0] = static_cast<__u_int8>(ADDR_size & 3);
    width.size = 1;
    NRF24L01_send_command(W_REGISTER | SETUP_AW, width);
    __u_int8 config = read_register(CONFIG);
    if (CRC_enable == NRF24L01_CRC_on) config |= EN_CRC;
    else if (CRC_enable == NRF24L01_CRC_off) config &= static_cast<__u_int8>(~EN_CRC);
    if (CRC_size == NRF24L01_CRC_1_byte) config &= static_cast<__u_int8>(~CRCO);
    else if (CRC_size == NRF24L01_CRC_2_bytes) config |= CRCO;
    NRF24L01_set_register(CONFIG, config);
}

__u_int8 NRF24L01_set_channel(__u_int8 channel) { return NRF24L01_set_register(RF_CH, channel); }

void NRF24L01_set_address(__u_int8 address_type, __u_int8* address, __u_int8 size) {
    __u_int8 command;
    if (address_type == NRF24L01_TX_address) command = W_REGISTER | TX_ADDR;
    else if (address_type <= 5) command = static_cast<__u_int8>(W_REGISTER | (RX_ADDR_P0 + address_type));
    else return;
    // P2 to P5 hold their least significant byte only; the others come from P1.
    if (address_type >= 2 && address_type <= 5) size = 1;
    size = bounded(size, PAYLOAD_MAX);
    NRF24L01_packet packet;
    for (__u_int8 i = 0; i < size; ++i) packet.payload[i] = address[i];
    packet.size = size;
    NRF24L01_send_command(command, packet);
}

void NRF24L01_pipe_configuration(__u_int8 pipe, __u_int8 pipe_enable) {
    const __u_int8 enabled = read_register(EN_RXADDR);
    NRF24L01_set_register(EN_RXADDR, pipe_enable == NRF24L01_pipes_on ? static_cast<__u_int8>(enabled | pipe)
                                                         : static_cast<__u_int8>(enabled & ~pipe));
}

__u_int8 NRF24L01_get_register(__u_int8 register_address) { return read_register(register_address); }

__u_int8 NRF24L01_set_register(__u_int8 register_address, __u_int8 data) {
    select();
    // The chip shifts STATUS out during the command byte, so the value returned predates the
    // effect of this write.
    const __u_int8 status = SPI1_write_read_byte(static_cast<__u_int8>(W_REGISTER | register_address));
    SPI1_write_byte(data);
    deselect();
    return status;
}

void NRF24L01_set_RF_power(__u_int8 RF_power) { rewrite_rf_setup(static_cast<__u_int8>(~RF_PWR), RF_power); }

void NRF24L01_set_bit_rate(__u_int8 bit_rate) { rewrite_rf_setup(static_cast<__u_int8>(~RF_DR), bit_rate); }

// R_REGISTER STATUS cut short after the command byte: the STATUS comes with it. Writing it back
// with RX_DR as 0 clears TX_DS and MAX_RT and leaves RX_DR set; RX_P_NO tells an empty FIFO.
__u_int8 NRF24L01_is_data_received(void) {
    select();
    const __u_int8 status = SPI1_write_read_byte(R_REGISTER | STATUS);
    deselect();
    if (!(status & RX_DR)) return 7;
    NRF24L01_set_register(STATUS, static_cast<__u_int8>(status & ~RX_DR));
    // STATUS 0x42 gives pipe 1. With RX_DR still set but the FIFO empty, 0x4E gives 7, the same
    // result as when RX_DR is clear.
    return static_cast<__u_int8>((status >> 1) & 7);
}

// Any value but 1 clears the bit. Setting PWR_UP with mask 0xFD in a register holding 0x08: 0x08 &
// 0xFD = 0x08, then | 0x02 gives 0x0A.
__u_int8 NRF24L01_update_register_bit(__s_int8 register_address, __u_int8 bit_to_change, __u_int8 value) {
    const __u_int8 address = static_cast<__u_int8>(register_address);
    __u_int8 data = static_cast<__u_int8>(read_register(address) & bit_to_change);
    if (value == 1) data |= static_cast<__u_int8>(~bit_to_change);
    return NRF24L01_set_register(address, data);
}

void NRF24L01_send_data(NRF24L01_packet packet) {
    NRF24L01_set_power_mode(NRF24L01_CE_low);
    NRF24L01_update_register_bit(CONFIG, PWR_UP_BIT, 1);
    NRF24L01_update_register_bit(CONFIG, PRIM_RX_BIT, 0);
    NRF24L01_send_command(W_TX_PAYLOAD, packet);
    ce_pulse_1ms();
    NRF24L01_flush_buffer(NRF24L01_flush_TX);
}

// TX_FULL is set only when all three levels of the TX FIFO are taken, so a single waiting payload
// gives 0.
__u_int8 NRF24L01_is_TX_busy(void) { return (read_register(STATUS) & TX_FULL) ? 1 : 0; }

// The result points to one static buffer that the next call overwrites; copy it to keep it. Bytes
// beyond size are left from earlier calls.
__u_int8* NRF24L01_get_address(__u_int8 register_address, __u_int8 size) {
    static __u_int8 address[ADDRESS_MAX];
    size = bounded(size, ADDRESS_MAX);
    select();
    (void)SPI1_write_read_byte(static_cast<__u_int8>(R_REGISTER | register_address));
    for (__u_int8 i = 0; i < size; ++i) address[i] = SPI1_write_read_byte(register_address);
    deselect();
    return address;
}

void NRF24L01_generate_carrier(__u_int8 status, __u_int8 carrier_CH) {
    if (status == 0) {
        NRF24L01_set_power_mode(NRF24L01_CE_low);
        return;
    }
    if (status != 1) return;
    NRF24L01_set_power_mode(NRF24L01_CE_low);
    NRF24L01_update_register_bit(CONFIG, PWR_UP_BIT, 1);
    delay_ms(2);
    NRF24L01_update_register_bit(CONFIG, PRIM_RX_BIT, 0);
    NRF24L01_set_register(EN_AA, 0x3F);
    NRF24L01_set_register(SETUP_RETR, 0xFF);
    NRF24L01_set_RF_power(NRF24L01_RF_power_0dBm);
    NRF24L01_update_register_bit(RF_SETUP, PLL_LOCK_BIT, 1);
    __u_int8 ones[PAYLOAD_MAX];
    for (__u_int8& b : ones) b = 0xFF;
    write_payload(ones, PAYLOAD_MAX);
    NRF24L01_packet_format(NRF24L01_address_3_bytes, NRF24L01_CRC_off, NRF24L01_CRC_2_bytes);
    NRF24L01_set_channel(carrier_CH);
    ce_pulse_1ms();
    delay_ms(1);
    NRF24L01_set_power_mode(NRF24L01_CE_high);
    NRF24L01_packet none;
    none.size = 0;
    NRF24L01_send_command(REUSE_TX_PL, none);
}

// The caller sets packet->size to the payload width beforehand; it is not updated. The STATUS
// returned was latched before the payload left the FIFO, so its RX_P_NO field names the pipe of
// this payload.
__u_int8 NRF24L01_read_data(NRF24L01_packet* packet) {
    const __u_int8 size = bounded(packet->size, PAYLOAD_MAX);
    select();
    const __u_int8 status = SPI1_write_read_byte(R_RX_PAYLOAD);
    for (__u_int8 i = 0; i < size; ++i) packet->payload[i] = SPI1_read_byte();
    deselect();
    return status;
}

// pipe is used directly as a register address, so a pipe number would reach another register: 1 is
// EN_AA.
__u_int8 NRF24L01_set_pipe(__u_int8 pipe, __u_int8 payload_byte) { return NRF24L01_set_register(pipe, payload_byte); }

__u_int8 NRF24L01_get_status(void) {
    select();
    const __u_int8 status = SPI1_write_read_byte(NOP);
    deselect();
    return status;
}

// OBSERVE_TX holds two 4-bit counts: 0x23 means 2 lost packets and 3 retransmissions. The lost
// count stops at 15 until RF_CH is written.
__u_int8 NRF24L01_get_lost_packets(void) { return static_cast<__u_int8>(read_counter(OBSERVE_TX) >> 4); }

__u_int8 NRF24L01_get_retransmitted_packets(void) { return static_cast<__u_int8>(read_counter(OBSERVE_TX) & 0x0F); }

__u_int8 NRF24L01_set_RX_mode(__u_int8 RX_mode) {
    if (RX_mode == 1) {
        NRF24L01_set_power_mode(NRF24L01_CE_high);
        NRF24L01_update_register_bit(CONFIG, PWR_UP_BIT, 1);
        return NRF24L01_update_register_bit(CONFIG, PRIM_RX_BIT, 1);
    }
    if (RX_mode == 0) {
        NRF24L01_set_power_mode(NRF24L01_CE_low);
        NRF24L01_update_register_bit(CONFIG, PWR_UP_BIT, 0);
        return NRF24L01_update_register_bit(CONFIG, PRIM_RX_BIT, 0);
    }
    return 0;
}

__u_int8 NRF24L01_is_carrier_detected(void) { return read_counter(CD) & 1; }
