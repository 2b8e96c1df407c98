// The SD card model in SPI mode, from the SD physical layer specification and the MMC system
// specification: command frames and responses, data tokens, busy in virtual time, the card
// registers, and the storage in a disk-image file.
#include "sim/devices/sd_card.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace sim {

namespace {

constexpr std::size_t BLOCK = 512;

// R1 bits.
constexpr std::uint8_t R1_IDLE = 0x01;
constexpr std::uint8_t R1_ILLEGAL_COMMAND = 0x04;
constexpr std::uint8_t R1_CRC_ERROR = 0x08;
constexpr std::uint8_t R1_ADDRESS_ERROR = 0x20;    // misaligned byte address
constexpr std::uint8_t R1_PARAMETER_ERROR = 0x40;  // argument out of range (address beyond the card, block length)

// Data tokens and responses.
constexpr std::uint8_t TOKEN_BLOCK = 0xFE;        // single-block write, and every block the card sends
constexpr std::uint8_t TOKEN_MULTI_BLOCK = 0xFC;  // a block of a multiple-block write
constexpr std::uint8_t TOKEN_STOP = 0xFD;         // end of a multiple-block write
constexpr std::uint8_t ERROR_TOKEN_OUT_OF_RANGE = 0x08;
constexpr std::uint8_t DATA_ACCEPTED = 0xE5;      // xxx0 010 1: the undefined top bits read 1
constexpr std::uint8_t DATA_WRITE_ERROR = 0xED;   // xxx0 110 1

constexpr std::uint32_t OCR_POWER_UP_DONE = 1u << 31;
constexpr std::uint32_t OCR_CCS = 1u << 30;          // card capacity status: block addresses
constexpr std::uint32_t OCR_VOLTAGES = 0x00FF8000;   // 2.7-3.6 V
constexpr std::uint32_t ACMD41_HCS = 1u << 30;       // the host takes high-capacity cards

constexpr double MAX_CLOCK_BEFORE_READY = 400e3;
// After power-up a card needs 74 clocks with its select and data input high before it takes CMD0.
constexpr unsigned POWER_UP_CLOCKS = 74;
constexpr double MAX_CLOCK = 25e6;  // default speed; DI taken on rising CLK edges, DO changed on falling ones

// CMD0, CMD1, CMD8, CMD55, CMD58, CMD59 and ACMD41 are all a card takes while it is idle.
bool allowed_while_idle(std::uint8_t index, bool app) {
    if (app) return index == 41;
    return index == 0 || index == 1 || index == 8 || index == 55 || index == 58 || index == 59;
}

std::uint8_t crc7(const std::uint8_t* bytes, std::size_t size) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((bytes[i] >> bit) & 1u) != ((crc >> 6) & 1u);
            crc = static_cast<std::uint8_t>((crc << 1) & 0x7F);
            if (in) crc ^= 0x09;  // x^7 + x^3 + 1
        }
    return crc;
}

std::uint16_t crc16(const std::uint8_t* bytes, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);  // CCITT
    }
    return crc;
}

// A field of a register as the standards number its bits: bit 0 is the last bit sent.
template <std::size_t N>
void put_bits(std::array<std::uint8_t, N>& reg, unsigned msb, unsigned lsb, std::uint32_t value) {
    for (unsigned b = lsb; b <= msb; ++b) {
        const std::size_t byte = N - 1 - b / 8;
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << (b % 8));
        if ((value >> (b - lsb)) & 1u)
            reg[byte] |= mask;
        else
            reg[byte] &= static_cast<std::uint8_t>(~mask);
    }
}

// 16-byte registers end in their CRC7 and a stop bit.
void seal(std::array<std::uint8_t, 16>& reg) { reg[15] = static_cast<std::uint8_t>(crc7(reg.data(), 15) << 1 | 1); }

