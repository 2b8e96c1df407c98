// SD-card data logger: the LSM6DSM's accelerations and angular rates, each record stamped with the
// MCP7940's date and time, as text lines in numbered files Log_<n>.txt on a FAT volume.
// Start (RB7) opens a new file, stop (RB4) closes it, pulling the card ends the run.
// LEDs: RC9 no card or a file error, RC8 logging stopped, RA10 card activity.
//
// The file is synced whenever its records enter a new second of the clock, so a pulled card,
// a reset or a power cut costs at most the last second of records. Files are created new,
// skipping the names that exist, so a log of an earlier run is never overwritten; the numbers
// start again from Log_1.txt at every mount and end at Log_9999.txt. A write that fails or
// comes back short (a full card) leaves the file as its last sync made it, whole records only,
// as a pulled card does. Such a write, a failed sync or close, and a file that cannot be
// created stop the run with RC9 lit until the card is taken out.
#include "diskio.h"
#include "ff.h"
#include "lsm6dsm.h"
#include "memory_raw.h"
#include "norvo_delay.h"
#include "norvo_utilities.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"
#include "rtcc.h"

namespace sd_data_logger {

enum : __u_int8 {
    STATE_LOGGING = 1,     // a file is being written
    STATE_WAIT_CARD = 2,   // no card, or a card just found
    STATE_CARD_READY = 3,  // card started, waiting for the start button
    STATE_CARD_FAILED = 4  // a file operation failed: RC9 stays lit until the card is taken out
};

constexpr __u_int8 LSM6DSM_ADDRESS = 0x6A;
constexpr __u_int8 LSM6DSM_XLDA_GDA = 0x03;  // STATUS_REG: accelerometer and gyroscope data ready

// Log_9999.txt has the longest name body (8 characters) that a short file name takes.
constexpr __u_int16 LAST_FILE_NUMBER = 9999;

// The data-ready wait gives up after this many steps; each step lasts the 10 ms that the card
// check takes to debounce the card-detect switch, so the wait ends within about 100 ms.
constexpr __u_int8 DATA_READY_STEPS = 10;

// A record takes at least 72 ms (the 50 ms pause, the 2 ms pulse and two 10 ms card checks), so
// a ticking clock starts a new second within 14 records. A clock that does not tick (stopped
// oscillator, no answer) never does: the file is then synced every 14 records, about a second.
constexpr __u_int8 RECORDS_PER_SYNC_WITHOUT_CLOCK = 14;

constexpr __u_int8 DATE_TEXT_LENGTH = 8;   // DD/MM/YY
constexpr __u_int8 TIME_TEXT_LENGTH = 8;   // HH:MM.SS
constexpr __u_int8 TIME_TEXT_SECONDS = 6;  // where the two seconds digits start

const __u_int8 FILE_NAME_BASE[5] = "Log_";
const __u_int8 FILE_NAME_EXTENSION[5] = ".txt";
const __u_int8 FILE_HEADER[63] = "Date   Time   Acc_X   Acc_Y   Acc_Z   Gyro_X   Gyro_Y   Gyro_Z";

// Board pins, bit numbers in their ports.
constexpr sfr::Field LED_NO_CARD{9};   // RC9
constexpr sfr::Field LED_STOPPED{8};   // RC8
constexpr sfr::Field LED_CARD{10};     // RA10
constexpr sfr::Field CARD_DETECT{5};   // RC5
constexpr sfr::Field START_BUTTON{7};  // RB7, low = pressed
constexpr sfr::Field STOP_BUTTON{4};   // RB4, low = pressed
constexpr sfr::Field CARD_DATA_IN{8};  // RA8, SDI1

void set_no_card_led(bool lit) { sfr::PORT_C.LAT.put(LED_NO_CARD, lit ? 1 : 0); }
void set_stopped_led(bool lit) { sfr::PORT_C.LAT.put(LED_STOPPED, lit ? 1 : 0); }
bool start_pressed() { return !sfr::PORT_B.PORT.test(START_BUTTON); }
bool stop_pressed() { return !sfr::PORT_B.PORT.test(STOP_BUTTON); }

// Appends length bytes; false when the FAT module fails or stores fewer bytes (a full volume).
bool append(FIL* file, const __u_int8* text, UINT length) {
    UINT byte_written = 0;
    return f_write(file, text, length, &byte_written) == FR_OK && byte_written == length;
}

bool append_field(FIL* file, const __u_int8* text, UINT length) {
    return append(file, text, length) && append(file, &ASCII_Space, 1);
}

// A value with three fractional digits and its trailing space.
bool append_value(FIL* file, __u_int8* temp_string, float value) {
    Norvo_float_to_string(temp_string, value, 3);
    return append_field(file, temp_string, Norvo_string_length(temp_string));
}

// Waits until both data-ready bits are set, at most DATA_READY_STEPS steps; it returns early on
// the stop button or a pulled card, which the record loop then acts on.
void wait_for_data(__u_int8* status) {
    for (__u_int8 step = 0; (*status & LSM6DSM_XLDA_GDA) != LSM6DSM_XLDA_GDA; ++step) {
        if (step == DATA_READY_STEPS || stop_pressed() || is_memory_inserted() == 0) return;
        LSM6DSM_get_interrupt_status(LSM6DSM_ADDRESS, status);
    }
}

}  // namespace sd_data_logger

