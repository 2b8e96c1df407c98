// The SD card on SPI1 in the card's SPI mode: board pins, selection, command frames and data
// blocks, and on top of them the disk layer of the FAT module with its time stamps.
#include "memory_raw.h"

#include "norvo_delay.h"
#include "norvo_utilities.h"
#include "pic32mx_hw.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_spi.h"
#include "rtcc.h"

volatile UINT Timer1 = 0;
volatile UINT Timer2 = 0;
volatile DSTATUS Stat = STA_NOINIT;
UINT CardType = 0;

namespace memory_raw {

constexpr sfr::IoPin CARD_SELECT = sfr::io_pin(MEMORY_RAW_card_select_pin);
constexpr sfr::IoPin CARD_DETECT = sfr::io_pin(MEMORY_RAW_card_detect_pin);
constexpr sfr::IoPin ACTIVITY_LED = sfr::io_pin(MEMORY_RAW_activity_LED_pin);

// SPI1 divisors: 80 kHz and 1.6 MHz at a 32 MHz peripheral clock. A card takes at most
// 400 kHz until it has been started.
constexpr __u_int8 SLOW_DIVISOR = 199;
constexpr __u_int8 FAST_DIVISOR = 9;
constexpr __u_int8 CARD_SPI_MODE = 3;  // clock idle high; the card samples on the rising edge

// Command indices of the SD standard; bit 7 marks an application command (sent after CMD55).
constexpr BYTE APP = 0x80;
constexpr BYTE CMD0 = 0, CMD1 = 1, CMD8 = 8, CMD9 = 9, CMD10 = 10, CMD12 = 12, CMD13 = 13, CMD16 = 16,
               CMD17 = 17, CMD18 = 18, CMD24 = 24, CMD25 = 25, CMD55 = 55, CMD58 = 58;
constexpr BYTE ACMD13 = APP | 13, ACMD23 = APP | 23, ACMD41 = APP | 41;
constexpr DWORD HIGH_CAPACITY_SUPPORT = 1UL << 30;  // ACMD41 argument (HCS)
constexpr DWORD VOLTAGE_AND_PATTERN = 0x1AA;      // CMD8: 2.7-3.6 V, check pattern 0xAA

constexpr BYTE R1_IDLE = 0x01;
constexpr BYTE NOT_DRIVEN = 0xFF;  // the data line with nothing driving it (its pull-up)
constexpr BYTE TOKEN_BLOCK = 0xFE;        // single-block write, and every block the card sends
constexpr BYTE TOKEN_MULTI_BLOCK = 0xFC;  // each block of a multiple-block write
constexpr BYTE TOKEN_STOP = 0xFD;         // end of a multiple-block write
constexpr BYTE DATA_RESPONSE_MASK = 0x1F;
constexpr BYTE DATA_ACCEPTED = 0x05;

constexpr UINT SECTOR_SIZE = 512;
// A card may take up to 1 s to leave its idle state after its first ACMD41 (the SD standard's
// bound); a slower start-up is a failed one.
constexpr UINT START_UP_MS = 1000, DATA_TOKEN_MS = 100, READY_MS = 500;
// A byte address is 32 bits: 4 GiB, the most a byte-addressed card can have.
constexpr DWORD BYTE_ADDRESSED_SECTORS = 0x800000;

// The counters count milliseconds of the core timer (half the CPU clock: the delay clock's MHz
// times 500 counts each). Each counter has its own mark, the count of its last tick.
__u_int32 timer1_mark, timer2_mark;

static void load(volatile UINT& timer, __u_int32& mark, UINT milliseconds) {
    timer = milliseconds;
    mark = hw::core_count();
}

// Counts the timer down by the milliseconds elapsed since its mark; true while it has not run out.
static bool running(volatile UINT& timer, __u_int32& mark) {
    const __u_int32 per_ms = static_cast<__u_int32>(delay_quartz_frequency_value) * 500u;
    const __u_int32 now = hw::core_count();
    while (timer != 0 && now - mark >= per_ms) {
        mark += per_ms;
        timer = static_cast<UINT>(timer - 1);
    }
    return timer != 0;
}

static bool card_detect_high() { return CARD_DETECT.port.PORT.test(CARD_DETECT.field); }

static void send_bytes(const BYTE* bytes, UINT count) {
    for (UINT i = 0; i < count; i++) SPI1_write_byte(bytes[i]);
}

static void read_bytes(BYTE* bytes, UINT count) {
    for (UINT i = 0; i < count; i++) bytes[i] = SPI1_read_byte();
}

// Results go to buffers of any alignment, in the chip's byte order (little-endian).
static void store(void* buff, DWORD value, UINT bytes) {
    BYTE* p = static_cast<BYTE*>(buff);
    for (UINT i = 0; i < bytes; i++) p[i] = static_cast<BYTE>(value >> (8 * i));
}

// Sector number to the address the card takes: the number itself with block addressing, its
// byte address otherwise.
static DWORD card_address(DWORD sector) { return (CardType & CT_BLOCK) ? sector : sector * SECTOR_SIZE; }

// A run of sectors that a byte-addressed card can address; a larger byte address would wrap
// around to another sector.
static bool addressable(DWORD sector, UINT count) {
    return (CardType & CT_BLOCK) || (sector < BYTE_ADDRESSED_SECTORS && count <= BYTE_ADDRESSED_SECTORS - sector);
}

// The first 16 bytes of a data block that the card sends after cmd: the CSD or CID register.
static bool read_register(BYTE cmd, BYTE* reg16) { return send_cmd(cmd, 0) == 0 && rcvr_datablock(reg16, 16); }

// Shifts left by a count that a broken register may make negative.
static DWORD shift(DWORD value, int count) { return count >= 0 ? value << count : value >> -count; }

// A packed-BCD field in [low, high], as its binary value; -1 when it is not.
static int bcd_field(BYTE bcd, int low, int high) {
    if ((bcd & 0x0F) > 9) return -1;
    const int value = Norvo_BCD8_to_uint8(bcd);
    return value >= low && value <= high ? value : -1;
}

DWORD sector_count(const BYTE csd[16]) {
    if ((csd[0] >> 6) == 1) {  // CSD version 2.0: capacity in units of 512 KiB
        const DWORD c_size = (static_cast<DWORD>(csd[7] & 0x3F) << 16) | (static_cast<DWORD>(csd[8]) << 8) | csd[9];
        return (c_size + 1) << 10;
    }
    // CSD version 1.0 and MMC: (C_SIZE + 1) x 2^(C_SIZE_MULT + 2) blocks of 2^READ_BL_LEN bytes.
    const int n = (csd[5] & 15) + (csd[10] >> 7) + ((csd[9] & 3) << 1) + 2;
    const DWORD size = (csd[8] >> 6) + (static_cast<DWORD>(csd[7]) << 2) + (static_cast<DWORD>(csd[6] & 3) << 10) + 1;
    return shift(size, n - 9);
}

DWORD erase_block_sectors(UINT card_type, const BYTE csd[16]) {
    if (card_type & CT_SD1) {
        // (SECTOR_SIZE + 1) write blocks of 2^WRITE_BL_LEN bytes.
        const DWORD blocks = ((csd[10] & 63) << 1) + (csd[11] >> 7) + 1;
        return shift(blocks, (csd[13] >> 6) - 1);
    }
    // MMC: (ERASE_GRP_SIZE + 1) x (ERASE_GRP_MULT + 1); the multiplier's high two bits are the
    // low two bits of byte 10, its low three the top of byte 11.
    return (((csd[10] & 124) >> 2) + 1) * (((csd[10] & 3) << 3) + (csd[11] >> 5) + 1);
}

DWORD erase_block_sectors_sd2(const BYTE sd_status[16]) { return 16UL << (sd_status[10] >> 4); }

DWORD fat_time(BYTE years, BYTE months, BYTE days, BYTE hours, BYTE minutes, BYTE seconds) {
    const int year = bcd_field(years, 0, 99), month = bcd_field(months, 1, 12), day = bcd_field(days, 1, 31);
    const int hour = bcd_field(hours, 0, 23), minute = bcd_field(minutes, 0, 59), second = bcd_field(seconds, 0, 59);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return NO_TIME;
    return static_cast<DWORD>(year + 20) << 25 | static_cast<DWORD>(month) << 21 | static_cast<DWORD>(day) << 16 |
           static_cast<DWORD>(hour) << 11 | static_cast<DWORD>(minute) << 5 | static_cast<DWORD>(second / 2);
}

}  // namespace memory_raw