const char* type_name(SdCard::Type type) {
    switch (type) {
        case SdCard::Type::mmc: return "MMC";
        case SdCard::Type::sd1: return "SDv1";
        case SdCard::Type::sd2: return "SDv2";
        case SdCard::Type::sdhc: return "SDHC";
    }
    return "?";
}

// Erase geometry the model's registers state: a 4 MiB allocation unit (SD version 2), erase
// sectors of 32 write blocks (SD version 1), erase groups of 16 x 28 write blocks (MMC).
constexpr unsigned AU_SIZE_CODE = 9;
constexpr unsigned SD1_SECTOR_SIZE = 31;
constexpr unsigned MMC_ERASE_GRP_SIZE = 15, MMC_ERASE_GRP_MULT = 27;

}  // namespace

SdCard::SdCard(Board& board, std::string name, Wiring wiring, Type type, std::string image_file, Timing timing)
    : SpiDevice(board, std::move(name), wiring.chip_select), wiring_(wiring), type_(type),
      image_file_(std::move(image_file)), timing_(timing) {
    storage_.open(image_file_, std::ios::binary | std::ios::in | std::ios::out);
    if (!storage_) throw std::invalid_argument("SD card " + this->name() + ": cannot open the image " + image_file_);
    const std::uintmax_t size = std::filesystem::file_size(image_file_);
    if (size == 0 || size % BLOCK) throw std::invalid_argument("SD card image " + image_file_ + ": not whole 512-byte blocks");
    if (size / BLOCK > 0xFFFFFFFFu) throw std::invalid_argument("SD card image " + image_file_ + ": beyond 2 TiB");
    sectors_ = static_cast<std::uint32_t>(size / BLOCK);
    build_registers();
    insert();
    clocked({SckEdge::rising, SckEdge::falling, MAX_CLOCK});
}

SdCard::SdCard(Board& board, std::string name, Wiring wiring, Type type, std::string image_file)
    : SdCard(board, std::move(name), wiring, type, std::move(image_file), Timing{}) {}

SdCard::~SdCard() { settle(); }

