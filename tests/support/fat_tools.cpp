// Disk images by the real FAT tools, and an independent reading of their layout.
#include "fat_tools.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <filesystem>

namespace test {

namespace {

// Builds FAT disk images with mkfs.fat, lets fsck.fat and mtools read and change them through
// files in a temporary directory, and decodes the same bytes on its own from the boot sector. A
// Disk in memory passes to a DiskFile, whose commands go through shell(); read() brings the result
// back as a new Disk. The layout, FAT and root directory functions work on the bytes in memory
// alone, with sector numbers counted from the start of the disk, not of the volume.
constexpr uint32_t SECTOR_BYTES = 512;

// Goes from the highest byte down, so the bytes 34 12 give 0x1234. An offset past the end throws
// through at() instead of reading outside the image.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | b.at(at + i);
    return v;
}

void put_le(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> read_file(const std::string& path) {
    // Opened at its end, so tellg() is the file's size; the seek back to 0 must come before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string make_temp_dir() {
    // mkdtemp writes the final name over the X characters in place, so it needs this writable
    // string, which is then the result.
    std::string templ = (std::filesystem::temp_directory_path() / "norvo-fat-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

// mtools and fsck see the same environment in every run.
const std::string TOOL_ENV = "LC_ALL=C MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null ";

}  // namespace

// Error output is merged into the output, so a failing tool's message reaches the caller. The
// status is the exit code, or -1 when the command did not exit normally, for example when a signal
// ended it.
ToolRun shell(const std::string& command) {
    std::string full = command + " 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed: " + command);
    std::string out;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
    // Called after the output is read to its end: a command that fills the pipe would otherwise
    // wait for a reader while pclose waits for the command.
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The volume is formatted in a file of its own and only then placed behind a partition table.
// --invariant and the fixed volume id make equal arguments give equal bytes.
Disk make_disk(const std::string& mkfs_args, uint32_t kib, uint32_t volume_start) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/volume.img";
    // Tells mkfs.fat the number of sectors before the volume, so that the boot sector agrees with
    // the partition entry written below.
    std::string hidden = volume_start ? " -h " + std::to_string(volume_start) : "";
    ToolRun run = shell("mkfs.fat -C --invariant -i 12345678" + hidden + " " + mkfs_args + " " + path + " " +
                        std::to_string(kib));
    if (run.status != 0) throw std::runtime_error("mkfs.fat " + mkfs_args + ": " + run.output);
    Disk disk;
    disk.label = "mkfs.fat " + mkfs_args + " " + std::to_string(kib) + " KiB" +
                 (volume_start ? " at sector " + std::to_string(volume_start) + " behind a partition table"
                               : " without a partition table");
    std::vector<uint8_t> volume = read_file(path);
    std::filesystem::remove_all(dir);
    if (volume_start == 0) {
        disk.bytes = std::move(volume);
        return disk;
    }
    // A partition table in sector 0 with one entry for the volume.
    uint32_t volume_sectors = static_cast<uint32_t>(volume.size() / SECTOR_BYTES);
    // Everything before the volume is zero: a start at sector 63 gives 63 * 512 = 32256 zero
    // bytes, then the boot sector.
    disk.bytes.assign(size_t(volume_start) * SECTOR_BYTES, 0);
    disk.bytes.insert(disk.bytes.end(), volume.begin(), volume.end());
    disk.volume_start = volume_start;
    // Needs both the volume's bytes and volume_start in place, since it reads the boot sector at
    // that sector. The FAT width found there picks the partition type.
    Layout l = layout_of(disk);
    uint8_t type = l.fat_bits == 12 ? 0x01 : l.fat_bits == 16 ? 0x06 : 0x0C;
    // The first of the four 16-byte partition entries. Its first byte stays 0: not marked as
    // bootable.
    size_t e = 446;
    disk.bytes[e + 1] = 0xFE, disk.bytes[e + 2] = 0xFF, disk.bytes[e + 3] = 0xFF;  // CHS not used
    disk.bytes[e + 4] = type;
    disk.bytes[e + 5] = 0xFE, disk.bytes[e + 6] = 0xFF, disk.bytes[e + 7] = 0xFF;
    // Start and length are in sectors, low byte first, the start counted from sector 0 of the
    // disk.
    put_le(disk.bytes, e + 8, volume_start, 4);
    put_le(disk.bytes, e + 12, volume_sectors, 4);
    disk.bytes[510] = 0x55, disk.bytes[511] = 0xAA;
    return disk;
}

void PrintTo(const VolumeSpec& v, std::ostream* os) {
    *os << "mkfs.fat " << v.mkfs << " " << v.kib << " KiB";
    if (v.volume_start) *os << " at sector " << v.volume_start;
}

DiskFile::DiskFile(const Disk& disk) : dir_(make_temp_dir()), volume_start_(disk.volume_start) {
    path_ = dir_ + "/disk.img";
    volume_path_ = dir_ + "/volume.img";
    // Both remembered copies are still empty here, so this first write creates the files in full.
    write(disk);
}

DiskFile::~DiskFile() { std::filesystem::remove_all(dir_); }

// Only the sectors that changed since the last write go to the file (the partition's copy for
// fsck as well): a test that writes thousands of disks stays fast.
void DiskFile::write(const Disk& disk) {
    // on_file must mirror the file at path, because equal sectors are skipped on its word alone.
    // After a tool has changed the image, the mirror is brought up to date by write(read()), as
    // change() does.
    auto update = [&](const std::string& path, std::vector<uint8_t>& on_file, size_t from) {
        size_t size = disk.bytes.size() - from;
        if (on_file.size() != size) {
            write_file(path, disk.bytes.data() + from, size);
        } else {
            // Opening for input and output together keeps the present contents; output alone would
            // empty the file and lose the sectors skipped below.
            std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            for (size_t at = 0; at < size; at += SECTOR_BYTES) {
                size_t n = std::min<size_t>(SECTOR_BYTES, size - at);
                if (std::memcmp(on_file.data() + at, disk.bytes.data() + from + at, n) == 0) continue;
                out.seekp(static_cast<std::streamoff>(at));
                out.write(reinterpret_cast<const char*>(disk.bytes.data() + from + at), static_cast<std::streamsize>(n));
                std::memcpy(on_file.data() + at, disk.bytes.data() + from + at, n);
            }
            if (!out) throw std::runtime_error("cannot update " + path);
            return;
        }
        // Reached only after a full write; the branch above has updated its sectors one by one and
        // returned.
        on_file.assign(disk.bytes.begin() + long(from), disk.bytes.end());
    };
    update(path_, on_file_, 0);
    // The volume's own file starts at its boot sector, so the bytes before volume_start_ are left
    // out. Without a partition table there is no second file.
    if (volume_start_) update(volume_path_, volume_on_file_, size_t(volume_start_) * SECTOR_BYTES);
}

Disk DiskFile::read() const {
    Disk disk;
    disk.bytes = read_file(path_);
    disk.volume_start = volume_start_;
    return disk;
}

ToolRun DiskFile::fsck() const {
    // fsck.fat takes a volume, not a partitioned disk: it gets a copy of the partition.
    return shell(TOOL_ENV + "fsck.fat -n -v " + (volume_start_ ? volume_path_ : path_));
}

ToolRun DiskFile::mtool(const std::string& tool, const std::string& args) const {
    // mtools takes the byte offset of the volume after "@@": sector 63 gives "@@32256". The
    // product is 64 bits wide, so a volume beyond 4 GiB does not wrap.
    std::string image = path_ + "@@" + std::to_string(uint64_t(volume_start_) * SECTOR_BYTES);
    return shell(TOOL_ENV + tool + " -i " + image + " " + args);
}

std::string DiskFile::mtype(const std::string& name) const {
    std::string out = dir_ + "/out.bin";
    // An earlier call's copy must not pass for this one's result.
    std::filesystem::remove(out);
    ToolRun run = mtool("mcopy", "-n '::" + name + "' " + out);
    // A failure comes back as text rather than an exception, so a comparison with the expected
    // contents fails and shows mcopy's message.
    if (run.status != 0) return "<mcopy failed: " + run.output + ">";
    std::vector<uint8_t> bytes = read_file(out);
    return std::string(bytes.begin(), bytes.end());
}

std::map<std::string, std::string> DiskFile::files() const {
    std::string out = dir_ + "/files";
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    // The quotes leave the pattern to mcopy instead of the shell. The status is not looked at: a
    // root with nothing to copy gives an empty map.
    mtool("mcopy", "-n -p '::*' " + out + "/");
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        if (!entry.is_regular_file()) continue;
        std::vector<uint8_t> bytes = read_file(entry.path().string());
        found[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    return found;
}

void DiskFile::put(const std::string& name, const std::string& contents) {
    std::string in = dir_ + "/in.bin";
    write_file(in, reinterpret_cast<const uint8_t*>(contents.data()), contents.size());
    // -o replaces a file of the same name without asking. Going through change() makes a failure
    // throw and keeps the mirrors current.
    change("mcopy", "-o -m " + in + " '::" + name + "'");
}

void DiskFile::change(const std::string& tool, const std::string& args) {
    ToolRun run = mtool(tool, args);
    if (run.status != 0) throw std::runtime_error(tool + " " + args + ": " + run.output);
    // read() takes the image as the tool left it, and write() compares it with the mirror from
    // before, so just the touched sectors are copied on.
    write(read());  // the partition's copy for fsck follows
}

// Meant as allowed_faults for fsck_faults(). They match as parts of a line, so the texts stop
// before the numbers that vary.
const std::vector<std::string> INTERRUPTION_LEFTOVERS = {
    "Reclaimed ", "cluster chain length is > ", "Truncating file to ", "Auto-correcting",
    "FATs differ but appear to be intact", "Using first FAT", "Free cluster summary wrong"};

// Anything beside fsck's report of the layout and of the checks it ran names a fault.
std::vector<std::string> fsck_faults(const std::string& fsck_output, const std::vector<std::string>& allowed_faults) {
    static const std::vector<std::string> report = {
        "fsck.fat ", "Checking", "Boot sector contents", "System ID", "Media byte", "First FAT", "Root directory",
        "Data area", "Leaving filesystem", "Free cluster summary uninitialized", "bytes per", "reserved sector",
        "FATs, ", "root directory entries", "data clusters", "sectors/track", "hidden sectors", "sectors total"};
    std::vector<std::string> faults;
    std::istringstream lines(fsck_output);
    for (std::string line; std::getline(lines, line);) {
        // A line of blanks alone gives npos, which min() turns into the line's length, so text is
        // empty and the line is passed over.
        std::string text = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
        // Despite its name, a pattern counts anywhere in the line, as needed for "bytes per",
        // which follows a number.
        auto starts = [&](const std::string& p) { return text.rfind(p, 0) == 0 || line.find(p) != std::string::npos; };
        bool known = text.empty() || std::any_of(report.begin(), report.end(), starts) ||
                     std::any_of(allowed_faults.begin(), allowed_faults.end(), starts) ||
                     text[0] == '/';  // a file's path; what is wrong with it follows on the next line
        if (!known) faults.push_back(line);
    }
    return faults;
}

// Example with base 0: 4 reserved sectors, 2 FATs of 32 sectors, 512 root entries, 32768 sectors
// in total and 4 per cluster. The FATs start at 4, the root at 68 with 32 sectors, the data at
// 100; (32768 - 100) / 4 = 8167 clusters, so FAT16.
Layout layout_of(const Disk& disk) {
    const std::vector<uint8_t>& b = disk.bytes;
    Layout l{};
    l.base = disk.volume_start;
    size_t o = size_t(l.base) * SECTOR_BYTES;
    uint32_t rsvd = le(b, o + 14, 2), nroot = le(b, o + 17, 2);
    // A 16-bit field of 0 means that the 32-bit one holds the value; the FAT size below follows
    // the same rule.
    l.total = le(b, o + 19, 2) ? le(b, o + 19, 2) : le(b, o + 32, 4);
    l.fat_sectors = le(b, o + 22, 2) ? le(b, o + 22, 2) : le(b, o + 36, 4);
    l.fats = b.at(o + 16);
    l.cluster_sectors = b.at(o + 13);
    l.fat_start = l.base + rsvd;
    l.root_start = l.fat_start + l.fats * l.fat_sectors;
    // Rounded up to whole sectors. FAT32 has 0 entries here, which gives 0 sectors, so data_start
    // equals root_start.
    l.root_sectors = (nroot * 32 + SECTOR_BYTES - 1) / SECTOR_BYTES;
    l.data_start = l.root_start + l.root_sectors;
    l.clusters = (l.base + l.total - l.data_start) / l.cluster_sectors;
    // The cluster count alone decides the width: 4084 is still FAT12, 4085 is FAT16, 65525 is
    // FAT32.
    l.fat_bits = l.clusters < 4085 ? 12 : l.clusters < 65525 ? 16 : 32;
    if (l.fat_bits == 32) {
        // Both fields stay 0 on FAT12 and FAT16, where these offsets hold something else.
        l.root_cluster = le(b, o + 44, 4);
        l.fsinfo = l.base + le(b, o + 48, 2);
    }
    return l;
}

uint32_t fat_entry(const Disk& disk, const Layout& l, uint32_t cluster, uint32_t copy) {
    size_t fat = size_t(l.fat_start + copy * l.fat_sectors) * SECTOR_BYTES;
    if (l.fat_bits == 12) {
        // Entries take one and a half bytes. Cluster 2 is the low 12 bits at offset 3, cluster 3
        // the high 12 bits at offset 4; they share byte 4.
        uint32_t v = le(disk.bytes, fat + cluster + cluster / 2, 2);
        return cluster & 1 ? v >> 4 : v & 0xFFF;
    }
    if (l.fat_bits == 16) return le(disk.bytes, fat + cluster * 2, 2);
    // The top four bits of a FAT32 entry are reserved and not part of the value.
    return le(disk.bytes, fat + cluster * 4, 4) & 0x0FFFFFFF;
}

uint32_t count_free_clusters(const Disk& disk, const Layout& l) {
    uint32_t n = 0;
    // Cluster numbers start at 2, so the last one is clusters + 1.
    for (uint32_t c = 2; c < l.clusters + 2; c++) n += fat_entry(disk, l, c) == 0;
    return n;
}

void set_fat_entry(Disk& disk, const Layout& l, uint32_t cluster, uint32_t value) {
    for (uint32_t copy = 0; copy < l.fats; copy++) {
        size_t fat = size_t(l.fat_start + copy * l.fat_sectors) * SECTOR_BYTES;
        if (l.fat_bits == 12) {
            size_t at = fat + cluster + cluster / 2;
            uint32_t v = le(disk.bytes, at, 2);
            // Keeps the four bits of the neighbouring entry: for cluster 3, an old 0x5FF8 and
            // value 0xABC give 0xABC8, and the 8 still belongs to cluster 2.
            v = cluster & 1 ? (v & 0x000F) | (value << 4) : (v & 0xF000) | (value & 0xFFF);
            put_le(disk.bytes, at, v, 2);
        } else if (l.fat_bits == 16) {
            put_le(disk.bytes, fat + cluster * 2, value, 2);
        } else {
            put_le(disk.bytes, fat + cluster * 4, value, 4);
        }
    }
}

std::vector<uint8_t> root_entry(const Disk& disk, const std::string& name11) {
    size_t at = root_entry_offset(disk, name11);
    if (at == 0) return {};
    return std::vector<uint8_t>(disk.bytes.begin() + long(at), disk.bytes.begin() + long(at) + 32);
}

// 0 can stand for "not found" because the boot sector or partition table lies there. name11 must
// hold at least 11 characters, padded with blanks and without a dot.
size_t root_entry_offset(const Disk& disk, const std::string& name11) {
    Layout l = layout_of(disk);
    auto match = [&](size_t at) {
        // Passes over deleted entries (0xE5) and the pieces of long names (attribute 0x0F).
        return disk.bytes.at(at) != 0xE5 && (disk.bytes.at(at + 11) & 0x0F) != 0x0F &&
               std::memcmp(name11.data(), disk.bytes.data() + at, 11) == 0;
    };
    if (l.fat_bits != 32) {
        for (uint32_t i = 0; i < l.root_sectors * 16; i++) {
            size_t at = size_t(l.root_start) * SECTOR_BYTES + i * 32;
            // A first byte of 0 marks the end of the directory; nothing after it is in use.
            if (disk.bytes.at(at) == 0) return 0;
            if (match(at)) return at;
        }
        return 0;
    }
    // The FAT32 root is a cluster chain. It ends at an end mark or at a number below 2, and n
    // bounds the walk so that a chain looping back on itself still ends.
    for (uint32_t c = l.root_cluster, n = 0; c >= 2 && c < 0x0FFFFFF8 && n < l.clusters; c = fat_entry(disk, l, c), n++) {
        for (uint32_t i = 0; i < l.cluster_sectors * 16; i++) {
            size_t at = (size_t(l.data_start) + size_t(c - 2) * l.cluster_sectors) * SECTOR_BYTES + i * 32;
            if (disk.bytes.at(at) == 0) return 0;
            if (match(at)) return at;
        }
    }
    return 0;
}

std::string sample_text(size_t length, unsigned seed) {
    std::string s(length, ' ');
    // The multiplier is odd, so different seeds give different starting values even though the
    // product wraps at 32 bits.
    uint32_t x = seed * 2654435761u + 12345;
    for (size_t i = 0; i < length; i++) {
        x = x * 1103515245u + 12345;
        // A newline ends every 64 characters; the others run from 'A' to 'z' (65 + 57 = 122). The
        // upper bits are used because the low bits of such a generator repeat after short periods.
        s[i] = static_cast<char>(i % 64 == 63 ? '\n' : 'A' + (x >> 16) % 58);
    }
    return s;
}

}  // namespace test