// ---- The link ------------------------------------------------------------------------------

void activate_memory(void) {
    using namespace memory_raw;
    CARD_SELECT.port.LAT.put(CARD_SELECT.field, 1);  // latch high first: the card is not selected while the pin becomes an output
    CARD_SELECT.port.TRIS.put(CARD_SELECT.field, 0);
    CARD_DETECT.port.TRIS.put(CARD_DETECT.field, 1);
    delay_ms(100);
    SPI1_close();
    SPI1_mode(CARD_SPI_MODE);
    SPI1_baudrate(SLOW_DIVISOR);
    SPI1_open(SPI_master);
}

void deactivate_memory(void) {
    memory_CS_enabled();
    memory_CS_disabled();
    SPI1_close();
    Stat = static_cast<DSTATUS>(Stat | STA_NOINIT);
}

// A contact that opens again within 10 ms is a card sliding past, not a card in the slot.
__u_int8 is_memory_inserted(void) {
    if (memory_raw::card_detect_high()) return 0;
    delay_ms(10);
    return memory_raw::card_detect_high() ? 0 : 1;
}

void blink_memory_LED(__u_int8 time_ON) {
    memory_raw::ACTIVITY_LED.port.LAT.put(memory_raw::ACTIVITY_LED.field, 1);
    delay_ms(time_ON);
    memory_raw::ACTIVITY_LED.port.LAT.put(memory_raw::ACTIVITY_LED.field, 0);
}