// The registers of a card of this type and capacity. Fields that no capacity or erase-size
// arithmetic uses are set to ones where the standard allows it, so that a driver that reads
// beyond its field reads a wrong number.
void SdCard::build_registers() {
    csd_.fill(0);
    if (type_ == Type::sdhc) {
        if (sectors_ % 1024 || sectors_ / 1024 > (1u << 22))
            throw std::invalid_argument("SD card image " + image_file_ + ": a high-capacity card counts in units of 512 KiB");
        put_bits(csd_, 127, 126, 1);     // CSD_STRUCTURE: version 2.0
        put_bits(csd_, 119, 112, 0x0E);  // TAAC
        put_bits(csd_, 103, 96, 0x32);   // TRAN_SPEED: 25 MHz
        put_bits(csd_, 95, 84, 0x5B5);   // CCC
        put_bits(csd_, 83, 80, 9);       // READ_BL_LEN: 512
        put_bits(csd_, 69, 48, sectors_ / 1024 - 1);  // C_SIZE
        put_bits(csd_, 46, 46, 1);       // ERASE_BLK_EN
        put_bits(csd_, 45, 39, 0x7F);    // SECTOR_SIZE
        put_bits(csd_, 28, 26, 2);       // R2W_FACTOR
        put_bits(csd_, 25, 22, 9);       // WRITE_BL_LEN: 512
    } else {
        // Capacity = (C_SIZE + 1) x 2^(C_SIZE_MULT + 2) blocks of 2^READ_BL_LEN bytes.
        bool found = false;
        unsigned bl_len = 9;
        for (unsigned read_bl_len = 9; read_bl_len <= 11 && !found; ++read_bl_len)
            for (unsigned mult = 0; mult <= 7 && !found; ++mult) {
                const unsigned shift = mult + 2 + read_bl_len - 9;
                if (sectors_ % (1u << shift) || (sectors_ >> shift) > 4096) continue;
                bl_len = read_bl_len;
                put_bits(csd_, 83, 80, read_bl_len);
                put_bits(csd_, 73, 62, (sectors_ >> shift) - 1);  // C_SIZE
                put_bits(csd_, 49, 47, mult);                      // C_SIZE_MULT
                found = true;
            }
        if (!found)
            throw std::invalid_argument("SD card image " + image_file_ + ": a capacity that a CSD version 1 cannot state");
        put_bits(csd_, 127, 126, type_ == Type::mmc ? 2 : 0);  // CSD_STRUCTURE: MMC version 1.2, SD version 1.0
        if (type_ == Type::mmc) put_bits(csd_, 125, 122, 3);  // SPEC_VERS: MMC 3.x
        put_bits(csd_, 119, 112, 0x26);                        // TAAC
        put_bits(csd_, 103, 96, type_ == Type::mmc ? 0x2A : 0x32);  // TRAN_SPEED: 20 MHz, 25 MHz
        put_bits(csd_, 95, 84, 0x5F5);                         // CCC
        put_bits(csd_, 79, 79, 1);                             // READ_BL_PARTIAL
        put_bits(csd_, 61, 50, 0xFFF);                         // VDD_R/W_CURR_MIN/MAX: the most current
        if (type_ == Type::mmc) {
            put_bits(csd_, 46, 42, MMC_ERASE_GRP_SIZE);
            put_bits(csd_, 41, 37, MMC_ERASE_GRP_MULT);
            put_bits(csd_, 36, 32, 0);  // WP_GRP_SIZE
        } else {
            put_bits(csd_, 46, 46, 1);                 // ERASE_BLK_EN
            put_bits(csd_, 45, 39, SD1_SECTOR_SIZE);
            put_bits(csd_, 38, 32, 0x7F);              // WP_GRP_SIZE
        }
        put_bits(csd_, 28, 26, 2);  // R2W_FACTOR
        // WRITE_BL_LEN: an SD card's equals its READ_BL_LEN; an MMC writes blocks of 512 bytes.
        write_bl_len_ = type_ == Type::mmc ? 9 : bl_len;
        put_bits(csd_, 25, 22, write_bl_len_);
    }
    seal(csd_);

    cid_.fill(0);
    put_bits(cid_, 127, 120, 0x1D);                       // MID
    put_bits(cid_, 119, 104, 'N' << 8 | 'V');             // OID
    const char product[] = "NORVO";
    for (unsigned i = 0; i < 5; ++i) put_bits(cid_, 103 - 8 * i, 96 - 8 * i, static_cast<std::uint8_t>(product[i]));
    put_bits(cid_, 63, 56, 0x10);                         // PRV 1.0
    put_bits(cid_, 55, 24, 0x12345678);                   // PSN
    put_bits(cid_, 19, 8, (2024 - 2000) << 4 | 5);        // MDT: May 2024
    seal(cid_);

    sd_status_.fill(0);
    put_bits(sd_status_, 447, 440, 2);             // SPEED_CLASS: class 4
    put_bits(sd_status_, 439, 432, 4);             // PERFORMANCE_MOVE: 4 MB/s
    put_bits(sd_status_, 431, 428, AU_SIZE_CODE);  // AU_SIZE
    put_bits(sd_status_, 423, 408, 0x0100);        // ERASE_SIZE
    put_bits(sd_status_, 407, 402, 0x3F);          // ERASE_TIMEOUT
    put_bits(sd_status_, 401, 400, 3);             // ERASE_OFFSET
}

std::uint32_t SdCard::ocr() const {
    std::uint32_t value = OCR_VOLTAGES;
    if (state_ == State::ready) value |= OCR_POWER_UP_DONE | (type_ == Type::sdhc ? OCR_CCS : 0);
    return value;
}

