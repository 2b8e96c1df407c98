// The character-LCD bus, the instructions the controllers share, the text view and the report.
#include "sim/devices/char_lcd.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

// Both controllers want 40 ms after the supply has risen before the first instruction.
constexpr double POWER_ON_SECONDS = 40e-3;
// The report lists no more than this many early writes, although its early field counts them all.
constexpr std::size_t EARLY_LISTED = 8;

// How a character code shows in the text view.
std::string glyph(std::uint8_t code) {
    static const char* const user[8] = {"⓪", "①", "②", "③", "④", "⑤", "⑥", "⑦"};
    // There are eight user characters, and codes 8 to 15 repeat them: 0x09 shows the same as 0x01.
    if (code < 0x10) return user[code & 7];
    if (code >= 0x20 && code <= 0x7D) return std::string(1, static_cast<char>(code));
    if (code == 0x7E) return "→";
    if (code == 0x7F) return "←";
    if (code == 0xDF) return "°";
    // Stands for the codes without a sign of their own here. It takes several bytes in UTF-8, as
    // do the arrows and circled digits, so the length of a line's text in bytes is not its number
    // of columns.
    return "▒";
}

const char* on_off(bool on) { return on ? "on" : "off"; }

// The remainder in C++ takes the sign of the dividend, hence the second step: for -1 and 40 it is
// -1, then 39.
int modulo(int value, int length) { return ((value % length) + length) % length; }

}  // namespace

CharLcdWiring example_board_lcd_wiring() {
    return {pin("RB7"), pin("RB9"), pin("RB8"), pin("RB10"), pin("RB11"), pin("RB13"), pin("RB15"), pin("RA0")};
}

CharLcd::CharLcd(Board& board, std::string name, const CharLcdWiring& wiring, int columns)
    : BoardPart(board, std::move(name)), wiring_(wiring), columns_(columns) {
    // The power-on reset clears the display RAM and leaves the display off in 8-bit mode.
    ddram_.fill(0x20);
    busy_until_ = board.chip().now() + board.chip().cycles(POWER_ON_SECONDS);
    board.pins().on_change(wiring_.e, [this](bool level, Cycles) { on_enable(level); });
    board.pins().on_change(wiring_.rs, [this](bool, Cycles) { on_address_line("RS"); });
    board.pins().on_change(wiring_.rw, [this](bool, Cycles) { on_address_line("R/W"); });
}

// ---- Bus ------------------------------------------------------------------------------------

// RS and R/W must be set up before E rises and held until after it falls.
void CharLcd::on_address_line(const char* line) {
    // A change at the very moment E falls counts too, since the hold time after the edge would be
    // zero.
    if (enabled_ || board_.chip().now() == fell_at_)
        board_.chip().fault("LCD " + name() + ": " + line + " changed while E was high; the controller takes it as E rises");
}

void CharLcd::on_enable(bool level) {
    Pins& pins = board_.pins();
    enabled_ = level;
    if (level) {
        if (pins.level(wiring_.rw))
            board_.chip().fault("LCD " + name() + ": a read cycle (R/W high) on a bus that is only ever written");
        // RS is kept from the rising edge and decides the kind of this cycle, even if the line
        // changes before E falls.
        data_cycle_ = pins.level(wiring_.rs);
        return;
    }
    // The data lines are latched as E falls.
    fell_at_ = board_.chip().now();
    // Comes before the nibble is used, so in 4-bit mode both halves of a byte are checked, and
    // take finds the verdict ready.
    latch_timing();
    const bool data = data_cycle_;
    const std::uint8_t nibble = static_cast<std::uint8_t>(pins.level(wiring_.d7) << 3 | pins.level(wiring_.d6) << 2 |
                                                          pins.level(wiring_.d5) << 1 | pins.level(wiring_.d4));
    if (eight_bit_) {
        // Only the upper half arrives, so a nibble of 3 is taken as 0x30 and the low bits read as
        // 0.
        take(data, static_cast<std::uint8_t>(nibble << 4), false);  // D3-D0 are not connected
    } else if (!high_nibble_) {
        high_nibble_ = nibble;
    } else {
        // The high nibble comes first: 4 and then 1 make 0x41.
        const std::uint8_t value = static_cast<std::uint8_t>(*high_nibble_ << 4 | nibble);
        high_nibble_.reset();
        take(data, value, true);
    }
}

