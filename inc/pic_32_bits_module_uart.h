// Polled UART1 and UART2: 8 data bits, no parity, one stop bit, TX and RX pins only. The open
// operation takes the value for UxBRG itself, one of the seven codes of the table the image is
// built with (UART_CODE_TABLE_MHZ); any other code selects the table's first, 9615 baud.
//
//   slot   32 MHz table       20 MHz table        16 MHz table
//    1     207:   9615 baud   129:    9615 baud   103:   9615 baud
//    2     103:  19231 baud    64:   19231 baud    51:  19231 baud
//    3      51:  38462 baud    32:   37879 baud    25:  38462 baud
//    4      34:  57143 baud    21:   56818 baud    16:  58824 baud
//    5      17: 111111 baud    10:  113636 baud     8: 111111 baud
//    6       7: 250000 baud     4:  250000 baud     3: 250000 baud
//    7       3: 500000 baud     0: 1250000 baud     1: 500000 baud
//
// Pins (UART_PIN_MAP): 1: U1TX on RB15, U1RX on RB13; 2: U1TX on RB7, U1RX on RB2. UART2 has
// U2TX on RB9 and U2RX on RB8 in both.
#ifndef PIC_32_BITS_MODULE_UART_H
#define PIC_32_BITS_MODULE_UART_H
#include "norvo_pin.h"
#include "norvo_types.h"

#if UART_PIN_MAP == 1
inline constexpr norvo_pin UART1_TX_pin = {norvo_port_B, 15}, UART1_RX_pin = {norvo_port_B, 13};
#elif UART_PIN_MAP == 2
inline constexpr norvo_pin UART1_TX_pin = {norvo_port_B, 7}, UART1_RX_pin = {norvo_port_B, 2};
#endif
inline constexpr norvo_pin UART2_TX_pin = {norvo_port_B, 9}, UART2_RX_pin = {norvo_port_B, 8};

// Map the pins, set the line format, load the baud-rate code, enable transmitter and receiver,
// switch the UART on. Opening again repeats the whole set-up.
void UART1_open(__u_int16 baud_rate);
// Send one byte and return when it has left the shift register.
void UART1_write_byte(__u_int8 data);
// Send a text up to, not including, its NUL, byte by byte; no line ending is added.
void UART1_write_message(const char* data);
void UART1_write_string(__u_int8* data);
// The received byte, taken without looking at the status: callers test U1STA.URXDA themselves.
// After a receive overrun (U1STA.OERR) nothing more comes in until the program clears the flag.
__u_int8 UART1_read_byte(void);

void UART2_open(__u_int16 baud_rate);
void UART2_write_byte(__u_int8 data);
void UART2_write_message(const char* data);
void UART2_write_string(__u_int8* data);
__u_int8 UART2_read_byte(void);

#endif