int memory_CS_enabled(void) {
    memory_raw::CARD_SELECT.port.LAT.put(memory_raw::CARD_SELECT.field, 0);
    if (wait_memory_ready() == 0xFF) return 1;
    memory_CS_disabled();
    return 0;
}

// The card releases its data output only on a clock edge after its select goes high.
void memory_CS_disabled(void) {
    memory_raw::CARD_SELECT.port.LAT.put(memory_raw::CARD_SELECT.field, 1);
    SPI1_read_byte();
}

// A card holds its data output low while it is busy (programming a block).
BYTE wait_memory_ready(void) {
    using namespace memory_raw;
    load(Timer2, timer2_mark, READY_MS);
    BYTE d;
    do {
        d = SPI1_read_byte();
    } while (d != 0xFF && running(Timer2, timer2_mark));
    return d;
}

BYTE send_cmd(BYTE cmd, DWORD arg) {
    using namespace memory_raw;
    if (cmd & APP) {
        cmd &= static_cast<BYTE>(~APP);
        const BYTE res = send_cmd(CMD55, 0);
        if (res > 1) return res;
    }
    memory_CS_disabled();
    if (!memory_CS_enabled()) return 0xFF;

    // The CRC is checked only for CMD0 (sent before the card is in SPI mode) and for CMD8.
    BYTE crc = 0x01;
    if (cmd == CMD0) crc = 0x95;
    if (cmd == CMD8) crc = 0x87;
    const BYTE frame[6] = {static_cast<BYTE>(0x40 | cmd), static_cast<BYTE>(arg >> 24), static_cast<BYTE>(arg >> 16),
                           static_cast<BYTE>(arg >> 8), static_cast<BYTE>(arg), crc};
    send_bytes(frame, sizeof frame);
    if (cmd == CMD12) SPI1_read_byte();  // the stuff byte that follows a stop command

    // The response comes within eight bytes; bit 7 set means nothing yet.
    BYTE res;
    BYTE tries = 10;
    do {
        res = SPI1_read_byte();
    } while ((res & 0x80) && --tries);
    return res;
}

int xmit_datablock(const BYTE* buff, BYTE token) {
    using namespace memory_raw;
    if (wait_memory_ready() != 0xFF) return 0;
    SPI1_write_byte(token);
    if (token == TOKEN_STOP) return 1;
    send_bytes(buff, SECTOR_SIZE);
    SPI1_write_byte(0xFF);  // the data CRC, which the card does not check in SPI mode
    SPI1_write_byte(0xFF);
    const BYTE response = SPI1_read_byte();
    return (response & DATA_RESPONSE_MASK) == DATA_ACCEPTED;
}

