// The chip model's own rules: unimplemented addresses, aliases, pins, core timer, reset.
#include <gtest/gtest.h>

#include "pic32mx_hw.h"
#include "sim/board.h"
#include "sim/pin_select.h"

namespace {

using sim::Chip;
using sim::Part;
using sim::Stop;

Stop::Reason stop_reason_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Stop& stop) {
        return stop.reason;
    }
    ADD_FAILURE() << "the action did not stop the run";
    return Stop::Reason::idle;
}

TEST(ChipBus, AccessToAnAddressThePartLacksIsAFault) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    // Port C exists only on the 44-pin part; 0xBF800000 is no register at all.
    for (uint32_t address : {0xBF886230u, 0xBF886200u, 0xBF800000u}) {
        EXPECT_EQ(stop_reason_of([&] { hw::write32(address, 1); }), Stop::Reason::fault) << std::hex << address;
        EXPECT_EQ(stop_reason_of([&] { (void)hw::read32(address); }), Stop::Reason::fault) << std::hex << address;
    }
    Chip big(Part::PIC32MX150F128D, 20'000'000);
    hw::write32(0xBF886230, 0x3FF);  // LATC is there on the 44-pin part
    EXPECT_EQ(big.peek(0xBF886230), 0x3FFu);
}

TEST(ChipBus, AliasesSetClearAndInvertOnlyTheGivenBits) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    const uint32_t lata = 0xBF886030;
    hw::write32(lata, 0x0011);
    hw::write32(lata + 8, 0x0002);  // SET
    EXPECT_EQ(chip.peek(lata), 0x0013u);
    hw::write32(lata + 4, 0x0010);  // CLR
    EXPECT_EQ(chip.peek(lata), 0x0003u);
    hw::write32(lata + 12, 0x0005);  // INV
    EXPECT_EQ(chip.peek(lata), 0x0006u);
    // Bits for pins the part does not have are not stored.
    hw::write32(lata, 0xFFFF);
    EXPECT_EQ(chip.peek(lata), 0x001Fu);
}

TEST(ChipPins, LevelsFollowLatchDirectionPullsAndOutsideDrivers) {
    sim::Board board(Part::PIC32MX220F032B, 20'000'000);
    sim::Pins& pins = board.pins();
    const sim::Pin rb4 = sim::pin("RB4"), ra0 = sim::pin("RA0"), ra2 = sim::pin("RA2"), rb6 = sim::pin("RB6");
    pins.set_floating_level(false);
    hw::write32(0xBF886100, 0);       // ANSELB: all digital
    hw::write32(0xBF886000, 0);       // ANSELA
    EXPECT_FALSE(pins.level(rb4));    // input, nothing attached, no pull
    hw::write32(0xBF886150, 0x10);    // CNPUB: pull-up on RB4
    EXPECT_TRUE(pins.level(rb4));
    pins.drive(rb4, sim::Drive::low);  // a pressed button wins over the pull-up
    EXPECT_FALSE(pins.level(rb4));
    EXPECT_EQ(hw::read32(0xBF886120) & 0x10, 0u);

    hw::write32(0xBF886030, 0x5);     // LATA: RA0 and RA2 high
    hw::write32(0xBF886010, 0x0);     // TRISA: all outputs
    EXPECT_TRUE(pins.level(ra0));
    EXPECT_FALSE(pins.level(ra2)) << "RA2 is the crystal's, the latch must not reach it";
    EXPECT_EQ(hw::read32(0xBF886020), 0x1u);

    hw::write32(0xBF886130, 0xFFFF);  // LATB
    hw::write32(0xBF886110, 0);       // TRISB
    EXPECT_FALSE(pins.level(rb6)) << "RB6 is no port pin on the PIC32MX220F032B";
    EXPECT_EQ(hw::read32(0xBF886120) & 0x1040u, 0u);

    hw::write32(0xBF886000, 0x1);     // RA0 analog: still driven, but the digital input reads 0
    EXPECT_TRUE(pins.level(ra0));
    EXPECT_EQ(hw::read32(0xBF886020) & 1u, 0u);
}

TEST(ChipPins, PortResetStateIsInputsWithAnalogPinsAnalog) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    EXPECT_EQ(chip.peek(0xBF886010), 0x001Fu);  // TRISA
    EXPECT_EQ(chip.peek(0xBF886110), 0xEFBFu);  // TRISB without RB6 and RB12
    EXPECT_EQ(chip.peek(0xBF886000), 0x0003u);  // ANSELA: AN0, AN1
    EXPECT_EQ(chip.peek(0xBF886100), 0xE00Fu);  // ANSELB
}