std::uint32_t SdCard::erase_block_sectors() const {
    switch (type_) {
        case Type::mmc: return (MMC_ERASE_GRP_SIZE + 1) * (MMC_ERASE_GRP_MULT + 1);
        case Type::sd1: return (SD1_SECTOR_SIZE + 1) << (write_bl_len_ - 9);  // in write blocks
        default: return 16u << AU_SIZE_CODE;  // AU of 16 KiB << (AU_SIZE - 1)
    }
}

std::vector<std::uint8_t> SdCard::sector(std::uint32_t n) {
    std::vector<std::uint8_t> data(BLOCK, 0);
    storage_.clear();
    storage_.seekg(static_cast<std::streamoff>(n) * BLOCK);
    storage_.read(reinterpret_cast<char*>(data.data()), BLOCK);
    if (!storage_) throw std::runtime_error("SD card image " + image_file_ + ": cannot read block " + std::to_string(n));
    return data;
}

void SdCard::commit(std::uint32_t block, const std::vector<std::uint8_t>& data) {
    storage_.clear();
    storage_.seekp(static_cast<std::streamoff>(block) * BLOCK);
    storage_.write(reinterpret_cast<const char*>(data.data()), BLOCK);
    storage_.flush();
    if (!storage_) throw std::runtime_error("SD card image " + image_file_ + ": cannot write block " + std::to_string(block));
    ++blocks_committed_;
}

void SdCard::settle() {
    if (!programming_) return;
    programmed_.cancel();
    commit(programming_->block, programming_->data);
    programming_.reset();
}

// ---- The socket ------------------------------------------------------------------------------

void SdCard::insert() {
    if (inserted_) return;
    inserted_ = true;
    state_ = State::power_up;
    reset_transfer();
    busy_until_ = 0;
    start_up_began_.reset();
    power_up_clocks_ = 0;
    board_.pins().drive(wiring_.card_detect, Drive::low);
    events_.push_back({board_.chip().now(), true});
}

void SdCard::pull() {
    pull_in_busy_ = false;
    if (!inserted_) return;
    inserted_ = false;
    state_ = State::unpowered;
    if (programming_) {  // power lost before the block was programmed
        programmed_.cancel();
        programming_.reset();
    }
    reset_transfer();
    board_.pins().drive(wiring_.card_detect, Drive::high);
    events_.push_back({board_.chip().now(), false});
}

void SdCard::pull_at(std::size_t block, Stage stage, std::size_t byte) { pull_trigger_ = PullTrigger{block, stage, byte}; }

// During busy means once the data response has gone out: the host has seen the block accepted.
void SdCard::check_pull(Stage stage, std::size_t byte) {
    if (!pull_trigger_ || pull_trigger_->stage != stage) return;
    // blocks_received_ counts a block once it has been taken in whole.
    const std::size_t block = stage == Stage::during_busy ? blocks_received_ : blocks_received_ + 1;
    if (block != pull_trigger_->block || (stage == Stage::inside_block && byte != pull_trigger_->byte)) return;
    pull_trigger_.reset();
    if (stage == Stage::during_busy)
        pull_in_busy_ = true;
    else
        pull();
}

void SdCard::reset_transfer() {
    out_.clear();
    read_.reset();
    streaming_ = false;
    frame_.clear();
    writing_ = Writing::none;
    in_block_ = false;
    block_.clear();
    app_command_ = false;
}

// ---- The data line ---------------------------------------------------------------------------

// Nothing drives the line: it reads what the pull resistors make of it.
std::uint8_t SdCard::undriven() const { return board_.pins().level(wiring_.data_out) ? 0xFF : 0x00; }

// Deselected, the card stops talking: a command frame or a data block cut short is dropped,
// and so is the rest of a response, or the byte before busy that follows a stop token (the card
// is busy by the time it is selected again). A stream of blocks keeps its place.
void SdCard::deselect() {
    if (pull_in_busy_) pull();
    frame_.clear();
    if (in_block_) {
        in_block_ = false;
        writing_ = Writing::none;
    }
    if (!streaming_) out_.clear();
}