int rcvr_datablock(BYTE* buff, UINT btr) {
    using namespace memory_raw;
    load(Timer1, timer1_mark, DATA_TOKEN_MS);
    BYTE token;
    do {
        token = SPI1_read_byte();
    } while (token == NOT_DRIVEN && running(Timer1, timer1_mark));
    if (token != TOKEN_BLOCK) return 0;  // time-out, or an error token
    read_bytes(buff, btr);
    SPI1_read_byte();  // the data CRC, not checked
    SPI1_read_byte();
    return 1;
}

// ---- The disk layer ------------------------------------------------------------------------

DSTATUS disk_initialize(BYTE drv) {
    using namespace memory_raw;
    (void)drv;  // one card, whatever the drive number
    activate_memory();
    SPI1_baudrate(SLOW_DIVISOR);
    // At least 74 clocks with the card deselected and the data line high bring it up.
    for (BYTE n = 0; n < 80; n++) SPI1_read_byte();

    UINT type = 0;
    if (send_cmd(CMD0, 0) == R1_IDLE) {
        load(Timer1, timer1_mark, START_UP_MS);  // one budget for the whole start-up
        if (send_cmd(CMD8, VOLTAGE_AND_PATTERN) == R1_IDLE) {
            // SD version 2: the R7 answer echoes the voltage range and the check pattern.
            BYTE r7[4];
            read_bytes(r7, 4);
            if (r7[2] == 0x01 && r7[3] == 0xAA) {
                while (running(Timer1, timer1_mark) && send_cmd(ACMD41, HIGH_CAPACITY_SUPPORT) != 0) {
                }
                if (Timer1 != 0 && send_cmd(CMD58, 0) == 0) {
                    BYTE ocr[4];
                    read_bytes(ocr, 4);
                    type = (ocr[0] & 0x40) ? (CT_SD2 | CT_BLOCK) : CT_SD2;  // card capacity status
                }
            }
        } else {
            // SD version 1 answers ACMD41; an MMC knows no application commands and starts with CMD1.
            BYTE start_cmd;
            if (send_cmd(ACMD41, 0) <= 1) {
                type = CT_SD1;
                start_cmd = ACMD41;
            } else {
                type = CT_MMC;
                start_cmd = CMD1;
            }
            while (running(Timer1, timer1_mark) && send_cmd(start_cmd, 0) != 0) {
            }
            if (Timer1 == 0 || send_cmd(CMD16, SECTOR_SIZE) != 0) type = 0;
        }
    }
    CardType = type;
    memory_CS_disabled();

    if (type) {
        Stat = static_cast<DSTATUS>(Stat & ~STA_NOINIT);
        SPI1_baudrate(FAST_DIVISOR);
    } else {
        deactivate_memory();
    }
    return Stat;
}

DSTATUS disk_status(BYTE drv) { return drv ? STA_NOINIT : Stat; }

DRESULT disk_read(BYTE pdrv, BYTE* buff, DWORD sector, UINT count) {
    using namespace memory_raw;
    if (pdrv || !count) return RES_PARERR;
    if (Stat & STA_NOINIT) return RES_NOTRDY;
    if (!addressable(sector, count)) return RES_PARERR;
    const DWORD address = card_address(sector);

    if (count == 1) {
        if (send_cmd(CMD17, address) == 0 && rcvr_datablock(buff, SECTOR_SIZE)) count = 0;
    } else if (send_cmd(CMD18, address) == 0) {
        do {
            if (!rcvr_datablock(buff, SECTOR_SIZE)) break;
            buff += SECTOR_SIZE;
        } while (--count);
        send_cmd(CMD12, 0);  // ends the card's stream, also after a failed block
    }
    memory_CS_disabled();
    return count ? RES_ERROR : RES_OK;
}

DRESULT disk_write(BYTE pdrv, const BYTE* buff, DWORD sector, UINT count) {
    using namespace memory_raw;
    if (pdrv || !count) return RES_PARERR;
    if (Stat & STA_NOINIT) return RES_NOTRDY;
    if (Stat & STA_PROTECT) return RES_WRPRT;
    if (!addressable(sector, count)) return RES_PARERR;
    const DWORD address = card_address(sector);

    if (count == 1) {
        if (send_cmd(CMD24, address) == 0 && xmit_datablock(buff, TOKEN_BLOCK)) count = 0;
    } else {
        if (CardType & CT_SDC) send_cmd(ACMD23, count);  // pre-erase count; its answer does not matter
        if (send_cmd(CMD25, address) == 0) {
            do {
                if (!xmit_datablock(buff, TOKEN_MULTI_BLOCK)) break;
                buff += SECTOR_SIZE;
            } while (--count);
            if (!xmit_datablock(nullptr, TOKEN_STOP)) count = 1;  // also after a failed block
        }
    }
    memory_CS_disabled();
    return count ? RES_ERROR : RES_OK;
}

