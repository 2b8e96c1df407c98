// Special function registers of the PIC32MX1xx/2xx that the library uses: addresses from the
// chip's memory map, bit fields by their datasheet names, and the CLR/SET/INV aliases where the
// chip has them (at +4, +8 and +0xC). Buffers, transmit/receive registers and the pin-select
// registers have no aliases, so their type offers no set/clr/inv.
#ifndef PIC32MX_SFR_H
#define PIC32MX_SFR_H
#include <stdint.h>
#include "norvo_pin.h"
#include "pic32mx_hw.h"

namespace sfr {

// Naming: a register is an object with the datasheet's name (AD1CON1, NVMCON); the registers of
// a doubled peripheral are the members of its block (SPI1.CON for SPI1CON). The bit fields of a
// register are in a namespace of the register's name with a trailing underscore (AD1CON1_::ON),
// for a doubled peripheral without the instance number (SPICON_::ON for SPI1CON and SPI2CON).

// A bit field: position and width inside a 32-bit register.
struct Field {
    uint8_t pos;
    uint8_t width = 1;
    [[gnu::always_inline]] constexpr uint32_t mask() const { return (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << pos; }
    [[gnu::always_inline]] constexpr uint32_t operator()(uint32_t value) const { return (value << pos) & mask(); }
};

// Always inlined, so that an access compiles to the load or store with its address and mask as
// immediates, as hand-written register code would.
#define SFR_INLINE [[gnu::always_inline]] inline

// A register without aliases.
struct Reg {
    uint32_t address;
    SFR_INLINE uint32_t read() const { return hw::read32(address); }
    SFR_INLINE void write(uint32_t value) const { hw::write32(address, value); }
    SFR_INLINE uint32_t get(Field f) const { return (read() & f.mask()) >> f.pos; }
    SFR_INLINE bool test(Field f) const { return (read() & f.mask()) != 0; }
    // One field changed by read-modify-write, as a C bit-field assignment does on this chip.
    SFR_INLINE void put(Field f, uint32_t value) const { write((read() & ~f.mask()) | f(value)); }
    // value, then 0 exactly HighCycles instruction times later: a pulse timed by counted
    // instructions rather than by the core timer.
    template <unsigned HighCycles>
    SFR_INLINE void pulse(uint32_t value) const { hw::write32_pulse<HighCycles>(address, value); }
};

// A register with the atomic CLR/SET/INV aliases.
struct RegSCI : Reg {
    SFR_INLINE void clr(uint32_t mask) const { hw::write32(address + 0x4, mask); }
    SFR_INLINE void set(uint32_t mask) const { hw::write32(address + 0x8, mask); }
    SFR_INLINE void inv(uint32_t mask) const { hw::write32(address + 0xC, mask); }
};

constexpr uint32_t bit(unsigned n) { return 1u << n; }

// ---- I/O ports A, B, C (port C only on the 44-pin parts) -----------------------------------
struct IoPort {
    RegSCI ANSEL, TRIS, PORT, LAT, ODC, CNPU, CNPD, CNCON, CNEN, CNSTAT;
    constexpr explicit IoPort(uint32_t base)
        : ANSEL{{base + 0x00}}, TRIS{{base + 0x10}}, PORT{{base + 0x20}}, LAT{{base + 0x30}},
          ODC{{base + 0x40}}, CNPU{{base + 0x50}}, CNPD{{base + 0x60}}, CNCON{{base + 0x70}},
          CNEN{{base + 0x80}}, CNSTAT{{base + 0x90}} {}
};
inline constexpr IoPort PORT_A{0xBF886000};
inline constexpr IoPort PORT_B{0xBF886100};
inline constexpr IoPort PORT_C{0xBF886200};

// A pin that a driver fixes: its port's registers and its bit.
struct IoPin {
    const IoPort& port;
    Field field;
    SFR_INLINE constexpr uint32_t mask() const { return field.mask(); }
};
constexpr IoPin io_pin(norvo_pin p) {
    return {p.port == norvo_port_A ? PORT_A : p.port == norvo_port_B ? PORT_B : PORT_C, Field{p.bit}};
}

// ---- Peripheral pin select ---------------------------------------------------------------
// Input functions take a pin code; output pins take a function code. No aliases.
inline constexpr Reg U1RXR{0xBF80FA50};
inline constexpr Reg U1CTSR{0xBF80FA54};
inline constexpr Reg U2RXR{0xBF80FA58};
inline constexpr Reg U2CTSR{0xBF80FA5C};
inline constexpr Reg SDI1R{0xBF80FA84};
inline constexpr Reg SS1R{0xBF80FA88};
inline constexpr Reg SDI2R{0xBF80FA90};
inline constexpr Reg SS2R{0xBF80FA94};
// RPxnR: output function of pin Rxn. Port A from 0xBF80FB00, port B from 0xBF80FB2C, port C
// from 0xBF80FB6C, one word per pin number.
constexpr Reg RPAR(unsigned n) { return Reg{0xBF80FB00 + 4 * n}; }
constexpr Reg RPBR(unsigned n) { return Reg{0xBF80FB2C + 4 * n}; }
constexpr Reg RPCR(unsigned n) { return Reg{0xBF80FB6C + 4 * n}; }
// The RPxnR of a pin that a driver fixes.
constexpr Reg RPR(norvo_pin p) {
    return p.port == norvo_port_A ? RPAR(p.bit) : p.port == norvo_port_B ? RPBR(p.bit) : RPCR(p.bit);
}
// One pin-select setting: the register and the code written to it.
struct PinSelect {
    Reg reg;
    uint32_t code;
    SFR_INLINE void apply() const { reg.write(code); }
};

// ---- SPI1 / SPI2 ---------------------------------------------------------------------------
struct SpiBlock {
    RegSCI CON;
    RegSCI STAT;
    Reg BUF;
    RegSCI BRG;
    RegSCI CON2;
    constexpr explicit SpiBlock(uint32_t base)
        : CON{{base + 0x00}}, STAT{{base + 0x10}}, BUF{base + 0x20}, BRG{{base + 0x30}}, CON2{{base + 0x40}} {}
};
inline constexpr SpiBlock SPI1{0xBF805800};
inline constexpr SpiBlock SPI2{0xBF805A00};
namespace SPICON_ {
inline constexpr Field SRXISEL{0, 2}, STXISEL{2, 2}, DISSDI{4}, MSTEN{5}, CKP{6}, SSEN{7}, CKE{8}, SMP{9},
    MODE16{10}, MODE32{11}, DISSDO{12}, SIDL{13}, ON{15}, ENHBUF{16}, SPIFE{17}, MCLKSEL{23}, FRMCNT{24, 3},
    FRMSYPW{27}, MSSEN{28}, FRMPOL{29}, FRMSYNC{30}, FRMEN{31};
}
namespace SPISTAT_ {
inline constexpr Field SPIRBF{0}, SPITBF{1}, SPITBE{3}, SPIRBE{5}, SPIROV{6}, SRMT{7}, SPITUR{8}, SPIBUSY{11},
    FRMERR{12}, TXBUFELM{16, 5}, RXBUFELM{24, 5};
}
// The SPI interrupt flags in IFS1 (polled or cleared only).
namespace IFS1_ {
inline constexpr Field SPI1RXIF{5}, SPI1TXIF{6}, SPI2RXIF{19}, SPI2TXIF{20};
}

// ---- I2C1 / I2C2 ---------------------------------------------------------------------------
struct I2cBlock {
    RegSCI CON, STAT, ADD, MSK, BRG;
    Reg TRN, RCV;
    constexpr explicit I2cBlock(uint32_t base)
        : CON{{base + 0x00}}, STAT{{base + 0x10}}, ADD{{base + 0x20}}, MSK{{base + 0x30}}, BRG{{base + 0x40}},
          TRN{base + 0x50}, RCV{base + 0x60} {}
};
inline constexpr I2cBlock I2C1{0xBF805000};
inline constexpr I2cBlock I2C2{0xBF805100};
namespace I2CCON_ {
inline constexpr Field SEN{0}, RSEN{1}, PEN{2}, RCEN{3}, ACKEN{4}, ACKDT{5}, STREN{6}, GCEN{7}, SMEN{8},
    DISSLW{9}, A10M{10}, STRICT{11}, SCLREL{12}, SIDL{13}, ON{15};
}
namespace I2CSTAT_ {
inline constexpr Field TBF{0}, RBF{1}, R_W{2}, S{3}, P{4}, D_A{5}, I2COV{6}, IWCOL{7}, ADD10{8}, GCSTAT{9},
    BCL{10}, TRSTAT{14}, ACKSTAT{15};
}

// ---- UART1 / UART2 -------------------------------------------------------------------------
struct UartBlock {
    RegSCI MODE, STA;
    Reg TXREG, RXREG;
    RegSCI BRG;
    constexpr explicit UartBlock(uint32_t base)
        : MODE{{base + 0x00}}, STA{{base + 0x10}}, TXREG{base + 0x20}, RXREG{base + 0x30}, BRG{{base + 0x40}} {}
};
inline constexpr UartBlock UART1{0xBF806000};
inline constexpr UartBlock UART2{0xBF806200};
namespace UMODE_ {
inline constexpr Field STSEL{0}, PDSEL{1, 2}, BRGH{3}, RXINV{4}, ABAUD{5}, LPBACK{6}, WAKE{7}, UEN{8, 2},
    RTSMD{11}, IREN{12}, SIDL{13}, ON{15};
}
namespace USTA_ {
inline constexpr Field URXDA{0}, OERR{1}, FERR{2}, PERR{3}, RIDLE{4}, ADDEN{5}, URXISEL{6, 2}, TRMT{8},
    UTXBF{9}, UTXEN{10}, UTXBRK{11}, URXEN{12}, UTXINV{13}, UTXISEL{14, 2}, ADDR{16, 8}, ADM_EN{24};
}

// ---- ADC -------------------------------------------------------------------------------------
inline constexpr RegSCI AD1CON1{{0xBF809000}};
inline constexpr RegSCI AD1CON2{{0xBF809010}};
inline constexpr RegSCI AD1CON3{{0xBF809020}};
inline constexpr RegSCI AD1CHS{{0xBF809040}};
inline constexpr RegSCI AD1CSSL{{0xBF809050}};
// ADC1BUF0 to ADC1BUFF, one every 0x10 bytes.
constexpr Reg ADC1BUF(unsigned n) { return Reg{0xBF809070 + 0x10 * n}; }
namespace AD1CON1_ {
inline constexpr Field DONE{0}, SAMP{1}, ASAM{2}, CLRASAM{4}, SSRC{5, 3}, FORM{8, 3}, SIDL{13}, ON{15};
}
namespace AD1CON2_ {
inline constexpr Field ALTS{0}, BUFM{1}, SMPI{2, 4}, BUFS{7}, CSCNA{10}, OFFCAL{12}, VCFG{13, 3};
}
namespace AD1CON3_ {
inline constexpr Field ADCS{0, 8}, SAMC{8, 5}, ADRC{15};
}
namespace AD1CHS_ {
inline constexpr Field CH0SA{16, 4}, CH0NA{23}, CH0SB{24, 4}, CH0NB{31};
}

// ---- Interrupt flags (polled only; no program enables interrupts) ---------------------------
inline constexpr RegSCI INTCON{{0xBF881000}};
inline constexpr RegSCI IFS0{{0xBF881030}};
inline constexpr RegSCI IFS1{{0xBF881040}};
inline constexpr RegSCI IEC0{{0xBF881060}};
inline constexpr RegSCI IEC1{{0xBF881070}};
namespace IFS0_ {
inline constexpr Field CTIF{0}, AD1IF{28};
}

// ---- Flash controller ------------------------------------------------------------------------
inline constexpr RegSCI NVMCON{{0xBF80F400}};
inline constexpr Reg NVMKEY{0xBF80F410};
inline constexpr RegSCI NVMADDR{{0xBF80F420}};
inline constexpr RegSCI NVMDATA{{0xBF80F430}};
inline constexpr RegSCI NVMSRCADDR{{0xBF80F440}};
namespace NVMCON_ {
inline constexpr Field NVMOP{0, 4}, LVDSTAT{11}, LVDERR{12}, WRERR{13}, WREN{14}, WR{15};
}

// ---- System: configuration, device identity, unlock, reset --------------------------------
inline constexpr RegSCI OSCCON{{0xBF80F000}};
inline constexpr RegSCI CFGCON{{0xBF80F200}};
inline constexpr Reg DEVID{0xBF80F220};
inline constexpr Reg SYSKEY{0xBF80F230};
inline constexpr RegSCI RCON{{0xBF80F600}};
inline constexpr RegSCI RSWRST{{0xBF80F610}};
namespace DEVID_ {
inline constexpr Field DEVID{0, 28}, VER{28, 4};
}
namespace RSWRST_ {
inline constexpr Field SWRST{0};
}

}  // namespace sfr

#endif
