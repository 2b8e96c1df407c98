/* Runs the start-up's record walker as real MIPS code (qemu-user): copies, clears, word padding
 * between records, the end of the list, and no byte written outside the ranges the records give. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

void _norvo_init_data(const uint32_t *records);

#define GUARD 0xEE

static uint8_t ram[96];
static uint32_t records[64];
static unsigned record_words;
static int failures;

static void add_record(uint32_t offset, const char *bytes, uint32_t length, uint32_t format) {
    records[record_words++] = (uint32_t)(uintptr_t)&ram[offset];
    records[record_words++] = length;
    records[record_words++] = format;
    if (format != 0) {
        memcpy(&records[record_words], bytes, length);
        record_words += (length + 3) / 4;
    }
}

static void start(void) {
    memset(ram, GUARD, sizeof ram);
    memset(records, 0xA5, sizeof records); /* padding bytes and what follows the list: not zero */
    record_words = 0;
}

static void run(void) {
    records[record_words++] = 0;
    _norvo_init_data(records);
}

/* expected: the whole of ram after the run, GUARD where no record reaches. */
static void expect(const char *name, const uint8_t *expected) {
    for (unsigned i = 0; i < sizeof ram; i++) {
        if (ram[i] != expected[i]) {
            printf("FAIL %s: ram[%u] = 0x%02X, expected 0x%02X\n", name, i, ram[i], expected[i]);
            failures++;
            return;
        }
    }
    printf("ok   %s\n", name);
}

static void expected_guard(uint8_t *e) { memset(e, GUARD, sizeof ram); }

int main(void) {
    uint8_t e[sizeof ram];

    /* Lengths 5, 7 and 8 put the following record after 3, 1 and 0 padding bytes. */
    start();
    add_record(1, "ABCDE", 5, 1);
    add_record(10, "", 7, 0);
    add_record(20, "0123456", 7, 1);
    add_record(40, "abcdefgh", 8, 1);
    add_record(60, "xyz", 3, 2); /* any format but 0 copies */
    run();
    expected_guard(e);
    memcpy(&e[1], "ABCDE", 5);
    memset(&e[10], 0, 7);
    memcpy(&e[20], "0123456", 7);
    memcpy(&e[40], "abcdefgh", 8);
    memcpy(&e[60], "xyz", 3);
    expect("copies and clears, records padded to words", e);

    start();
    run();
    expected_guard(e);
    expect("an empty list writes nothing", e);

    /* A zero-length record of either kind is followed directly by the next record. */
    start();
    add_record(4, "", 0, 1);
    add_record(8, "", 0, 0);
    add_record(12, "WXYZ", 4, 1);
    run();
    expected_guard(e);
    memcpy(&e[12], "WXYZ", 4);
    expect("zero-length records", e);

    /* The list ends at the first zero address: a record after it is not applied. */
    start();
    add_record(0, "1234", 4, 1);
    records[record_words++] = 0;
    add_record(30, "late", 4, 1);
    run();
    expected_guard(e);
    memcpy(&e[0], "1234", 4);
    expect("nothing after the end of the list", e);

    printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