void CharLcd::latch_timing() {
    const Cycles now = board_.chip().now();
    if (now < busy_until_) {
        // Stays set until take sees it, so an early first nibble costs the whole byte even if the
        // second one comes in time.
        latch_early_ = true;
        return;
    }
    // The wait after power-on is left out, since the slack is meant to be measured against a byte
    // that came before.
    if (writes_.empty()) return;
    const Cycles slack = now - busy_until_;
    if (!least_slack_ || slack < *least_slack_) {
        // Keeps the tightest moment so far and the byte whose execution time it followed, so the
        // report can tell which instruction leaves the least margin.
        least_slack_ = slack;
        least_slack_after_ = last_value_;
    }
}

void CharLcd::take(bool data, std::uint8_t value, bool four_bit) {
    const Cycles now = board_.chip().now();
    // Refused bytes are recorded as well, so the log shows what the program sent and not what the
    // controller accepted.
    writes_.push_back({now, data, value, four_bit});
    if (latch_early_) {
        // The controller was still busy: it does not take the byte.
        early_.push_back(writes_.back());
        // The refused byte has no effect and does not prolong the busy time. Both its nibbles have
        // been used up, so the pairing of the following ones is unchanged.
        latch_early_ = false;
        return;
    }
    if (data)
        write_data(value);
    else
        instruction(value);
    // execution_seconds counts for the typical oscillator and is stretched for the one in use: 40
    // us at a typical 270 kHz become 60 us at 180 kHz.
    busy_until_ = now + board_.chip().cycles(execution_seconds(data, value) * typical_oscillator_hz() / oscillator_hz());
    last_value_ = value;
    // A function set changes the interface once it has been taken; a nibble left over from a
    // byte in 4-bit mode is dropped with the old interface.
    if (eight_bit_next_ != eight_bit_) {
        // With 0x20 in 8-bit mode a single nibble is the whole instruction; from the next E pulse
        // on, two nibbles make a byte.
        eight_bit_ = eight_bit_next_;
        high_nibble_.reset();
    }
}

std::vector<std::uint8_t> CharLcd::instructions_since(std::size_t first_write) const {
    std::vector<std::uint8_t> codes;
    // Counts from an index into writes_, so a caller notes the number of writes beforehand. Bytes
    // that came too early are included.
    for (std::size_t i = first_write; i < writes_.size(); ++i)
        if (!writes_[i].data) codes.push_back(writes_[i].value);
    return codes;
}

// ---- The shared instruction set --------------------------------------------------------------

void CharLcd::instruction(std::uint8_t code) {
    // The highest set bit picks the instruction and the bits below it are its arguments, so the
    // tests have to go from high to low: 0x28 is a function set, although bit 3 is set too. Code
    // 0x00 matches none, but take still charges its execution time.
    if (code & 0x80)
        set_ddram_address(code);
    else if (code & 0x40)
        cgram_instruction(code);
    else if (code & 0x20)
        function_set(code);
    else if (code & 0x10)
        shift_instruction(code);
    else if (code & 0x08)
        display_control(code);
    else if (code & 0x04)
        entry_mode(code);
    else if (code & 0x02)
        return_home();
    else if (code & 0x01)
        clear_display();
}

void CharLcd::shift_instruction(std::uint8_t code) { cursor_or_display_shift(code); }

void CharLcd::function_set(std::uint8_t code) {
    // The interface changes once the instruction has been taken (see take).
    eight_bit_next_ = code & 0x10;
    two_lines_ = code & 0x08;
}

void CharLcd::cgram_instruction(std::uint8_t code) { set_cgram_address(code); }

void CharLcd::clear_display() {
    ddram_.fill(0x20);
    ac_ = 0;
    target_ = Ram::ddram;
    // Clearing also sets the direction back to increment, which return_home does not do. The
    // display shift on writing, shift_on_write_, is left as it was.
    increment_ = true;
    shift_ = 0;
}

void CharLcd::return_home() {
    ac_ = 0;
    target_ = Ram::ddram;
    shift_ = 0;
}

void CharLcd::entry_mode(std::uint8_t code) {
    increment_ = code & 0x02;
    shift_on_write_ = code & 0x01;
}

