// Polled UART1 and UART2, one body of code over the two instances. The baud-rate code table and
// the UART1 pins are the image's settings.
#include "pic_32_bits_module_uart.h"
#include "pic32mx_sfr.h"

namespace uart_module {

// UxBRG codes with BRGH = 0, rate = peripheral clock / (16 x (UxBRG + 1)), for the peripheral
// clock the table is worked out for. The first is also taken for any code not in the table.
#if UART_CODE_TABLE_MHZ == 32
constexpr __u_int16 codes[7] = {207, 103, 51, 34, 17, 7, 3};
#elif UART_CODE_TABLE_MHZ == 20
constexpr __u_int16 codes[7] = {129, 64, 32, 21, 10, 4, 0};
#elif UART_CODE_TABLE_MHZ == 16
constexpr __u_int16 codes[7] = {103, 51, 25, 16, 8, 3, 1};
#else
#error "UART_CODE_TABLE_MHZ must be 32, 20 or 16"
#endif

// One instance: its registers and its pin map, the transmit pin's RPnR with the UxTX code of
// that pin's group, then UxRXR with the code of the receive pin in UxRX's group (RPB13 3,
// RPB2 4, RPB8 4).
struct Uart {
    sfr::UartBlock regs;
    sfr::PinSelect tx, rx;
};

#if UART_PIN_MAP == 1
inline constexpr Uart uart1{sfr::UART1, {sfr::RPR(UART1_TX_pin), 1}, {sfr::U1RXR, 3}};
#elif UART_PIN_MAP == 2
inline constexpr Uart uart1{sfr::UART1, {sfr::RPR(UART1_TX_pin), 1}, {sfr::U1RXR, 4}};
#else
#error "UART_PIN_MAP must be 1 or 2"
#endif
inline constexpr Uart uart2{sfr::UART2, {sfr::RPR(UART2_TX_pin), 2}, {sfr::U2RXR, 4}};

static __u_int16 baud_code(__u_int16 requested) {
    for (__u_int16 code : codes)
        if (code == requested) return code;
    return codes[0];
}

template <const Uart& U>
void open(__u_int16 baud_rate) {
    using namespace sfr;
    U.tx.apply();
    U.rx.apply();
    U.regs.STA.write(0);
    U.regs.MODE.write(0);
    // 8 data bits without parity, one stop bit, running in idle, TX idling high.
    U.regs.MODE.put(UMODE_::PDSEL, 0);
    U.regs.MODE.put(UMODE_::STSEL, 0);
    U.regs.MODE.put(UMODE_::SIDL, 0);
    U.regs.STA.put(USTA_::UTXINV, 0);
    U.regs.STA.put(USTA_::URXEN, 1);
    U.regs.STA.put(USTA_::UTXEN, 1);
    U.regs.MODE.put(UMODE_::RXINV, 0);
    U.regs.BRG.write(baud_code(baud_rate));
    U.regs.MODE.put(UMODE_::ON, 1);
}

template <const Uart& U>
void write_byte(__u_int8 data) {
    U.regs.TXREG.write(data);
    // TRMT: transmit FIFO and shift register empty, so the stop bit is on the line.
    while (!U.regs.STA.test(sfr::USTA_::TRMT)) {
    }
}

template <const Uart& U>
void write_text(const __u_int8* data) {
    while (*data != 0) write_byte<U>(*data++);
}

template <const Uart& U>
__u_int8 read_byte() {
    return static_cast<__u_int8>(U.regs.RXREG.read());
}

static const __u_int8* bytes_of(const char* text) { return reinterpret_cast<const __u_int8*>(text); }

}  // namespace uart_module

using uart_module::uart1;
using uart_module::uart2;

void UART1_open(__u_int16 baud_rate) { uart_module::open<uart1>(baud_rate); }
void UART1_write_byte(__u_int8 data) { uart_module::write_byte<uart1>(data); }
void UART1_write_message(const char* data) { uart_module::write_text<uart1>(uart_module::bytes_of(data)); }
void UART1_write_string(__u_int8* data) { uart_module::write_text<uart1>(data); }
__u_int8 UART1_read_byte(void) { return uart_module::read_byte<uart1>(); }

void UART2_open(__u_int16 baud_rate) { uart_module::open<uart2>(baud_rate); }
void UART2_write_byte(__u_int8 data) { uart_module::write_byte<uart2>(data); }
void UART2_write_message(const char* data) { uart_module::write_text<uart2>(uart_module::bytes_of(data)); }
void UART2_write_string(__u_int8* data) { uart_module::write_text<uart2>(data); }
__u_int8 UART2_read_byte(void) { return uart_module::read_byte<uart2>(); }
