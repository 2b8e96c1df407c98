// Configuration words DEVCFG3..DEVCFG0 of one group (NORVO_CONFIG_GROUP_A/B/C/D), built from their
// fields and placed by the linker at 0xBFC00BF0.
#include <stdint.h>

namespace norvo_config {

// A field: its value at its lowest bit, over a mask of its width. Bits outside every field are
// reserved and programmed as 1, except DEVCFG0 bit 31, which is 0.
struct Field {
    uint32_t value;
    unsigned shift;
    unsigned width;
};

constexpr uint32_t mask_of(const Field& f) { return ((1u << f.width) - 1u) << f.shift; }

// Never defined: reaching it in a constant expression stops the build.
void field_value_wider_than_field();

template <unsigned N>
constexpr uint32_t word(const Field (&fields)[N], uint32_t reserved_zero = 0) {
    uint32_t w = 0xFFFFFFFFu & ~reserved_zero;
    for (const Field& f : fields) {
        if ((f.value >> f.width) != 0) field_value_wider_than_field();
        w = (w & ~mask_of(f)) | (f.value << f.shift);
    }
    return w;
}

// Settings that every group shares: primary oscillator in HS mode without PLL, peripheral bus at
// the system clock, no clock switching, watchdog off, JTAG off, no debugger, nothing protected.
constexpr uint32_t FNOSC_PRI = 0b010, POSCMOD_HS = 0b10, FPBDIV_1 = 0b00, FCKSM_OFF = 0b11;
constexpr uint32_t WDTPS_1048576 = 0b10100, FWDTWINSZ_25 = 0b11;
constexpr uint32_t DEBUG_OFF = 0b11, ICESEL_PGX1 = 0b11, ICESEL_PGX3 = 0b01;

constexpr uint32_t devcfg0(uint32_t icesel) {
    const Field f[] = {
        {DEBUG_OFF, 0, 2}, {0, 2, 1} /* JTAGEN */, {icesel, 3, 2},
        {0x3FF, 10, 10} /* PWP: no page protected */, {1, 24, 1} /* BWP */, {1, 28, 1} /* CP */,
    };
    return word(f, 1u << 31);
}

constexpr uint32_t devcfg1() {
    const Field f[] = {
        {FNOSC_PRI, 0, 3}, {0, 5, 1} /* FSOSCEN */, {1, 7, 1} /* IESO */, {POSCMOD_HS, 8, 2},
        {1, 10, 1} /* OSCIOFNC: no clock out */, {FPBDIV_1, 12, 2}, {FCKSM_OFF, 14, 2},
        {WDTPS_1048576, 16, 5}, {1, 22, 1} /* WINDIS */, {0, 23, 1} /* FWDTEN */, {FWDTWINSZ_25, 24, 2},
    };
    return word(f);
}

// The PLL is not the clock source in any group; its fields only differ between the groups.
constexpr uint32_t devcfg2(uint32_t fpllidiv, uint32_t fpllmul, uint32_t upllidiv, uint32_t fpllodiv) {
    const Field f[] = {
        {fpllidiv, 0, 3}, {fpllmul, 4, 3}, {upllidiv, 8, 3}, {1, 15, 1} /* UPLLEN: USB PLL off */,
        {fpllodiv, 16, 3},
    };
    return word(f);
}

constexpr uint32_t devcfg3(uint32_t fusbidio) {
    const Field f[] = {
        {0xFFFF, 0, 16} /* USERID */, {1, 28, 1} /* PMDL1WAY */, {1, 29, 1} /* IOL1WAY */,
        {fusbidio, 30, 1}, {1, 31, 1} /* FVBUSONIO */,
    };
    return word(f);
}

// Words in address order: DEVCFG3 at 0xBFC00BF0 up to DEVCFG0 at 0xBFC00BFC.
struct Words {
    uint32_t devcfg3, devcfg2, devcfg1, devcfg0;
};

// FPLLIDIV /12 /10 /4 = 111 110 011; FPLLMUL x24 x20 x16 = 111 101 001; UPLLIDIV /12 /5 = 111 100;
// FPLLODIV /256 /1 /2 = 111 000 001.
constexpr Words group_a{devcfg3(1), devcfg2(0b111, 0b111, 0b111, 0b111), devcfg1(), devcfg0(ICESEL_PGX3)};
constexpr Words group_b{devcfg3(1), devcfg2(0b111, 0b111, 0b111, 0b111), devcfg1(), devcfg0(ICESEL_PGX1)};
constexpr Words group_c{devcfg3(0), devcfg2(0b110, 0b101, 0b100, 0b000), devcfg1(), devcfg0(ICESEL_PGX1)};
constexpr Words group_d{devcfg3(1), devcfg2(0b011, 0b001, 0b111, 0b001), devcfg1(), devcfg0(ICESEL_PGX1)};

constexpr bool equals(const Words& w, uint32_t cfg3, uint32_t cfg2, uint32_t cfg1, uint32_t cfg0) {
    return w.devcfg3 == cfg3 && w.devcfg2 == cfg2 && w.devcfg1 == cfg1 && w.devcfg0 == cfg0;
}

// The published words of the groups.
static_assert(equals(group_a, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF74CEDA, 0x7FFFFFEB), "group A");
static_assert(equals(group_b, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF74CEDA, 0x7FFFFFFB), "group B");
static_assert(equals(group_c, 0xBFFFFFFF, 0xFFF8FCDE, 0xFF74CEDA, 0x7FFFFFFB), "group C");
static_assert(equals(group_d, 0xFFFFFFFF, 0xFFF9FF9B, 0xFF74CEDA, 0x7FFFFFFB), "group D");

#if defined(NORVO_CONFIG_GROUP_A)
constexpr Words selected = group_a;
#elif defined(NORVO_CONFIG_GROUP_B)
constexpr Words selected = group_b;
#elif defined(NORVO_CONFIG_GROUP_C)
constexpr Words selected = group_c;
#elif defined(NORVO_CONFIG_GROUP_D)
constexpr Words selected = group_d;
#else
#error "define NORVO_CONFIG_GROUP_A, _B, _C or _D"
#endif

[[gnu::section(".config_words"), gnu::used]] const Words words = selected;

}  // namespace norvo_config