namespace memory_raw {
// One control request; the caller deselects the card afterwards.
static DRESULT control_request(BYTE ctrl, BYTE* out) {
    BYTE reg[16];
    switch (ctrl) {
    case CTRL_SYNC:
        // A card that takes a command has finished every internal write (the select waits for
        // it); its status tells whether the writes went well. A ready wait alone would take a
        // card pulled out while it programmed, whose line reads high through its pull-up, for
        // done.
        if (send_cmd(CMD13, 0) != 0) return RES_ERROR;
        return SPI1_read_byte() == 0 ? RES_OK : RES_ERROR;  // the R2 status byte
    case GET_SECTOR_COUNT:
        if (!read_register(CMD9, reg)) return RES_ERROR;
        store(out, sector_count(reg), 4);
        return RES_OK;
    case GET_SECTOR_SIZE:
        store(out, SECTOR_SIZE, 2);
        return RES_OK;
    case GET_BLOCK_SIZE:
        if (CardType & CT_SD2) {
            // The AU size is in the first 16 bytes of the 64-byte SD status; the rest is dropped.
            if (send_cmd(ACMD13, 0) != 0) return RES_ERROR;
            SPI1_read_byte();  // the second byte of the R2 answer
            if (!rcvr_datablock(reg, 16)) return RES_ERROR;
            for (BYTE n = 0; n < 64 - 16; n++) SPI1_read_byte();
            store(out, erase_block_sectors_sd2(reg), 4);
            return RES_OK;
        }
        if (!read_register(CMD9, reg)) return RES_ERROR;
        store(out, erase_block_sectors(CardType, reg), 4);
        return RES_OK;
    case MMC_GET_TYPE:
        *out = static_cast<BYTE>(CardType);
        return RES_OK;
    case MMC_GET_CSD:
        return read_register(CMD9, out) ? RES_OK : RES_ERROR;
    case MMC_GET_CID:
        return read_register(CMD10, out) ? RES_OK : RES_ERROR;
    case MMC_GET_OCR:
        if (send_cmd(CMD58, 0) != 0) return RES_ERROR;
        read_bytes(out, 4);
        return RES_OK;
    case MMC_GET_SDSTAT:
        if (send_cmd(ACMD13, 0) != 0) return RES_ERROR;
        SPI1_read_byte();  // the second byte of the R2 answer
        return rcvr_datablock(out, 64) ? RES_OK : RES_ERROR;
    default:
        return RES_PARERR;
    }
}
}  // namespace memory_raw

DRESULT disk_ioctl(BYTE drv, BYTE ctrl, void* buff) {
    if (drv) return RES_PARERR;
    if (Stat & STA_NOINIT) return RES_NOTRDY;
    BYTE* out = static_cast<BYTE*>(buff);
    // Every request but the sync answers through buff.
    const DRESULT res = (out || ctrl == CTRL_SYNC) ? memory_raw::control_request(ctrl, out) : RES_PARERR;
    memory_CS_disabled();
    return res;
}

// ---- Time stamps ---------------------------------------------------------------------------

// The seconds are read first and again last: when both readings agree, every field in between
// belongs to that same second. A clock that rolls over meanwhile is read once more.
DWORD get_fattime(void) {
    for (BYTE attempt = 0; attempt < 3; attempt++) {
        const BYTE seconds = RTCC_get_seconds();
        const BYTE minutes = RTCC_get_minutes();
        const BYTE hours = RTCC_get_hours();
        const BYTE days = RTCC_get_days();
        const BYTE months = RTCC_get_months();
        const BYTE years = RTCC_get_years();
        if (RTCC_get_seconds() == seconds) return memory_raw::fat_time(years, months, days, hours, minutes, seconds);
    }
    return memory_raw::NO_TIME;  // the seconds never held still: no reading to trust
}