void SdCard::clocked_while_deselected(std::uint8_t mosi, const SpiClock&) {
    if (inserted_ && state_ == State::power_up && mosi == 0xFF && power_up_clocks_ < POWER_UP_CLOCKS) power_up_clocks_ += 8;
}

std::uint8_t SdCard::exchange(std::uint8_t mosi, const SpiClock& clock) {
    ++bytes_;
    if (pull_in_busy_ && out_.empty()) pull();
    if (!inserted_ || faults_.mute) return undriven();
    if (state_ != State::ready && clock.hz > MAX_CLOCK_BEFORE_READY) ++fast_clock_bytes_;
    const std::uint8_t out = next_output(clock);  // the card shifts out while it shifts in
    take(mosi, clock);
    return out;
}

std::uint8_t SdCard::next_output(const SpiClock& clock) {
    if (state_ == State::power_up) return undriven();  // not in SPI mode yet
    if (faults_.stuck_busy) return 0x00;
    const Cycles now = board_.chip().now();
    if (!out_.empty()) {
        const std::uint8_t b = out_.front();
        out_.pop_front();
        return b;
    }
    if (now < busy_until_) return 0x00;
    if (streaming_ && !read_) read_ = PendingRead{now + board_.chip().cycles(timing_.read_latency), {}};
    if (read_ && now >= read_->ready_at && !faults_.no_data_token) {
        PendingRead pending = std::move(*read_);
        read_.reset();
        if (faults_.error_token) {
            out_.push_back(*faults_.error_token);
            streaming_ = false;
        } else if (!pending.data.empty()) {
            send_data(pending.data.data(), pending.data.size());
        } else if (next_read_block_ >= sectors_) {
            out_.push_back(ERROR_TOKEN_OUT_OF_RANGE);  // a stream that runs past the end of the card
            streaming_ = false;
        } else {
            const std::vector<std::uint8_t> data = sector(next_read_block_++);
            send_data(data.data(), data.size());
            ++blocks_sent_;
        }
        return next_output(clock);
    }
    return 0xFF;
}

// Start token, the data, CRC16.
void SdCard::send_data(const std::uint8_t* data, std::size_t size) {
    out_.push_back(TOKEN_BLOCK);
    out_.insert(out_.end(), data, data + size);
    std::uint16_t crc = crc16(data, size);
    if (faults_.bad_crc) crc = static_cast<std::uint16_t>(~crc);
    out_.push_back(static_cast<std::uint8_t>(crc >> 8));
    out_.push_back(static_cast<std::uint8_t>(crc));
}

void SdCard::take(std::uint8_t mosi, const SpiClock& clock) {
    if (state_ == State::unpowered) return;
    if (in_block_) {
        block_.push_back(mosi);
        check_pull(Stage::inside_block, block_.size());
        if (inserted_ && block_.size() == BLOCK + 2) end_block(clock);
        return;
    }
    if (!frame_.empty()) {
        frame_.push_back(mosi);
        if (frame_.size() == 6) command(clock);
        return;
    }
    if (board_.chip().now() < busy_until_) return;  // a busy card takes nothing in
    if (writing_ != Writing::none && bytes_ > write_token_after_) {
        const bool start = mosi == (writing_ == Writing::single ? TOKEN_BLOCK : TOKEN_MULTI_BLOCK);
        if (start) {
            start_block();
            return;
        }
        if (writing_ == Writing::multiple && mosi == TOKEN_STOP) {
            // Busy begins one byte after the stop token.
            writing_ = Writing::none;
            out_.push_back(0xFF);
            busy_until_ = board_.chip().now() + clock.cycles_per_byte + board_.chip().cycles(timing_.stop_busy);
            return;
        }
    }
    if ((mosi & 0xC0) == 0x40) {  // start and transmission bits of a command frame
        writing_ = Writing::none;
        frame_.assign(1, mosi);
    }
}

