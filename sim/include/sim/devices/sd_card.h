// An SD card or MMC in SPI mode, in a socket with a card-detect switch, its storage a disk-image
// file: the SPI-mode commands with their R1/R2/R3/R7 responses, data tokens and data responses,
// busy periods in virtual time, the CSD, CID, OCR and SD status registers, and faults to inject,
// the card pulled out at any point among them. Written from the SD physical layer specification
// (SPI mode) and the MMC system specification, not from any driver.
//
//   auto& card = board.spi(1).attach<sim::SdCard>("CARD", sim::SdCard::Wiring{pin("RC2"), pin("RA8"), pin("RC5")},
//                                                 sim::SdCard::Type::sdhc, "disk.img");
//   card.pull_at(3, sim::SdCard::Stage::during_busy);   // out of the socket while block 3 programs
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/devices/device_timer.h"
#include "sim/spi_bus.h"

namespace sim {

class SdCard : public SpiDevice {
public:
    enum class Type {
        mmc,   // MMC version 3: CMD1 start-up, no application commands, byte addresses
        sd1,   // SD version 1.x: no CMD8, byte addresses
        sd2,   // SD version 2, standard capacity: byte addresses
        sdhc,  // SD version 2, high capacity (SDHC, SDXC): CSD version 2.0, block addresses
    };

    struct Wiring {
        Pin chip_select;  // card pin 1 (CS), selected while low
        Pin data_out;     // card pin 7 (DO) to the chip's SPI data input; undriven unless the card talks
        Pin card_detect;  // the socket's switch: to ground with a card in, else the board's pull-up resistor
    };

    struct Timing {
        // From the first ACMD41 (or CMD1) until the card is ready: cards commonly take a few
        // hundred milliseconds; the SD standard allows them 1 s.
        double start_up = 250e-3;
        double read_latency = 200e-6;   // from a read command, or the end of a block, to the next data token
        double program_time = 1e-3;     // busy after each data block written
        double stop_busy = 20e-6;       // busy after CMD12 and after the stop token
        int response_delay = 1;         // NCR: bytes of 0xFF before a response (the standard allows 1 to 8)
        bool commit_at_busy_start = false;  // a block reaches the storage when busy starts, not when it ends
    };

    // Faults that last until they are cleared.
    struct Faults {
        bool mute = false;                         // the card answers nothing: its data line stays undriven
        bool stuck_idle = false;                   // start-up never ends: ACMD41 and CMD1 answer idle for ever
        bool stuck_busy = false;                   // the data line is held low whenever the card is selected
        bool no_data_token = false;                // reads never deliver their data token
        std::optional<std::uint8_t> error_token;   // reads send this data error token instead of the data
        std::optional<std::uint8_t> data_response; // written blocks get this data response and are dropped
        bool bad_crc = false;                      // blocks the card sends carry a wrong CRC16
        std::optional<std::array<std::uint8_t, 4>> r7;  // CMD8 answers these four bytes after R1
        // Commands (index, plus 0x80 for an application command) answered with this R1 instead,
        // or not at all (nullopt).
        std::map<std::uint8_t, std::optional<std::uint8_t>> refuse;
    };

    // Where the card is pulled out during a numbered data block written to it (counted from 1
    // over the card's life): when its start token arrives (between sectors: nothing of it is
    // taken), after `byte` of its data bytes, or in its busy period (once its data response has
    // gone out, so the host has seen it accepted).
    enum class Stage { before_block, inside_block, during_busy };

    struct Command {
        Cycles at;                  // when its last byte arrived
        std::uint8_t index;         // plus 0x80 for an application command
        std::uint32_t arg;
        double hz;                  // SCK it came with
        std::optional<std::uint8_t> r1;  // nothing: not answered
    };

    // The image file holds the card's blocks from sector 0; its size is the capacity, which the
    // CSD must be able to state exactly (a multiple of 512 KiB for a high-capacity card).
    SdCard(Board& board, std::string name, Wiring wiring, Type type, std::string image_file, Timing timing);
    SdCard(Board& board, std::string name, Wiring wiring, Type type, std::string image_file);
    ~SdCard() override;

    void insert();  // the card enters its power-up state: nothing until 74 clocks, then CMD0, in SPI mode
    void pull();    // out of the socket: power lost, what was not committed is gone
    bool inserted() const { return inserted_; }
    bool ready() const { return state_ == State::ready; }  // started by ACMD41 or CMD1
    void pull_at(std::size_t block, Stage stage, std::size_t byte = 256);

    Type type() const { return type_; }
    std::uint32_t sectors() const { return sectors_; }
    Faults& faults() { return faults_; }
    Timing& timing() { return timing_; }
    const std::vector<Command>& commands() const { return commands_; }
    std::size_t blocks_received() const { return blocks_received_; }  // data blocks written to the card, accepted or not
    std::size_t blocks_committed() const { return blocks_committed_; }
    std::size_t blocks_sent() const { return blocks_sent_; }
    std::size_t fast_clock_bytes() const { return fast_clock_bytes_; }  // above 400 kHz before the card was ready
    std::vector<std::uint8_t> sector(std::uint32_t n);  // what the storage holds
    // The registers as the card sends them (CRC7 included).
    const std::array<std::uint8_t, 16>& csd() const { return csd_; }
    const std::array<std::uint8_t, 16>& cid() const { return cid_; }
    std::uint32_t ocr() const;
    // What the card's own registers say, in sectors of 512 bytes.
    std::uint32_t erase_block_sectors() const;
    // A block still in its busy period reaches the storage now (as at the end of a run: the card
    // keeps its power).
    void settle();

