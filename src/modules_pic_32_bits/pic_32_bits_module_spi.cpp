// SPI1 and SPI2: pin mapping, master or slave, clock divisor and mode, single bytes. One body of
// code serves both instances; the 44-pin and 28-pin editions differ in the pin map, in the bit
// that ends a transfer and in the filler byte a read sends.
#include "pic_32_bits_module_spi.h"
#include "pic32mx_sfr.h"

#if !defined(NORVO_PACKAGE_PINS) || (NORVO_PACKAGE_PINS != 28 && NORVO_PACKAGE_PINS != 44)
#error "NORVO_PACKAGE_PINS must be 28 or 44"
#endif

namespace spi_module {

#if NORVO_PACKAGE_PINS == 44
#if !defined(SPI_READ_FILLER)
#error "the 44-pin SPI edition sends SPI_READ_FILLER when it reads: the image must set it (0xFF or 0x00)"
#endif
constexpr __u_int8 read_filler = SPI_READ_FILLER;
#else
#if defined(SPI_READ_FILLER)
#error "the 28-pin SPI edition always sends 0x00 when it reads"
#endif
constexpr __u_int8 read_filler = 0x00;
#endif

// Peripheral pin select codes: the pin code an input function register takes, the function code
// an output pin register takes (the chip's pin-select tables).
namespace pps {
constexpr uint32_t RPA1 = 0, RPA2 = 0, RPA8 = 5, RPB0 = 2, RPB4 = 2;
constexpr uint32_t SDO1 = 3, SS1 = 3, SDO2 = 4, SS2 = 4;
}  // namespace pps

// One instance: its registers, its interrupt flags in IFS1 and its pin map, the three pin-select
// settings written in this order when it opens. SCK1 (RB14) and SCK2 (RB15) are fixed by the
// chip; the slave-select functions are mapped but not used (SSEN = MSSEN = 0).
struct Spi {
    sfr::SpiBlock regs;
    sfr::Field tx_flag, rx_flag;
    sfr::PinSelect sdi, sdo, ss;
};

// The pins that differ between the packages. On 44 pins, RB7 and RB9 carry SS1 and SS2 instead of
// their latches whenever they are outputs.
#if NORVO_PACKAGE_PINS == 44
constexpr sfr::PinSelect sdi1{sfr::SDI1R, pps::RPA8}, sdo1{sfr::RPBR(11), pps::SDO1}, ss1{sfr::RPBR(7), pps::SS1},
    ss2{sfr::RPBR(9), pps::SS2};
#else
constexpr sfr::PinSelect sdi1{sfr::SDI1R, pps::RPA1}, sdo1{sfr::RPBR(5), pps::SDO1}, ss1{sfr::SS1R, pps::RPB4},
    ss2{sfr::SS2R, pps::RPB0};
#endif

inline constexpr Spi spi1{sfr::SPI1, sfr::IFS1_::SPI1TXIF, sfr::IFS1_::SPI1RXIF, sdi1, sdo1, ss1};
inline constexpr Spi spi2{sfr::SPI2, sfr::IFS1_::SPI2TXIF, sfr::IFS1_::SPI2RXIF,
                          {sfr::SDI2R, pps::RPA2}, {sfr::RPAR(4), pps::SDO2}, ss2};

template <const Spi& S>
void clear_interrupt_flags() {
    sfr::IFS1.clr(S.tx_flag.mask());
    sfr::IFS1.clr(S.rx_flag.mask());
}

// SPITUR is read-only on this chip; clearing it is harmless and keeps the sequence of writes.
template <const Spi& S>
void clear_error_flags() {
    S.regs.STAT.put(sfr::SPISTAT_::FRMERR, 0);
    S.regs.STAT.put(sfr::SPISTAT_::SPIROV, 0);
    S.regs.STAT.put(sfr::SPISTAT_::SPITUR, 0);
}

template <const Spi& S>
void open(__u_int8 device_type) {
    S.sdi.apply();
    S.sdo.apply();
    S.ss.apply();
    S.regs.CON.put(sfr::SPICON_::ON, 0);
    S.regs.CON.put(sfr::SPICON_::MSTEN, device_type == SPI_master ? 1 : 0);
    (void)S.regs.BUF.read();
    clear_interrupt_flags<S>();
    clear_error_flags<S>();
    S.regs.CON.put(sfr::SPICON_::ON, 1);
}

template <const Spi& S>
void close() {
    S.regs.CON.put(sfr::SPICON_::ON, 0);
}

template <const Spi& S>
void baudrate(__u_int8 divisor) {
    S.regs.BRG.write(divisor);
}

// Standard SPI mode numbers; CKE is this chip's inverse of the usual clock phase.
template <const Spi& S>
void mode(__u_int8 communication_mode) {
    if (communication_mode > 3) return;
    const bool clock_idles_high = communication_mode >= 2;
    const bool output_on_active_to_idle = communication_mode == 0 || communication_mode == 2;
    S.regs.CON.put(sfr::SPICON_::CKE, output_on_active_to_idle ? 1 : 0);
    S.regs.CON.put(sfr::SPICON_::CKP, clock_idles_high ? 1 : 0);
}

// One byte each way. The first read empties the receive buffer of the byte an earlier operation
// left there; the byte received now stays in SPIxBUF.
template <const Spi& S>
void transfer(__u_int8 byte_to_send, bool clear_errors) {
    (void)S.regs.BUF.read();
    if (clear_errors) clear_error_flags<S>();
    clear_interrupt_flags<S>();
    S.regs.BUF.write(byte_to_send);
#if NORVO_PACKAGE_PINS == 44
    while (S.regs.STAT.test(sfr::SPISTAT_::SPIBUSY)) {
    }
#else
    while (!S.regs.STAT.test(sfr::SPISTAT_::SPIRBF)) {
    }
#endif
}

template <const Spi& S>
__s_int8 write_byte(__u_int8 byte_to_send) {
    transfer<S>(byte_to_send, true);
    return 0;
}

template <const Spi& S>
__u_int8 write_read_byte(__u_int8 byte_to_send) {
    transfer<S>(byte_to_send, false);
    return static_cast<__u_int8>(S.regs.BUF.read());
}

}  // namespace spi_module

