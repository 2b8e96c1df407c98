// sd_data_logger: the LSM6DSM on I2C1 (address 0x6A), the MCP7940 on I2C2, an SD card socket on
// SPI1 (chip select RC2, card data out to RA8, card-detect switch on RC5), the start button on RB7
// and the stop button on RB4 (to ground, with the board's pull-up resistors: the program enables
// none), and LEDs on RC9 (no card or file error), RC8 (logging stopped) and RA10 (card activity).
// The socket holds the card image the runner was given (--card FILE) and is empty otherwise.
#include <cstdio>

#include "driver_pins.h"
#include "memory_raw.h"
#include "pic_32_bits_module_spi.h"
#include "sim/board.h"
#include "sim/card_image.h"
#include "sim/devices/lsm6dsm.h"
#include "sim/devices/mcp7940.h"
#include "sim/devices/sd_card.h"
#include "sim/i2c_bus.h"
#include "sim/spi_bus.h"

namespace {

// A push button to ground whose pin a resistor on the board pulls up while it is released.
class PulledUpButton : public sim::BoardPart {
public:
    PulledUpButton(sim::Board& board, std::string name, sim::Pin pin) : BoardPart(board, std::move(name)), pin_(pin) {
        board.pins().drive(pin_, sim::Drive::high);
    }
    bool handle(const std::string& action, const std::vector<std::string>& args) override {
        if (!args.empty() || (action != "press" && action != "release")) return false;
        board_.pins().drive(pin_, action == "press" ? sim::Drive::low : sim::Drive::high);
        return true;
    }

private:
    sim::Pin pin_;
};

// "card-start CARD <seconds>": every GO_IDLE_STATE command (CMD0) the card took, that is every
// time the program started it, by its own card check or through a mount.
class CardStarts : public sim::BoardPart {
public:
    CardStarts(sim::Board& board, std::string name, const sim::SdCard& card) : BoardPart(board, std::move(name)), card_(card) {}
    void report(std::ostream& out) const override {
        for (const auto& command : card_.commands()) {
            if (command.index != 0) continue;
            char line[96];
            std::snprintf(line, sizeof line, "card-start %s %.9f\n", card_.name().c_str(), board_.chip().seconds(command.at));
            out << line;
        }
    }

private:
    const sim::SdCard& card_;
};

}  // namespace

void configure_board(sim::Board& board) {
    board.i2c(1).attach<sim::Lsm6dsm>("IMU", 0x6A);
    board.i2c(2).attach<sim::Mcp7940>("RTC");
    // The card-detect switch closes to ground with a card in; the pull-up reads an empty socket.
    const sim::Pin card_detect = driver_pin(MEMORY_RAW_card_detect_pin);
    board.pins().drive(card_detect, sim::Drive::high);
    if (!sim::card_image_file().empty()) {
        const sim::SdCard::Wiring wiring{driver_pin(MEMORY_RAW_card_select_pin), driver_pin(SPI1_SDI_pin), card_detect};
        auto& card = board.spi(1).attach<sim::SdCard>("CARD", wiring, sim::SdCard::Type::sdhc, sim::card_image_file());
        board.add<CardStarts>("CARD_STARTS", card);
    }
    board.add<PulledUpButton>("START", sim::pin("RB7"));
    board.add<PulledUpButton>("STOP", sim::pin("RB4"));
    board.add<sim::Led>("NO_CARD", sim::pin("RC9"));
    board.add<sim::Led>("STOPPED", sim::pin("RC8"));
    board.add<sim::Led>("ACTIVITY", driver_pin(MEMORY_RAW_activity_LED_pin));
}