void CharLcd::display_control(std::uint8_t code) {
    // Switching the display off does not touch its RAM: row_codes shows blanks meanwhile, and the
    // text is back when the display is switched on.
    display_on_ = code & 0x04;
    cursor_on_ = code & 0x02;
    blink_on_ = code & 0x01;
}

void CharLcd::cursor_or_display_shift(std::uint8_t code) {
    const bool right = code & 0x04;
    if (code & 0x08) {
        // Counts steps to the right without a limit; shifted brings the sum into the line's
        // length. The address counter does not move.
        shift_ += right ? 1 : -1;
    } else if (target_ == Ram::cgram) {
        // The character RAM has 64 bytes, so the address wraps between 0x3F and 0.
        ac_ = static_cast<std::uint8_t>((ac_ + (right ? 1 : -1)) & 0x3F);
    } else {
        ac_ = next_ddram_address(ac_, right);
    }
}

void CharLcd::set_cgram_address(std::uint8_t code) {
    ac_ = code & 0x3F;
    // Data goes to the character RAM from here until a DDRAM address, a clear or a return home
    // switches back.
    target_ = Ram::cgram;
}

void CharLcd::set_ddram_address(std::uint8_t code) {
    ac_ = code & 0x7F;
    target_ = Ram::ddram;
}

void CharLcd::write_data(std::uint8_t value) {
    if (target_ == Ram::cgram) {
        cgram_[ac_ & 0x3F] = value;
        ac_ = static_cast<std::uint8_t>((ac_ + (increment_ ? 1 : -1)) & 0x3F);
        // Leaves before the display shift, so defining characters does not move the picture even
        // with shift on write.
        return;
    }
    ddram_[ac_ & 0x7F] = value;
    ac_ = next_ddram_address(ac_, increment_);
    // Entry mode with display shift: the display moves so that the cursor seems to stand still.
    if (shift_on_write_) shift_ += increment_ ? -1 : 1;
}

std::uint8_t CharLcd::next_ddram_address(std::uint8_t address, bool increment) const {
    const int step = increment ? 1 : -1;
    if (forty_character_lines() && (address <= 0x27 || (address >= 0x40 && address <= 0x67))) {
        // The end of one line is followed by the start of the other: 0x27 by 0x40, 0x67 by 0x00.
        const int base = address < 0x40 ? 0x00 : 0x40, other = 0x40 - base;
        // With address 0x00 and a step back the position is -1, and the result is 0x40 + 39 =
        // 0x67, the end of the other line.
        const int position = address - base + step;
        if (position == 40) return static_cast<std::uint8_t>(other);
        if (position < 0) return static_cast<std::uint8_t>(other + 39);
        return static_cast<std::uint8_t>(base + position);
    }
    // Without the split into lines of forty, the 80 characters form one ring: 0x4F is followed by
    // 0x00, and 0x00 going back by 0x4F.
    if (!forty_character_lines() && address <= 0x4F) return static_cast<std::uint8_t>(modulo(address + step, 0x50));
    return static_cast<std::uint8_t>((address + step) & 0x7F);  // outside the display lines
}

std::uint8_t CharLcd::shifted(std::uint8_t base, int length, int column) const {
    // After one shift to the left shift_ is -1, and column 0 shows base + 1. After one to the
    // right it shows the last address of the line, base + 39 for a length of 40.
    return static_cast<std::uint8_t>(base + modulo(column - shift_, length));
}

// ---- What a person sees ----------------------------------------------------------------------

int CharLcd::rows() const { return visible_rows(); }

std::vector<std::uint8_t> CharLcd::row_codes(int row) const {
    // Rows count from 1 here, in line and in the report, but from 0 in cell_address.
    if (row < 1 || row > rows()) throw std::out_of_range("LCD " + name() + " has no row " + std::to_string(row));
    std::vector<std::uint8_t> codes;
    for (int column = 0; column < columns_; ++column) {
        const auto address = cell_address(row - 1, column);
        // A cell without an address behind it shows a blank, as does each cell while the display
        // is off.
        codes.push_back(display_on_ && address ? ddram_[*address] : std::uint8_t{0x20});
    }
    return codes;
}

std::string CharLcd::line(int row) const {
    std::string text;
    for (std::uint8_t code : row_codes(row)) text += glyph(code);
    return text;
}