using spi_module::spi1;
using spi_module::spi2;

void SPI1_open(__u_int8 device_type) { spi_module::open<spi1>(device_type); }
void SPI1_close(void) { spi_module::close<spi1>(); }
void SPI1_baudrate(__u_int8 baudrate) { spi_module::baudrate<spi1>(baudrate); }
void SPI1_mode(__u_int8 communication_mode) { spi_module::mode<spi1>(communication_mode); }
__s_int8 SPI1_write_byte(__u_int8 byte_to_send) { return spi_module::write_byte<spi1>(byte_to_send); }
__u_int8 SPI1_read_byte(void) { return spi_module::write_read_byte<spi1>(spi_module::read_filler); }

void SPI2_open(__u_int8 device_type) { spi_module::open<spi2>(device_type); }
void SPI2_close(void) { spi_module::close<spi2>(); }
void SPI2_baudrate(__u_int8 baudrate) { spi_module::baudrate<spi2>(baudrate); }
void SPI2_mode(__u_int8 communication_mode) { spi_module::mode<spi2>(communication_mode); }
__s_int8 SPI2_write_byte(__u_int8 byte_to_send) { return spi_module::write_byte<spi2>(byte_to_send); }
__u_int8 SPI2_read_byte(void) { return spi_module::write_read_byte<spi2>(spi_module::read_filler); }

#if NORVO_PACKAGE_PINS == 44
__u_int8 SPI1_write_read_byte(__u_int8 write_byte) { return spi_module::write_read_byte<spi1>(write_byte); }
__u_int8 SPI2_write_read_byte(__u_int8 write_byte) { return spi_module::write_read_byte<spi2>(write_byte); }
#endif
