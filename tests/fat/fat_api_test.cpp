// The FAT module's API over the RAM disk: result codes, names, the calls it makes into the disk
// layer and their order, and how many sectors a megabyte of file data costs.
#include <gtest/gtest.h>

#include <cstring>

#include "fat_tools.h"
#include "ff.h"
#include "test_disk.h"

using namespace test;

namespace {

// Shared by the tests in this file. FatFs keeps the address of fs after a mount, so it has static
// storage, and f is simply reopened for the next file.
FATFS fs;
FIL f;

// A FAT16 volume with a file, a read-only file and a directory, mounted.
class FatApi : public ::testing::Test {
protected:
    // The tools run once: the static lambda builds the disk on the first call, and later tests
    // load a copy of the same bytes. What one test writes therefore never reaches the next.
    void SetUp() override {
        static const Disk prepared = [] {
            Disk made = make_disk("-F 16 -s 1", 4096);
            DiskFile file(made);
            file.put("EXIST.TXT", sample_text(1000, 1));
            file.put("RO.TXT", "read only");
            file.change("mattrib", "+r ::RO.TXT");
            file.change("mmd", "::SUBDIR");
            file.put("SUBDIR/IN.TXT", "inside");
            return file.read();
        }();
        volume = prepared;
        disk().load(volume.bytes);
        ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    }
    // Takes the file from a copy of the RAM disk with mtype, not with the module's own code. It
    // sees only what has reached the disk, so bytes still buffered in f are missing until a sync
    // or close.
    std::string read_back(const std::string& name) {
        DiskFile file(Disk{disk().image, 0, ""});
        return file.mtype(name);
    }
    Disk volume;
};

TEST_F(FatApi, MountStartsTheDiskAndOnlyReads) {
    disk().reset_log();
    ASSERT_EQ(f_mount(&fs, "0:", 1), FR_OK);
    ASSERT_FALSE(disk().log.empty());
    EXPECT_EQ(disk().log.front().kind, 'i') << "a mount starts the disk again";
    EXPECT_EQ(disk().count('w'), 0);

    disk().reset_log();
    // Option 0 only registers fs. The volume is looked for by the next call with a path, so the
    // single start counted below belongs to the first f_open.
    ASSERT_EQ(f_mount(&fs, "", 0), FR_OK);
    EXPECT_TRUE(disk().log.empty()) << "option 0 mounts later";
    ASSERT_EQ(f_open(&f, "EXIST.TXT", FA_READ), FR_OK);
    EXPECT_EQ(disk().count('i'), 1) << "the first open mounts";
    disk().reset_log();
    ASSERT_EQ(f_open(&f, "EXIST.TXT", FA_READ), FR_OK);
    EXPECT_EQ(disk().count('i'), 0) << "a started disk is not started again";
    EXPECT_GE(disk().count('s'), 1);
}

TEST_F(FatApi, MountAndRegistrationResults) {
    EXPECT_EQ(f_mount(&fs, "1:", 1), FR_INVALID_DRIVE);
    // A null object unregisters the drive, so the open below has no volume to turn to.
    EXPECT_EQ(f_mount(nullptr, "", 0), FR_OK);
    EXPECT_EQ(f_open(&f, "EXIST.TXT", FA_READ), FR_NOT_ENABLED);

    disk().fail_start = true;
    EXPECT_EQ(f_mount(&fs, "", 1), FR_NOT_READY);
    disk().fail_start = false;
    disk().fail_reads = true;
    EXPECT_EQ(f_mount(&fs, "", 1), FR_DISK_ERR);
    disk().fail_reads = false;
    disk().load(std::vector<uint8_t>(4096 * 1024, 0));
    EXPECT_EQ(f_mount(&fs, "", 1), FR_NO_FILESYSTEM);
    disk().load(make_disk("-F 16 -S 1024 -s 1", 8192).bytes);
    EXPECT_EQ(f_mount(&fs, "", 1), FR_NO_FILESYSTEM) << "only 512-byte sectors";
}

struct OpenCase {
    const char* path;
    BYTE mode;
    FRESULT result;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << "\"" << c.path << "\" mode " << int(c.mode); }

// Inherits the fixture, so SetUp reloads the volume for each case and a case that creates or
// empties a file can't disturb another.
class OpenResults : public FatApi, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenResults, GiveTheApiResultCodes) {
    const OpenCase& c = GetParam();
    EXPECT_EQ(f_open(&f, c.path, c.mode), c.result) << "f_open(\"" << c.path << "\", 0x" << std::hex << int(c.mode) << ")";
}