void SdCard::start_block() {
    check_pull(Stage::before_block, 0);
    if (!inserted_) return;
    in_block_ = true;
    block_.clear();
}

// The data response goes out in the very next byte; then the card is busy while it programs.
void SdCard::end_block(const SpiClock& clock) {
    settle();
    in_block_ = false;
    ++blocks_received_;
    const Cycles now = board_.chip().now();
    std::uint8_t response = faults_.data_response.value_or(DATA_ACCEPTED);
    if (response == DATA_ACCEPTED && write_block_ >= sectors_) response = DATA_WRITE_ERROR;  // ran past the end
    out_.push_back(response);
    if (writing_ == Writing::single) writing_ = Writing::none;
    busy_until_ = now + clock.cycles_per_byte + board_.chip().cycles(timing_.program_time);
    if ((response & 0x1F) == (DATA_ACCEPTED & 0x1F)) {
        std::vector<std::uint8_t> data(block_.begin(), block_.begin() + BLOCK);
        const std::uint32_t block = write_block_;
        if (timing_.commit_at_busy_start || busy_until_ <= now + clock.cycles_per_byte) {
            commit(block, data);
        } else {
            programming_ = PendingCommit{block, std::move(data)};
            programmed_.start_at(busy_until_);
        }
    }
    ++write_block_;
    check_pull(Stage::during_busy, 0);
}

// ---- Commands --------------------------------------------------------------------------------

void SdCard::respond(std::initializer_list<std::uint8_t> bytes) {
    for (int i = 0; i < timing_.response_delay; ++i) out_.push_back(0xFF);
    out_.insert(out_.end(), bytes);
}

std::optional<std::uint32_t> SdCard::block_of(std::uint32_t arg, std::uint8_t* error) const {
    std::uint32_t block = arg;
    if (type_ != Type::sdhc) {
        if (arg % BLOCK) {
            *error = R1_ADDRESS_ERROR;
            return std::nullopt;
        }
        block = arg / BLOCK;
    }
    if (block >= sectors_) {
        *error = R1_PARAMETER_ERROR;
        return std::nullopt;
    }
    return block;
}

void SdCard::command(const SpiClock& clock) {
    const std::uint8_t index = frame_[0] & 0x3F;
    const std::uint32_t arg = static_cast<std::uint32_t>(frame_[1]) << 24 | frame_[2] << 16 | frame_[3] << 8 | frame_[4];
    const bool valid_crc = frame_[5] == (crc7(frame_.data(), 5) << 1 | 1);
    frame_.clear();
    const bool app = app_command_;
    app_command_ = false;
    const std::uint8_t logged = static_cast<std::uint8_t>(index | (app ? 0x80 : 0));
    commands_.push_back({board_.chip().now(), logged, arg, clock.hz, std::nullopt});

    if (auto it = faults_.refuse.find(logged); it != faults_.refuse.end()) {
        if (it->second) respond({*it->second});
        commands_.back().r1 = it->second;
        return;
    }
    // In its power-up state the card is in SD mode: only CMD0 with a valid CRC, received with its
    // select low after its 74 power-up clocks, takes it into SPI mode.
    if (state_ == State::power_up && (index != 0 || !valid_crc || power_up_clocks_ < POWER_UP_CLOCKS)) return;
    commands_.back().r1 = answer(index, app, arg, valid_crc, clock);
}

