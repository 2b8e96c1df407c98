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

// One instance: its registers, its interrupt flags and its pin map. SCK1 (RB14) and SCK2 (RB15)
// are fixed by the chip; the slave-select functions are mapped but not used (SSEN = MSSEN = 0).
struct Spi1 {
    static constexpr const sfr::SpiBlock& regs = sfr::SPI1;
    static constexpr sfr::Field tx_flag = sfr::IFS1_::SPI1TXIF, rx_flag = sfr::IFS1_::SPI1RXIF;
    static void map_pins() {
#if NORVO_PACKAGE_PINS == 44
        sfr::SDI1R.write(pps::RPA8);
        sfr::RPBR(11).write(pps::SDO1);
        sfr::RPBR(7).write(pps::SS1);  // RB7 carries SS1 instead of its latch whenever it is an output
#else
        sfr::SDI1R.write(pps::RPA1);
        sfr::RPBR(5).write(pps::SDO1);
        sfr::SS1R.write(pps::RPB4);
#endif
    }
};

struct Spi2 {
    static constexpr const sfr::SpiBlock& regs = sfr::SPI2;
    static constexpr sfr::Field tx_flag = sfr::IFS1_::SPI2TXIF, rx_flag = sfr::IFS1_::SPI2RXIF;
    static void map_pins() {
        sfr::SDI2R.write(pps::RPA2);
        sfr::RPAR(4).write(pps::SDO2);
#if NORVO_PACKAGE_PINS == 44
        sfr::RPBR(9).write(pps::SS2);  // RB9 carries SS2 instead of its latch whenever it is an output
#else
        sfr::SS2R.write(pps::RPB0);
#endif
    }
};

template <class Spi>
void clear_interrupt_flags() {
    sfr::IFS1.clr(Spi::tx_flag.mask());
    sfr::IFS1.clr(Spi::rx_flag.mask());
}

// SPITUR is read-only on this chip; clearing it is harmless and keeps the sequence of writes.
template <class Spi>
void clear_error_flags() {
    Spi::regs.STAT.put(sfr::SPISTAT::FRMERR, 0);
    Spi::regs.STAT.put(sfr::SPISTAT::SPIROV, 0);
    Spi::regs.STAT.put(sfr::SPISTAT::SPITUR, 0);
}

template <class Spi>
void open(__u_int8 device_type) {
    Spi::map_pins();
    Spi::regs.CON.put(sfr::SPICON::ON, 0);
    Spi::regs.CON.put(sfr::SPICON::MSTEN, device_type == 1 ? 1 : 0);
    (void)Spi::regs.BUF.read();
    clear_interrupt_flags<Spi>();
    clear_error_flags<Spi>();
    Spi::regs.CON.put(sfr::SPICON::ON, 1);
}

template <class Spi>
void close() {
    Spi::regs.CON.put(sfr::SPICON::ON, 0);
}

template <class Spi>
void baudrate(__u_int8 divisor) {
    Spi::regs.BRG.write(divisor);
}

// Standard SPI mode numbers; CKE is this chip's inverse of the usual clock phase.
template <class Spi>
void mode(__u_int8 communication_mode) {
    if (communication_mode > 3) return;
    const bool clock_idles_high = communication_mode >= 2;
    const bool output_on_active_to_idle = communication_mode == 0 || communication_mode == 2;
    Spi::regs.CON.put(sfr::SPICON::CKE, output_on_active_to_idle ? 1 : 0);
    Spi::regs.CON.put(sfr::SPICON::CKP, clock_idles_high ? 1 : 0);
}

// One byte each way. The first read empties the receive buffer of the byte an earlier operation
// left there; the byte received now stays in SPIxBUF.
template <class Spi>
void transfer(__u_int8 byte_to_send, bool clear_errors) {
    (void)Spi::regs.BUF.read();
    if (clear_errors) clear_error_flags<Spi>();
    clear_interrupt_flags<Spi>();
    Spi::regs.BUF.write(byte_to_send);
#if NORVO_PACKAGE_PINS == 44
    while (Spi::regs.STAT.test(sfr::SPISTAT::SPIBUSY)) {
    }
#else
    while (!Spi::regs.STAT.test(sfr::SPISTAT::SPIRBF)) {
    }
#endif
}

template <class Spi>
__s_int8 write_byte(__u_int8 byte_to_send) {
    transfer<Spi>(byte_to_send, true);
    return 0;
}

template <class Spi>
__u_int8 write_read_byte(__u_int8 byte_to_send) {
    transfer<Spi>(byte_to_send, false);
    return static_cast<__u_int8>(Spi::regs.BUF.read());
}

}  // namespace spi_module

using spi_module::Spi1;
using spi_module::Spi2;

void SPI1_open(__u_int8 device_type) { spi_module::open<Spi1>(device_type); }
void SPI1_close(void) { spi_module::close<Spi1>(); }
void SPI1_baudrate(__u_int8 baudrate) { spi_module::baudrate<Spi1>(baudrate); }
void SPI1_mode(__u_int8 communication_mode) { spi_module::mode<Spi1>(communication_mode); }
__s_int8 SPI1_write_byte(__u_int8 byte_to_send) { return spi_module::write_byte<Spi1>(byte_to_send); }
__u_int8 SPI1_read_byte(void) { return spi_module::write_read_byte<Spi1>(spi_module::read_filler); }

void SPI2_open(__u_int8 device_type) { spi_module::open<Spi2>(device_type); }
void SPI2_close(void) { spi_module::close<Spi2>(); }
void SPI2_baudrate(__u_int8 baudrate) { spi_module::baudrate<Spi2>(baudrate); }
void SPI2_mode(__u_int8 communication_mode) { spi_module::mode<Spi2>(communication_mode); }
__s_int8 SPI2_write_byte(__u_int8 byte_to_send) { return spi_module::write_byte<Spi2>(byte_to_send); }
__u_int8 SPI2_read_byte(void) { return spi_module::write_read_byte<Spi2>(spi_module::read_filler); }

#if NORVO_PACKAGE_PINS == 44
__u_int8 SPI1_write_read_byte(__u_int8 write_byte) { return spi_module::write_read_byte<Spi1>(write_byte); }
__u_int8 SPI2_write_read_byte(__u_int8 write_byte) { return spi_module::write_read_byte<Spi2>(write_byte); }
#endif