TEST(ChipPinSelect, RoutesRemappableFunctionsByGroupCode) {
    sim::Board board(Part::PIC32MX150F128D, 20'000'000);
    auto& pps = board.chip().get<sim::PinSelect>();
    std::vector<std::pair<bool, sim::Cycles>> rb15;
    board.pins().on_change(sim::pin("RB15"), [&](bool level, sim::Cycles at) { rb15.emplace_back(level, at); });
    hw::write32(0xBF80FB68, 1);  // RPB15R: U1TX
    EXPECT_EQ(pps.output_of(sim::pin("RB15")), sim::PinSelect::Output::U1TX);
    pps.drive(sim::PinSelect::Output::U1TX, true);
    EXPECT_EQ(board.pins().owner(sim::pin("RB15")), "U1TX");
    EXPECT_TRUE(board.pins().level(sim::pin("RB15")));
    pps.drive(sim::PinSelect::Output::U1TX, true);  // remapping the same level must not glitch
    EXPECT_EQ(rb15.size(), 1u);
    hw::write32(0xBF80FB68, 0);
    EXPECT_FALSE(board.pins().owner(sim::pin("RB15")).has_value());

    hw::write32(0xBF80FA50, 3);  // U1RXR: RPB13
    EXPECT_EQ(pps.input_pin(sim::PinSelect::Input::U1RX), sim::pin("RB13"));
    hw::write32(0xBF80FA84, 5);  // SDI1R: RPA8, on the 44-pin part only
    EXPECT_EQ(pps.input_pin(sim::PinSelect::Input::SDI1), sim::pin("RA8"));
    hw::write32(0xBF80FA94, 2);  // SS2R: RPB0
    EXPECT_EQ(pps.input_pin(sim::PinSelect::Input::SS2), sim::pin("RB0"));
}

// Outputs are driven on every bit or byte. Each drive puts every mapped pin back as pin select
// has it, also after another owner has taken or released one of them meanwhile; and a function
// that stops driving lets go of its own pins only.
TEST(ChipPinSelect, EachDrivePutsTheMappedPinsBackAsPinSelectHasThem) {
    sim::Board board(Part::PIC32MX150F128D, 20'000'000);
    auto& pps = board.chip().get<sim::PinSelect>();
    sim::Pins& pins = board.pins();
    const sim::Pin tx = sim::pin("RB15"), sdo = sim::pin("RB13");
    hw::write32(0xBF80FB68, 1);  // RPB15R: U1TX
    hw::write32(0xBF80FB60, 3);  // RPB13R: SDO1
    pps.drive(sim::PinSelect::Output::U1TX, true);
    pps.drive(sim::PinSelect::Output::SDO1, false);
    pins.take(tx, false, "intruder");
    pps.drive(sim::PinSelect::Output::SDO1, true);  // another function's drive restores RB15 too
    EXPECT_EQ(pins.owner(tx), "U1TX");
    EXPECT_TRUE(pins.level(tx));
    EXPECT_TRUE(pins.level(sdo));
    pins.release(sdo);
    pps.drive(sim::PinSelect::Output::U1TX, false);
    EXPECT_EQ(pins.owner(sdo), "SDO1");
    EXPECT_FALSE(pins.level(tx));
    pps.drive(sim::PinSelect::Output::SDO1, std::nullopt);
    EXPECT_FALSE(pins.owner(sdo).has_value());
    EXPECT_EQ(pins.owner(tx), "U1TX");
}

TEST(ChipPinSelect, EachGroupCarriesOnlyTheOutputFunctionsOfItsTable) {
    using Out = sim::PinSelect::Output;
    sim::Board board(Part::PIC32MX150F128D, 20'000'000);
    auto& pps = board.chip().get<sim::PinSelect>();
    // One pin of each group; a function in another group's code, or a code past 7, is reserved.
    struct Case {
        const char* pin;
        uint32_t rpnr;
        Out by_code[9];  // codes 0 to 7, then 8
    } groups[] = {
        {"RB7", 0xBF80FB48, {Out::none, Out::U1TX, Out::U2RTS, Out::SS1, Out::reserved, Out::OC1, Out::reserved, Out::other, Out::reserved}},
        {"RB11", 0xBF80FB58, {Out::none, Out::reserved, Out::reserved, Out::SDO1, Out::SDO2, Out::OC2, Out::reserved, Out::other, Out::reserved}},
        {"RA4", 0xBF80FB10, {Out::none, Out::reserved, Out::reserved, Out::SDO1, Out::SDO2, Out::OC4, Out::OC5, Out::other, Out::reserved}},
        {"RB9", 0xBF80FB50, {Out::none, Out::U1RTS, Out::U2TX, Out::reserved, Out::SS2, Out::OC3, Out::reserved, Out::other, Out::reserved}},
    };
    for (const Case& g : groups)
        for (uint32_t code = 0; code <= 8; ++code) {
            hw::write32(g.rpnr, code);
            EXPECT_EQ(pps.output_of(sim::pin(g.pin)), g.by_code[code]) << g.pin << " code " << code;
            hw::write32(g.rpnr, 0);
        }
}