// Queues the response of one command and returns its R1 (nothing when the card stays silent).
std::optional<std::uint8_t> SdCard::answer(std::uint8_t index, bool app, std::uint32_t arg, bool valid_crc,
                                           const SpiClock& clock) {
    const Cycles now = board_.chip().now();
    const bool sd = type_ != Type::mmc;
    auto r1 = [&](std::uint8_t bits) {
        const std::uint8_t value = static_cast<std::uint8_t>(r1_state() | bits);
        respond({value});
        return value;
    };
    if (index == 0) {  // GO_IDLE_STATE, also in the middle of anything
        reset_transfer();
        state_ = State::idle;
        start_up_began_.reset();
        if_cond_ = false;
        return r1(0);
    }
    if (state_ == State::idle && !allowed_while_idle(index, app)) return r1(R1_ILLEGAL_COMMAND);
    // The start-up commands answer idle until the card has been busy starting for its time. A
    // high-capacity card takes a host for one that knows it only after CMD8 and with HCS set:
    // otherwise it stays idle for ever.
    const bool takes_host = type_ != Type::sdhc || (if_cond_ && (arg & ACMD41_HCS));
    auto start_up = [&](bool accepted) {
        if (state_ == State::idle && accepted) {
            if (!start_up_began_) start_up_began_ = now;
            if (!faults_.stuck_idle && now - *start_up_began_ >= board_.chip().cycles(timing_.start_up))
                state_ = State::ready;
        }
        return r1(0);
    };

    if (app) {
        switch (index) {
            case 41:  // SD_SEND_OP_COND; a high-capacity card starts only for a host that takes it
                return start_up(takes_host);
            case 13: {  // SD_STATUS: R2, then a 64-byte block
                const std::uint8_t value = r1_state();
                respond({value, 0x00, 0xFF});
                read_ = PendingRead{now, std::vector<std::uint8_t>(sd_status_.begin(), sd_status_.end())};
                return value;
            }
            case 23:  // SET_WR_BLK_ERASE_COUNT: a hint only
                return r1(0);
            default:
                return r1(R1_ILLEGAL_COMMAND);
        }
    }

    switch (index) {
        case 1:  // SEND_OP_COND: the MMC's start-up; SD cards take it in SPI mode as well (with HCS as in ACMD41)
            return start_up(!sd || takes_host);
        case 8: {  // SEND_IF_COND: SD version 2 only; its CRC is always checked
            if (!(type_ == Type::sd2 || type_ == Type::sdhc)) return r1(R1_ILLEGAL_COMMAND);
            if (!valid_crc) return r1(R1_CRC_ERROR);
            // R7: the voltage range accepted (2.7-3.6 V when the host asks for it) and the check
            // pattern echoed.
            const std::uint8_t voltage = ((arg >> 8) & 0x0F) == 1 ? 0x01 : 0x00;
            std::array<std::uint8_t, 4> r7 = {0x00, 0x00, voltage, static_cast<std::uint8_t>(arg)};
            if (faults_.r7) r7 = *faults_.r7;
            if_cond_ = voltage != 0;
            const std::uint8_t value = r1_state();
            respond({value, r7[0], r7[1], r7[2], r7[3]});
            return value;
        }
        case 9:   // SEND_CSD
        case 10: {  // SEND_CID
            const std::array<std::uint8_t, 16>& reg = index == 9 ? csd_ : cid_;
            respond({0x00, 0xFF});
            read_ = PendingRead{now, std::vector<std::uint8_t>(reg.begin(), reg.end())};
            return 0x00;
        }
        case 12:  // STOP_TRANSMISSION: a stuff byte, R1, then a short busy
            streaming_ = false;
            read_.reset();
            out_.clear();
            out_.push_back(stop_stuff_byte_);
            r1(0);
            busy_until_ = now + out_.size() * clock.cycles_per_byte + board_.chip().cycles(timing_.stop_busy);
            return out_.back();
        case 13: {  // SEND_STATUS: R2
            const std::uint8_t value = r1_state();
            respond({value, 0x00});
            return value;
        }
        case 16:  // SET_BLOCKLEN: 512 only (a high-capacity card keeps 512 whatever it is told)
            return r1(arg == BLOCK || type_ == Type::sdhc ? 0 : R1_PARAMETER_ERROR);
        case 17:    // READ_SINGLE_BLOCK
        case 18:    // READ_MULTIPLE_BLOCK
        case 24:    // WRITE_BLOCK
        case 25: {  // WRITE_MULTIPLE_BLOCK
            std::uint8_t error = 0;
            const std::optional<std::uint32_t> block = block_of(arg, &error);
            if (!block) return r1(error);
            if (index == 17 || index == 18) {
                next_read_block_ = *block;
                read_ = PendingRead{now + board_.chip().cycles(timing_.read_latency), {}};
                streaming_ = index == 18;
                return r1(0);
            }
            write_block_ = *block;
            writing_ = index == 24 ? Writing::single : Writing::multiple;
            const std::uint8_t value = r1(0);
            // A data token needs at least one byte between the R1 and itself (NWR).
            write_token_after_ = bytes_ + out_.size() + 1;
            return value;
        }
        case 55:  // APP_CMD: the next command is an application command
            if (!sd) return r1(R1_ILLEGAL_COMMAND);
            app_command_ = true;
            return r1(0);
        case 58: {  // READ_OCR: R3
            const std::uint32_t value = ocr();
            const std::uint8_t first = r1_state();
            respond({first, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
            return first;
        }
        case 59:  // CRC_ON_OFF: CRCs stay unchecked in this model
            return r1(0);
        default:
            return r1(R1_ILLEGAL_COMMAND);
    }
}

// ---- Script and report -------------------------------------------------------------------------

bool SdCard::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "insert" && args.empty()) {
        insert();
    } else if (action == "pull" && args.empty()) {
        pull();
    } else if (action == "program-time" && args.size() == 1) {
        timing_.program_time = board_.chip().seconds(parse_time(board_.chip(), args[0]));
    } else if (action == "start-up" && args.size() == 1) {
        timing_.start_up = board_.chip().seconds(parse_time(board_.chip(), args[0]));
    } else if (action == "stuff-byte" && args.size() == 1) {
        stop_stuff_byte_ = static_cast<std::uint8_t>(std::stoul(args[0], nullptr, 16));
    } else if (action == "fault" && !args.empty()) {
        const std::string& kind = args[0];
        auto hex = [&]() -> std::uint8_t {
            if (args.size() != 2) throw std::invalid_argument("fault " + kind + " needs a byte in hexadecimal");
            return static_cast<std::uint8_t>(std::stoul(args[1], nullptr, 16));
        };
        if (kind == "mute") faults_.mute = true;
        else if (kind == "stuck-idle") faults_.stuck_idle = true;
        else if (kind == "stuck-busy") faults_.stuck_busy = true;
        else if (kind == "no-token") faults_.no_data_token = true;
        else if (kind == "bad-crc") faults_.bad_crc = true;
        else if (kind == "error-token") faults_.error_token = hex();
        else if (kind == "write-response") faults_.data_response = hex();
        else if (kind == "clear") faults_ = Faults{};
        else return false;
    } else {
        return false;
    }
    return true;
}

void SdCard::report(std::ostream& out) const {
    const Chip& chip = board_.chip();
    out << "sdcard " << name() << " " << type_name(type_) << " sectors " << sectors_ << " image " << image_file_ << "\n";
    char line[160];
    for (const Event& e : events_) {
        std::snprintf(line, sizeof line, "sdcard %s %s %.9f\n", name().c_str(), e.inserted ? "inserted" : "pulled",
                      chip.seconds(e.at));
        out << line;
    }
    out << "sdcard " << name() << " commands " << commands_.size() << " blocks-sent " << blocks_sent_ << " blocks-received "
        << blocks_received_ << " blocks-committed " << blocks_committed_ << "\n";
    if (fast_clock_bytes_) out << "sdcard " << name() << " fast-clock-before-ready " << fast_clock_bytes_ << "\n";
}

}  // namespace sim