constexpr BYTE CREATE = FA_WRITE | FA_CREATE_ALWAYS;
// A file in the place of a directory gives FR_NO_PATH. Reading a directory as a file gives
// FR_NO_FILE, while creating over it is denied. FA_WRITE alone doesn't create. Log_12345.txt has
// nine characters before the dot and LOG.TEXT four after it, one too many for 8.3; such names are
// refused, not shortened.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenResults,
    ::testing::Values(OpenCase{"EXIST.TXT", FA_READ, FR_OK}, OpenCase{"exist.txt", FA_READ | FA_WRITE, FR_OK},
                      OpenCase{"0:/EXIST.TXT", FA_READ, FR_OK}, OpenCase{"\\EXIST.TXT", FA_READ, FR_OK},
                      OpenCase{"./SUBDIR/../EXIST.TXT", FA_READ, FR_OK}, OpenCase{"subdir/in.txt", FA_READ, FR_OK},
                      OpenCase{"NEW.TXT", FA_READ, FR_NO_FILE}, OpenCase{"NEW.TXT", FA_WRITE, FR_NO_FILE},
                      OpenCase{"NODIR/NEW.TXT", CREATE, FR_NO_PATH}, OpenCase{"EXIST.TXT/X.TXT", CREATE, FR_NO_PATH},
                      OpenCase{"EXIST.TXT", FA_WRITE | FA_CREATE_NEW, FR_EXIST},
                      OpenCase{"RO.TXT", FA_READ, FR_OK}, OpenCase{"RO.TXT", FA_WRITE, FR_DENIED},
                      OpenCase{"RO.TXT", CREATE, FR_DENIED}, OpenCase{"SUBDIR", FA_READ, FR_NO_FILE},
                      OpenCase{"SUBDIR", CREATE, FR_DENIED}, OpenCase{"1:EXIST.TXT", FA_READ, FR_INVALID_DRIVE},
                      OpenCase{"x:EXIST.TXT", FA_READ, FR_INVALID_DRIVE}, OpenCase{"", CREATE, FR_INVALID_NAME},
                      OpenCase{"/", CREATE, FR_INVALID_NAME}, OpenCase{"Log_12345.txt", CREATE, FR_INVALID_NAME},
                      OpenCase{"LOG.TEXT", CREATE, FR_INVALID_NAME}, OpenCase{"A.B.C", CREATE, FR_INVALID_NAME},
                      OpenCase{".TXT", CREATE, FR_INVALID_NAME}, OpenCase{"A B.TXT", CREATE, FR_INVALID_NAME},
                      OpenCase{"A*.TXT", CREATE, FR_INVALID_NAME}, OpenCase{"A+B.TXT", CREATE, FR_INVALID_NAME},
                      OpenCase{"SUBDIR/..", FA_READ, FR_INVALID_NAME},
                      OpenCase{"EXIST.TXT", 0x10, FR_INVALID_PARAMETER}));

TEST_F(FatApi, OpenNeedsAFileObjectAndAPath) {
    EXPECT_EQ(f_open(nullptr, "EXIST.TXT", FA_READ), FR_INVALID_OBJECT);
    EXPECT_EQ(f_open(&f, nullptr, FA_READ), FR_INVALID_NAME);
}

// Names are stored upper-cased in code page 850, as 8 + 3 bytes padded with spaces.
TEST_F(FatApi, NamesAreStoredAsUpperCase83) {
    struct Case {
        const char* path;
        const char* stored;
    };
    // ab.c becomes AB, six spaces, C and two spaces: 11 bytes without the dot. A first byte of
    // 0xE5 marks a deleted entry in FAT, hence the 0x05 in the last case. A hex escape swallows
    // the hex digits that follow it, so the next character must not be one.
    for (const Case& c : {Case{"Log_1.txt", "LOG_1   TXT"}, Case{"a", "A          "}, Case{"12345678.123", "12345678123"},
                          Case{"ab.c", "AB      C  "}, Case{"~$!#%&'(.)@_", "~$!#%&'()@_"},
                          Case{"\x82t\xE9.txt", "\x90T\xE9     TXT"},  // é (0x82) becomes É (0x90); Ú (0xE9) stays
                          Case{"\xE4.txt", "\x05       TXT"}}) {          // õ upper-cases to 0xE5, stored as 0x05
        SCOPED_TRACE(c.path);
        ASSERT_EQ(f_open(&f, c.path, CREATE), FR_OK);
        ASSERT_EQ(f_close(&f), FR_OK);
        EXPECT_EQ(root_entry(Disk{disk().image, 0, ""}, c.stored).size(), 32u) << "no entry " << c.stored;
    }
}