// SPI1 as master sends a byte whose last bit is 1, which SDO keeps after the byte: the pin that
// pin select gives SDO1 shows it; a pin whose code names SDO1 in another group's table does not.
TEST(ChipPinSelect, AFunctionMappedWithAnotherGroupsCodeReachesNoPin) {
    constexpr uint32_t SPI1CON = 0xBF805800, SPI1STAT = 0xBF805810, SPI1BUF = 0xBF805820, SPI1BRG = 0xBF805830;
    struct Case {
        const char* pin;
        uint32_t rpnr;
        bool carries;
    } cases[] = {{"RB11", 0xBF80FB58, true}, {"RB13", 0xBF80FB60, true}, {"RB10", 0xBF80FB54, false}, {"RB9", 0xBF80FB50, false}};
    for (const Case& c : cases) {
        sim::Board board(Part::PIC32MX150F128D, 20'000'000);
        hw::write32(c.rpnr, 3);
        hw::write32(SPI1BRG, 1);
        hw::write32(SPI1CON, (1u << 15) | (1u << 5));  // ON, master
        hw::write32(SPI1BUF, 0x01);
        while (hw::read32(SPI1STAT) & (1u << 11)) {
        }
        EXPECT_EQ(board.pins().level(sim::pin(c.pin)), c.carries) << c.pin;
        EXPECT_EQ(board.pins().owner(sim::pin(c.pin)).value_or("-"), c.carries ? "SDO1" : "-") << c.pin;
        EXPECT_EQ(board.chip().get<sim::PinSelect>().carries(sim::PinSelect::Output::SDO1), c.carries) << c.pin;
    }
}

TEST(ChipPinSelect, TheSmallPartHasNoPortCSelectRegisters) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    EXPECT_EQ(stop_reason_of([&] { hw::write32(0xBF80FB6C, 1); }), Stop::Reason::fault);  // RPC0R
    hw::write32(0xBF80FA84, 5);  // SDI1R code 5 is RPA8, which this part lacks
    EXPECT_FALSE(chip.get<sim::PinSelect>().input_pin(sim::PinSelect::Input::SDI1).has_value());
}

TEST(ChipCoreTimer, CountsAtHalfTheCycleRateAndCanBeWritten) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    chip.set_access_cycles(0);
    hw::set_core_count(100);
    chip.clock().advance(2000);
    EXPECT_EQ(hw::core_count(), 1100u);
    hw::set_core_count(0);
    hw::spin_while_count_below(10000);
    EXPECT_EQ(chip.count_now(), 10000u);
    EXPECT_EQ(chip.now(), 2000u + 20000u);
}

TEST(ChipCoreTimer, SpinningRunsPeripheralEventsOnTheWay) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    std::vector<sim::Cycles> seen;
    chip.clock().at(5000, [&] { seen.push_back(chip.now()); });
    chip.clock().at(9000, [&] { seen.push_back(chip.now()); });
    hw::set_core_count(0);
    hw::spin_while_count_below(5000);
    EXPECT_EQ(seen, (std::vector<sim::Cycles>{5000, 9000}));
}

TEST(ChipReset, SoftwareResetNeedsTheUnlockSequence) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    const uint32_t syskey = 0xBF80F230, rswrst = 0xBF80F610;
    hw::write32(rswrst + 8, 1);  // locked: ignored
    EXPECT_EQ(hw::read32(rswrst), 0u);
    hw::write32(syskey, 0);
    hw::write32(syskey, 0xAA996655);
    hw::write32(syskey, 0x556699AA);
    hw::write32(rswrst + 8, 1);
    EXPECT_EQ(stop_reason_of([&] { (void)hw::read32(rswrst); }), Stop::Reason::software_reset);
}

TEST(ChipRun, TimeBudgetEndsAPollingLoop) {
    Chip chip(Part::PIC32MX220F032B, 20'000'000);
    chip.clock().set_budget(chip.cycles(0.001));
    EXPECT_EQ(stop_reason_of([&] {
                  for (;;) (void)hw::read32(0xBF886120);
              }),
              Stop::Reason::time_budget);
    EXPECT_EQ(chip.now(), 20000u);
}

}  // namespace