int main(void) {
    using namespace sd_data_logger;

    FATFS sd_card;
    FIL file_1;
    __u_int8 temp_string[12];
    __u_int8 status = 0;
    __u_int8 state = STATE_WAIT_CARD;
    __u_int16 file_counter = 0;
    __u_int8 file_name[20];
    float Acc_X = 0.0f, Acc_Y = 0.0f, Acc_Z = 0.0f;
    float dps_X = 0.0f, dps_Y = 0.0f, dps_Z = 0.0f;

    delay_set_quartz(32);
    IO_set_all_ports_as_inputs();
    sfr::PORT_A.CNPU.put(CARD_DATA_IN, 1);  // no card drives SDI1: it reads 0xFF
    sfr::PORT_C.TRIS.put(LED_NO_CARD, 0);
    sfr::PORT_C.TRIS.put(LED_STOPPED, 0);
    sfr::PORT_A.TRIS.put(LED_CARD, 0);
    sfr::PORT_C.TRIS.put(CARD_DETECT, 1);
    sfr::PORT_A.LAT.put(LED_CARD, 0);
    set_no_card_led(false);
    set_stopped_led(false);
    delay_ms(500);

    // The clock starts at 15/05/24 08:52:00 at every power-up.
    RTCC_initialize(400);
    RTCC_set_seconds(0x00);
    RTCC_set_minutes(0x52);
    RTCC_set_hours(0x08);
    RTCC_set_days(0x15);
    RTCC_set_months(0x05);
    RTCC_set_years(0x24);

    LSM6DSM_initialize(LSM6DSM_ADDRESS, 400);
    LSM6DSM_set_full_scale(LSM6DSM_ADDRESS, 1, 0x00);          // +-2 g
    LSM6DSM_set_sampling_frequency(LSM6DSM_ADDRESS, 1, 0x30);  // 52 Hz
    LSM6DSM_set_full_scale(LSM6DSM_ADDRESS, 2, 0x02);          // +-125 dps
    LSM6DSM_set_sampling_frequency(LSM6DSM_ADDRESS, 2, 0x40);  // 104 Hz

    for (;;) {
        if (is_memory_inserted() == 0) {
            state = STATE_WAIT_CARD;
            set_no_card_led(true);
            set_stopped_led(false);
            blink_memory_LED(50);
        }

        if (state == STATE_WAIT_CARD) {
            while (is_memory_inserted() == 0) {
            }
            blink_memory_LED(50);
            disk_initialize(0);
            state = STATE_CARD_READY;
            set_no_card_led(false);
        }

        if (state == STATE_CARD_READY && start_pressed()) {
            if (f_mount(&sd_card, "", 1) == FR_OK) {
                state = STATE_LOGGING;
                file_counter = 0;  // another card may be in: look for the first free name again
            } else {
                delay_ms(100);
            }
        }

        if (state != STATE_LOGGING) continue;

        sfr::PORT_A.LAT.put(LED_CARD, 0);
        set_stopped_led(false);
        if (file_counter == LAST_FILE_NUMBER) {
            set_no_card_led(true);  // every file number is used up
            state = STATE_CARD_READY;
            continue;
        }
        file_counter++;
        set_no_card_led(false);

        Norvo_int16_to_string(temp_string, static_cast<__s_int16>(file_counter));
        Norvo_merge_strings(FILE_NAME_BASE, temp_string, file_name);
        Norvo_merge_strings(file_name, FILE_NAME_EXTENSION, file_name);

        const FRESULT opened = f_open(&file_1, reinterpret_cast<const TCHAR*>(file_name),
                                      FA_READ | FA_WRITE | FA_CREATE_NEW);
        if (opened == FR_EXIST) continue;  // a log of an earlier run: the next pass tries the next number
        if (opened != FR_OK) {  // full root, write error, damaged volume: the next names fare no better
            state = STATE_CARD_FAILED;
            set_no_card_led(true);
            continue;
        }

        bool file_ok = append(&file_1, FILE_HEADER, Norvo_string_length(FILE_HEADER)) &&
                       append(&file_1, &ASCII_New_Line, 1);
        __u_int8 synced_seconds[2] = {0xFF, 0xFF};  // no record synced yet
        __u_int8 records_since_sync = 0;

        while (state == STATE_LOGGING) {
            if (is_memory_inserted() == 1) blink_memory_LED(2);
            delay_ms(50);
            LSM6DSM_get_interrupt_status(LSM6DSM_ADDRESS, &status);

            file_ok = file_ok && append_field(&file_1, RTCC_get_date(), DATE_TEXT_LENGTH);
            const __u_int8* time_text = RTCC_get_time_seconds();
            file_ok = file_ok && append_field(&file_1, time_text, TIME_TEXT_LENGTH);

            wait_for_data(&status);

            LSM6DSM_get_acceleration(LSM6DSM_ADDRESS, &Acc_X, &Acc_Y, &Acc_Z);
            file_ok = file_ok && append_value(&file_1, temp_string, Acc_X) &&
                      append_value(&file_1, temp_string, Acc_Y) && append_value(&file_1, temp_string, Acc_Z);
            LSM6DSM_get_angular_speed(LSM6DSM_ADDRESS, &dps_X, &dps_Y, &dps_Z);
            file_ok = file_ok && append_value(&file_1, temp_string, dps_X) &&
                      append_value(&file_1, temp_string, dps_Y) && append_value(&file_1, temp_string, dps_Z);
            file_ok = file_ok && append(&file_1, &ASCII_New_Line, 1);

            // Whole records reach the card once per second of the clock.
            records_since_sync++;
            const __u_int8* seconds = time_text + TIME_TEXT_SECONDS;
            if (file_ok && (seconds[0] != synced_seconds[0] || seconds[1] != synced_seconds[1] ||
                            records_since_sync >= RECORDS_PER_SYNC_WITHOUT_CLOCK)) {
                file_ok = f_sync(&file_1) == FR_OK;
                synced_seconds[0] = seconds[0];
                synced_seconds[1] = seconds[1];
                records_since_sync = 0;
            }

            if (!file_ok) {
                // No close: it would write the record cut short. The file stays as the last
                // sync left it, and the next mount forgets what is buffered.
                state = STATE_CARD_FAILED;
                set_no_card_led(true);
                set_stopped_led(false);
            } else if (stop_pressed()) {
                if (f_close(&file_1) == FR_OK) {
                    state = STATE_CARD_READY;
                    set_stopped_led(true);
                } else {
                    state = STATE_CARD_FAILED;
                    set_no_card_led(true);
                }
            } else if (is_memory_inserted() == 0) {
                f_close(&file_1);  // the card is gone: the last sync holds the records
                state = STATE_WAIT_CARD;
                set_no_card_led(true);
                set_stopped_led(false);
            }
        }
    }
}