TEST_F(FatApi, TheEntryIsOnTheDiskAsSoonAsTheFileIsCreated) {
    disk().fattime = fat_time(2024, 5, 15, 8, 52, 30);
    disk().reset_log();
    ASSERT_EQ(f_open(&f, "Log_1.txt", FA_READ | FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    EXPECT_EQ(disk().count('w'), 1) << "one sector write per created file";
    std::vector<uint8_t> e = root_entry(Disk{disk().image, 0, ""}, "LOG_1   TXT");
    ASSERT_EQ(e.size(), 32u);
    EXPECT_EQ(e[11], 0x20);
    // Time is hours, minutes and seconds halved: 8 << 11 | 52 << 5 | 15 = 0x468F. Date counts
    // years from 1980: 44 << 9 | 5 << 5 | 15 = 0x58AF. Both are stored low byte first.
    EXPECT_EQ(std::vector<uint8_t>(e.begin() + 14, e.begin() + 18), (std::vector<uint8_t>{0x8F, 0x46, 0xAF, 0x58}))
        << "created 2024-05-15 08:52:30 (time 0x468F, date 0x58AF)";
    EXPECT_EQ(std::vector<uint8_t>(e.begin() + 26, e.end()), std::vector<uint8_t>(6, 0)) << "no cluster, size 0";
}

// f_sync writes the data, then the FAT, then the entry, then flushes the disk: the entry never
// claims what is not on the disk yet.
TEST_F(FatApi, SyncWritesDataThenFatThenTheEntry) {
    Layout l = layout_of(volume);
    ASSERT_EQ(f_open(&f, "NEW.TXT", CREATE), FR_OK);
    std::string text = sample_text(1300, 7);
    UINT bw;
    ASSERT_EQ(f_write(&f, text.data(), static_cast<UINT>(text.size()), &bw), FR_OK);
    // 1300 bytes are two full sectors and 276 bytes. The full ones went out during f_write, so
    // after this reset the log shows the remaining part sector as the one D.
    disk().reset_log();
    ASSERT_EQ(f_sync(&f), FR_OK);
    std::string order;
    for (const Access& a : disk().log) {
        if (a.kind == 'w') {
            // The areas follow each other as FAT, root, data, so testing from the highest start
            // down finds the right one. A ? would be a write below the FATs.
            order += a.sector >= l.data_start ? 'D' : a.sector >= l.root_start ? 'E' : a.sector >= l.fat_start ? 'F' : '?';
        } else if (a.kind == 'y' || a.kind == 'c') {
            order += a.kind;
        }
    }
    EXPECT_EQ(order, "DFFEy") << "D data, F FAT (both copies), E entry, y CTRL_SYNC";
    EXPECT_EQ(read_back("NEW.TXT"), text);
    disk().reset_log();
    ASSERT_EQ(f_close(&f), FR_OK);
    EXPECT_EQ(disk().count('w'), 0) << "nothing left to write after a sync";
}

TEST_F(FatApi, WritingIntoAnExistingFileKeepsTheRest) {
    std::string old = read_back("EXIST.TXT");
    ASSERT_EQ(f_open(&f, "EXIST.TXT", FA_WRITE), FR_OK);
    UINT bw;
    ASSERT_EQ(f_write(&f, "0123456789", 10, &bw), FR_OK);
    ASSERT_EQ(f_close(&f), FR_OK);
    // FA_WRITE alone opens at offset 0 and does not truncate: of the 1000 bytes 10 are replaced
    // and 990 stay.
    EXPECT_EQ(read_back("EXIST.TXT"), "0123456789" + old.substr(10));
}

TEST_F(FatApi, FileObjectResults) {
    // Starts at 99 so that the 0 after the refused write shows that f_write sets the count even
    // when it fails.
    UINT bw = 99;
    ASSERT_EQ(f_open(&f, "EXIST.TXT", FA_READ), FR_OK);
    EXPECT_EQ(f_write(&f, "x", 1, &bw), FR_DENIED);
    EXPECT_EQ(bw, 0u);
    ASSERT_EQ(f_open(&f, "NEW.TXT", CREATE), FR_OK);
    EXPECT_EQ(f_write(&f, "x", 1, nullptr), FR_INVALID_PARAMETER);
    EXPECT_EQ(f_write(&f, nullptr, 1, &bw), FR_INVALID_PARAMETER);
    EXPECT_EQ(f_write(&f, nullptr, 0, &bw), FR_OK);
    ASSERT_EQ(f_close(&f), FR_OK);
    EXPECT_EQ(f_write(&f, "x", 1, &bw), FR_INVALID_OBJECT) << "closed";
    EXPECT_EQ(f_close(&f), FR_INVALID_OBJECT);
    EXPECT_EQ(f_sync(nullptr), FR_INVALID_OBJECT);

    ASSERT_EQ(f_open(&f, "NEW.TXT", CREATE), FR_OK);
    // A second mount of the same fs makes files opened before it invalid, although f was never
    // closed.
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    EXPECT_EQ(f_write(&f, "x", 1, &bw), FR_INVALID_OBJECT) << "opened under an earlier mount";
}

TEST_F(FatApi, AWriteProtectedDiskRefusesWriting) {
    disk().protect = true;
    EXPECT_EQ(f_open(&f, "EXIST.TXT", FA_WRITE), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_open(&f, "NEW.TXT", FA_CREATE_NEW), FR_WRITE_PROTECTED);
    EXPECT_EQ(f_open(&f, "EXIST.TXT", FA_READ), FR_OK);
    EXPECT_EQ(disk().count('w'), 0);
}

// A refused write latches FR_DISK_ERR in the file; f_close fails and keeps the object, and a
// close once the disk takes writes again still saves what was buffered.
TEST_F(FatApi, ADiskErrorIsLatchedAndTheCloseCanBeRepeated) {
    ASSERT_EQ(f_open(&f, "NEW.TXT", CREATE), FR_OK);
    std::string text = sample_text(700, 8);
    UINT bw;
    // Sets the limit to the number of writes already made, so the next one is refused; -1 below
    // lifts it.
    disk().writes_allowed = disk().writes_tried;
    EXPECT_EQ(f_write(&f, text.data(), 600, &bw), FR_DISK_ERR);
    EXPECT_EQ(bw, 512u) << "the first sector was buffered, its write refused";
    EXPECT_EQ(f_write(&f, text.data() + 600, 100, &bw), FR_DISK_ERR) << "latched";
    EXPECT_EQ(f_close(&f), FR_DISK_ERR);
    disk().writes_allowed = -1;
    EXPECT_EQ(f_close(&f), FR_OK);
    // The second close saves the 512 buffered bytes; the last 88 of the first call and the 100 of
    // the second were never taken.
    EXPECT_EQ(read_back("NEW.TXT"), text.substr(0, 512));
    DiskFile file(Disk{disk().image, 0, ""});
    EXPECT_EQ(file.fsck().status, 0) << file.fsck().output;
}

// A full volume: f_write gives FR_OK with fewer bytes than asked, and the volume stays sound.
TEST(FatLimits, AFullVolumeShortensTheWrite) {
    Disk made = make_disk("-F 12 -s 1", 200);
    Layout l = layout_of(made);
    disk().load(made.bytes);
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    ASSERT_EQ(f_open(&f, "BIG.TXT", CREATE), FR_OK);
    std::string chunk = sample_text(60000, 9);
    UINT bw = 0;
    uint64_t total = 0;
    do {
        ASSERT_EQ(f_write(&f, chunk.data(), static_cast<UINT>(chunk.size()), &bw), FR_OK);
        total += bw;
    } while (bw == chunk.size());
    // Every cluster but those whose FAT12 entry straddles two FAT sectors (never taken).
    uint32_t straddling = 0;
    // A FAT12 entry takes one and a half bytes and starts at byte c + c / 2. For c = 341 that is
    // 341 + 170 = 511, the last byte of a sector, so the rest of it lies in the next one. The
    // following such entry is 682, past the end of this volume.
    for (uint32_t c = 2; c < l.clusters + 2; c++) straddling += (c + c / 2) % 512 == 511;
    EXPECT_EQ(straddling, 1u);
    EXPECT_EQ(total, uint64_t(l.clusters - straddling) * l.cluster_sectors * 512);
    EXPECT_EQ(f_write(&f, "x", 1, &bw), FR_OK);
    EXPECT_EQ(bw, 0u);
    ASSERT_EQ(f_close(&f), FR_OK);
    EXPECT_EQ(f_open(&f, "MORE.TXT", CREATE), FR_OK) << "an empty file needs no cluster";
    DiskFile file(Disk{disk().image, 0, ""});
    ToolRun fsck = file.fsck();
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(file.mtype("BIG.TXT").size(), total);
}

TEST(FatLimits, AFullFixedRootDeniesNewFiles) {
    disk().load(make_disk("-F 16 -s 1 -r 16", 8192).bytes);
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    int created = 0;
    // created also counts the failing round: F0.TXT to F15.TXT fill the root, F16.TXT is denied
    // and created ends at 17, hence the - 1 below.
    for (FRESULT res = FR_OK; res == FR_OK; created++) {
        res = f_open(&f, ("F" + std::to_string(created) + ".TXT").c_str(), CREATE);
        if (res == FR_OK) res = f_close(&f);
        if (res != FR_OK) {
            EXPECT_EQ(res, FR_DENIED);
        }
    }
    EXPECT_EQ(created - 1, 16);
    DiskFile file(Disk{disk().image, 0, ""});
    EXPECT_EQ(file.fsck().status, 0);
}

// How many sectors 1 MiB of file data costs, written as the data logger writes (pieces of 1 to
// 62 bytes): FAT sectors when the allocation moves on, the entry at open and close, never a FAT
// or directory sector per data sector.
class SectorsPerMiB : public ::testing::TestWithParam<VolumeSpec> {};

TEST_P(SectorsPerMiB, AreDataSectorsWithFewOthers) {
    Disk made = make_disk(GetParam());
    Layout l = layout_of(made);
    disk().load(made.bytes);
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    disk().reset_log();
    ASSERT_EQ(f_open(&f, "LOG_1.TXT", CREATE), FR_OK);
    std::string text = sample_text(1 << 20, 10);
    UINT bw;
    // at moves by bw, so the volume must have room for the text: a full one gives FR_OK with 0
    // bytes and the loop would stand still. The piece length runs from 1 to 62 and starts again,
    // and the last piece is cut to what is left.
    for (size_t at = 0, piece = 1; at < text.size(); at += bw, piece = piece % 62 + 1) {
        ASSERT_EQ(f_write(&f, text.data() + at, static_cast<UINT>(std::min(piece, text.size() - at)), &bw), FR_OK);
    }
    ASSERT_EQ(f_close(&f), FR_OK);
    long data = 0, fat = 0, dir = 0, other = 0;
    // Areas are tested from the data start down. FAT32 has no fixed root area, so that test is
    // left out for it, and what lies below the FAT is counted as other.
    for (uint32_t s : disk().written()) {
        (s >= l.data_start ? data : s >= l.root_start && l.fat_bits != 32 ? dir : s >= l.fat_start ? fat : other)++;
    }
    if (l.fat_bits == 32) {  // the root is in the data area on FAT32
        // The entry writes at open and at close, one each, were counted as data and are moved
        // over. More or fewer would show as data other than 2048, which is 1 MiB in 512-byte
        // sectors.
        dir = 2;
        data -= 2;
    }
    // A FAT sector is written when the allocation leaves it, and once more where the chain
    // crosses into the next sector (the new cluster's end mark reaches the disk before the link
    // to it, and the next search reads the new sector again).
    uint32_t clusters = (1u << 20) / (l.cluster_sectors * 512);
    // Entries 0 and 1 are reserved, hence the + 2. With FAT16 and one sector per cluster, 2048
    // clusters need 2050 * 2 = 4100 bytes, rounded up to 9 sectors, so two FATs may cost 3 * 9 * 2
    // = 54 writes.
    long spanned = long(((clusters + 2) * l.fat_bits / 8 + 511) / 512);
    long fat_needed = 3 * spanned * l.fats;
    std::cout << made.label << ": 1 MiB = " << data << " data, " << fat << " FAT, " << dir << " directory, " << other
              << " FSInfo sector writes; " << 100.0 * data / double(data + fat + dir + other) << " % data\n";
    EXPECT_EQ(data, 2048);
    EXPECT_LE(fat, fat_needed);
    EXPECT_LE(other, l.fat_bits == 32 ? 2 : 0);
    EXPECT_EQ(disk().count('c'), 0) << "only CTRL_SYNC is asked of the disk";
}

INSTANTIATE_TEST_SUITE_P(Volumes, SectorsPerMiB,
                         ::testing::Values(VolumeSpec{"-F 12 -s 1", 2000}, VolumeSpec{"-F 16 -s 1", 8192},
                                           VolumeSpec{"-F 16 -s 8", 32768}, VolumeSpec{"-F 32 -s 1", 34000}));

}  // namespace