std::optional<std::pair<int, int>> CharLcd::cursor_cell() const {
    // While the address counter points into the character RAM it names no cell. The result is also
    // empty when the cursor lies outside the visible columns, and it does not depend on whether
    // the cursor is switched on.
    if (target_ != Ram::ddram) return std::nullopt;
    for (int row = 0; row < rows(); ++row)
        for (int column = 0; column < columns_; ++column)
            if (cell_address(row, column) == ac_) return std::make_pair(row + 1, column + 1);
    return std::nullopt;
}

// The slowest oscillator is used unless the typical one is asked for. It gives the longest
// execution times, so a program that keeps to these has margin on a faster part.
double CharLcd::oscillator_hz() const { return typical_oscillator_ ? typical_oscillator_hz() : slowest_oscillator_hz(); }

bool CharLcd::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "typical" || !args.empty()) return false;
    // Applies to the bytes that follow; a busy time already running keeps its end.
    use_typical_oscillator();
    return true;
}

// Without a backlight pin in the wiring the answer is off.
bool CharLcd::backlight() const { return wiring_.backlight && board_.pins().level(*wiring_.backlight); }

void CharLcd::report(std::ostream& out) const {
    out << "lcd " << name() << " controller " << controller() << " rows " << rows() << " columns " << columns_
        << " display " << on_off(display_on_) << " cursor " << on_off(cursor_on_) << " blink " << on_off(blink_on_);
    report_settings(out);
    out << " backlight " << on_off(backlight()) << '\n';
    for (int row = 1; row <= rows(); ++row) out << "lcd " << name() << " row " << row << " |" << line(row) << "|\n";
    char text[160];
    // least_slack_us is 0.0 also when no slack has been measured yet, so it has to be read
    // together with the number of writes.
    std::snprintf(text, sizeof text, "lcd %s writes %zu early %zu least_slack_us %.1f after 0x%02X oscillator_khz %g\n",
                  name().c_str(), writes_.size(), early_.size(),
                  least_slack_ ? board_.chip().seconds(*least_slack_) * 1e6 : 0.0, least_slack_after_, oscillator_hz() / 1e3);
    out << text;
    for (std::size_t i = 0; i < early_.size() && i < EARLY_LISTED; ++i) {
        std::snprintf(text, sizeof text, "lcd %s early_write %.9f 0x%02X %s\n", name().c_str(),
                      board_.chip().seconds(early_[i].at), early_[i].value, early_[i].data ? "data" : "instruction");
        out << text;
    }
}

// ---- Reading the report back -----------------------------------------------------------------

const std::string& LcdReport::line(int row) const {
    if (row < 1 || row > static_cast<int>(rows.size()))
        throw std::out_of_range("the LCD report has no row " + std::to_string(row));
    return rows[row - 1];
}

std::string LcdReport::field(const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) throw std::out_of_range("the LCD report has no field " + key);
    return it->second;
}

LcdReport LcdReport::from(const std::string& report_text, const std::string& part) {
    LcdReport report;
    std::istringstream lines(report_text);
    // The trailing space keeps a part named "lcd1" from also matching the lines of "lcd10".
    const std::string head = "lcd " + part + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(head, 0) != 0) continue;
        std::istringstream words(line.substr(head.size()));
        std::string kind;
        words >> kind;
        if (kind == "row") {
            // The outermost bars delimit the row, so a bar on the display itself survives: |a|b|
            // gives a|b.
            const auto first = line.find('|'), last = line.rfind('|');
            // Rows are stored in the order of the lines, and the number printed in them is not
            // read; this fits because report writes them from 1 upwards.
            if (first != std::string::npos && last > first) report.rows.push_back(line.substr(first + 1, last - first - 1));
        } else if (kind == "controller" || kind == "writes") {
            std::string value;
            words >> value;
            // The first word of the line is itself a key, and the rest is read as pairs of key and
            // value. Each value, including those from report_settings, therefore has to be a
            // single word, or the pairs after it slip. A key that comes twice keeps its last
            // value, and the early_write lines are passed over.
            report.fields[kind] = value;
            for (std::string key; words >> key >> value;) report.fields[key] = value;
        }
    }
    return report;
}

}  // namespace sim
