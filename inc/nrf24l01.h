// Nordic nRF24L01 2.4 GHz transceiver on SPI1 (mode 0, divisor 158: about 62.9 kHz at 20 MHz),
// polled: CSN on RA4, CE on RA10, IRQ on RC6 (an input, never read). The chip keeps the whole
// configuration; the driver keeps none besides the buffer of NRF24L01_get_address.
//
// Settings the radio examples share: channel 10, highest output power, 1 Mbit/s,
// three-byte addresses (so of 01 02 03 04 05 the chip uses 01 02 03), one-byte CRC, 20-byte
// payloads on pipe 0. Auto-acknowledge and retransmission keep the chip's power-on settings.
#ifndef NRF24L01_H
#define NRF24L01_H
#include "norvo_pin.h"
#include "norvo_types.h"

typedef struct {
    __u_int8 payload[32];  // first byte sent first
    __u_int8 size;         // bytes to send or to read, at most 32 (larger sizes count as 32)
    __u_int8 pipe;         // not used by the driver
    __u_int8 valid;        // not used by the driver
} NRF24L01_packet;

inline constexpr norvo_pin NRF24L01_CSN_pin = {norvo_port_A, 4}, NRF24L01_CE_pin = {norvo_port_A, 10},
                           NRF24L01_IRQ_pin = {norvo_port_C, 6};

// Pins, SPI1, the wait for the chip's 100 ms power-on reset, both FIFOs flushed, packet format,
// channel, power and data rate. The chip is left powered down with CE low.
void NRF24L01_initialize(__u_int8 TX_channel, __u_int8 RF_power, __u_int8 bit_rate);
// CE high (the chip sends or listens) or low; other codes do nothing.
inline constexpr __u_int8 NRF24L01_CE_high = 0, NRF24L01_CE_low = 16;
void NRF24L01_set_power_mode(__u_int8 status);
// CSN low, command, payload[0] .. payload[size - 1], CSN high.
void NRF24L01_send_command(__u_int8 command, NRF24L01_packet packet);
// FLUSH_TX or FLUSH_RX; other codes do nothing.
inline constexpr __u_int8 NRF24L01_flush_TX = 1, NRF24L01_flush_RX = 2;
void NRF24L01_flush_buffer(__u_int8 buffer);
// SETUP_AW := ADDR_size AND 3 (so 5 means three bytes, as 1 does); CONFIG bit 3 (EN_CRC) set by
// NRF24L01_CRC_on, cleared by NRF24L01_CRC_off; bit 2 (CRCO) set by NRF24L01_CRC_2_bytes, cleared
// by NRF24L01_CRC_1_byte; other values leave the bit.
inline constexpr __u_int8 NRF24L01_address_3_bytes = 1, NRF24L01_address_4_bytes = 2, NRF24L01_address_5_bytes = 3;
inline constexpr __u_int8 NRF24L01_CRC_on = 8, NRF24L01_CRC_off = 0xF7;
inline constexpr __u_int8 NRF24L01_CRC_2_bytes = 4, NRF24L01_CRC_1_byte = 0xFB;
void NRF24L01_packet_format(__u_int8 ADDR_size, __u_int8 CRC_enable, __u_int8 CRC_size);
__u_int8 NRF24L01_set_channel(__u_int8 channel);  // RF_CH; returns STATUS
// address_type NRF24L01_TX_address: TX_ADDR, 0 and 1: RX_ADDR_P0/P1 with `size` bytes (at most
// 32 are sent); 2 to 5: RX_ADDR_P2..P5 with address[0] only; others: nothing.
inline constexpr __u_int8 NRF24L01_TX_address = 0xF0;
void NRF24L01_set_address(__u_int8 address_type, __u_int8* address, __u_int8 size);
// EN_RXADDR: pipe_enable NRF24L01_pipes_on ORs the mask `pipe` in, any other value clears its bits.
inline constexpr __u_int8 NRF24L01_pipes_on = 0xF1;
void NRF24L01_pipe_configuration(__u_int8 pipe, __u_int8 pipe_enable);
__u_int8 NRF24L01_get_register(__u_int8 register_address);
__u_int8 NRF24L01_set_register(__u_int8 register_address, __u_int8 data);  // returns STATUS
void NRF24L01_set_RF_power(__u_int8 RF_power);  // RF_SETUP := (old AND 0xF9) OR RF_power
inline constexpr __u_int8 NRF24L01_RF_power_0dBm = 6;  // RF_PWR in place: the highest output power
void NRF24L01_set_bit_rate(__u_int8 bit_rate);  // RF_SETUP := (old AND 0xF7) OR bit_rate
// The pipe of the payload at the head of the receive FIFO, 7 when there is nothing to read.
__u_int8 NRF24L01_is_data_received(void);
// bit_to_change: a mask with the target bit 0; value 1 sets the bit, any other value clears it.
__u_int8 NRF24L01_update_register_bit(__s_int8 register_address, __u_int8 bit_to_change, __u_int8 value);
// Transmit mode, the payload, a 1 ms CE pulse, then FLUSH_TX: whatever the chip has not sent and
// had acknowledged by then is dropped. Nothing is reported.
void NRF24L01_send_data(NRF24L01_packet packet);
__u_int8 NRF24L01_is_TX_busy(void);  // 1 while the transmit FIFO is full (STATUS TX_FULL)
// `size` bytes (at most 5) of an address register, in a buffer the next call overwrites.
__u_int8* NRF24L01_get_address(__u_int8 register_address, __u_int8 size);
// status 1: constant-carrier test on carrier_CH (CE stays high); 0: CE low; others: nothing.
void NRF24L01_generate_carrier(__u_int8 status, __u_int8 carrier_CH);
// packet->size payload bytes (at most 32) into packet->payload; returns STATUS.
__u_int8 NRF24L01_read_data(NRF24L01_packet* packet);
__u_int8 NRF24L01_set_pipe(__u_int8 pipe, __u_int8 payload_byte);  // W_REGISTER of register `pipe`
__u_int8 NRF24L01_get_status(void);
__u_int8 NRF24L01_get_lost_packets(void);           // OBSERVE_TX PLOS_CNT
__u_int8 NRF24L01_get_retransmitted_packets(void);  // OBSERVE_TX ARC_CNT
// 1: CE high, PWR_UP, PRIM_RX (listen); 0: CE low, power down. Returns the STATUS of the last
// write, 0 for any other value.
__u_int8 NRF24L01_set_RX_mode(__u_int8 RX_mode);
__u_int8 NRF24L01_is_carrier_detected(void);  // CD bit 0

#endif