    // What the card puts out in the byte after CMD12, before its R1. The standard leaves it open;
    // real cards send whatever their output held, bit 7 clear or not.
    void set_stop_stuff_byte(std::uint8_t value) { stop_stuff_byte_ = value; }

    std::uint8_t exchange(std::uint8_t mosi, const SpiClock& clock) override;
    void clocked_while_deselected(std::uint8_t mosi, const SpiClock& clock) override;
    void deselect() override;

    // Script: "insert", "pull", "fault mute|stuck-idle|stuck-busy|no-token|bad-crc",
    // "fault error-token <hex>", "fault write-response <hex>", "fault clear", "program-time <time>",
    // "start-up <time>", "stuff-byte <hex>".
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    // "sdcard <name> <type> sectors <n> image <file>", "sdcard <name> inserted|pulled <s>",
    // "sdcard <name> commands <n> blocks-sent <n> blocks-received <n> blocks-committed <n>",
    // and "sdcard <name> fast-clock-before-ready <bytes>" when there were any.
    void report(std::ostream& out) const override;

private:
    enum class State { unpowered, power_up, idle, ready };
    enum class Writing { none, single, multiple };

    std::uint8_t undriven() const;
    std::uint8_t next_output(const SpiClock& clock);
    void take(std::uint8_t mosi, const SpiClock& clock);
    void command(const SpiClock& clock);
    std::optional<std::uint8_t> answer(std::uint8_t index, bool app, std::uint32_t arg, bool valid_crc,
                                       const SpiClock& clock);
    void respond(std::initializer_list<std::uint8_t> bytes);
    std::optional<std::uint32_t> block_of(std::uint32_t arg, std::uint8_t* error) const;
    void start_block();
    void end_block(const SpiClock& clock);
    void commit(std::uint32_t block, const std::vector<std::uint8_t>& data);
    void send_data(const std::uint8_t* data, std::size_t size);
    void reset_transfer();
    void build_registers();
    void check_pull(Stage stage, std::size_t byte);
    std::uint8_t r1_state() const { return state_ == State::idle ? 0x01 : 0x00; }

    Wiring wiring_;
    Type type_;
    std::string image_file_;
    std::fstream storage_;
    std::uint32_t sectors_ = 0;
    Timing timing_;
    Faults faults_;

    bool inserted_ = false;
    State state_ = State::unpowered;
    bool app_command_ = false;
    bool if_cond_ = false;                  // CMD8 came, with a voltage the card takes, since CMD0
    std::uint64_t bytes_ = 0;               // bytes the card has taken part in
    std::uint64_t write_token_after_ = 0;   // the byte after a write command's R1: no data token before it
    std::optional<Cycles> start_up_began_;
    unsigned power_up_clocks_ = 0;          // clocks with the card deselected and its data input high
    std::uint8_t stop_stuff_byte_ = 0x7F;   // bit 7 clear: it reads as an R1 with every error bit

    // Output side: bytes queued to drive, then a pending data block, then busy or idle.
    std::deque<std::uint8_t> out_;
    struct PendingRead {
        Cycles ready_at;
        std::vector<std::uint8_t> data;  // a register's contents; empty: the next storage block
    };
    std::optional<PendingRead> read_;
    bool streaming_ = false;            // CMD18: blocks follow one another until CMD12
    std::uint32_t next_read_block_ = 0;
    Cycles busy_until_ = 0;

    // Input side: a command frame, or a data block being written.
    std::vector<std::uint8_t> frame_;
    Writing writing_ = Writing::none;
    bool in_block_ = false;
    std::vector<std::uint8_t> block_;
    std::uint32_t write_block_ = 0;
    struct PendingCommit {
        std::uint32_t block;
        std::vector<std::uint8_t> data;
    };
    std::optional<PendingCommit> programming_;
    DeviceTimer programmed_{board_.chip(), [this] { settle(); }};  // the end of the busy time

    struct PullTrigger {
        std::size_t block;
        Stage stage;
        std::size_t byte;
    };
    std::optional<PullTrigger> pull_trigger_;
    bool pull_in_busy_ = false;  // pulled as soon as the data response has gone out

    std::array<std::uint8_t, 16> csd_{}, cid_{};
    unsigned write_bl_len_ = 9;  // the CSD's WRITE_BL_LEN: blocks of 2^n bytes
    std::array<std::uint8_t, 64> sd_status_{};

    std::vector<Command> commands_;
    std::size_t blocks_received_ = 0, blocks_committed_ = 0, blocks_sent_ = 0, fast_clock_bytes_ = 0;
    struct Event {
        Cycles at;
        bool inserted;
    };
    std::vector<Event> events_;
};

}  // namespace sim
