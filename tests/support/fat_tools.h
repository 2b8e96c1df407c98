// Disk images made and checked by the real FAT tools (mkfs.fat, fsck.fat, mtools) for the FAT
// module's tests, and the module's view of a volume worked out independently from its boot sector.
#ifndef FAT_TEST_TOOLS_H
#define FAT_TEST_TOOLS_H
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace test {

// A disk: the bytes from sector 0, and where the FAT volume starts (0: no partition table).
struct Disk {
    std::vector<uint8_t> bytes;
    uint32_t volume_start = 0;
    std::string label;  // what kind of volume, for messages
};

// mkfs.fat on a volume of kib KiB ("-F 16 -s 4 ..."). With volume_start > 0 the disk gets a
// partition table whose one entry holds the volume at that sector.
Disk make_disk(const std::string& mkfs_args, uint32_t kib, uint32_t volume_start = 0);

// The same as a test parameter, printed as the mkfs.fat line in test names.
struct VolumeSpec {
    const char* mkfs;
    uint32_t kib;
    uint32_t volume_start = 0;
};
inline Disk make_disk(const VolumeSpec& v) { return make_disk(v.mkfs, v.kib, v.volume_start); }
void PrintTo(const VolumeSpec& v, std::ostream* os);

struct ToolRun {
    int status;
    std::string output;
};
ToolRun shell(const std::string& command);

// A disk written to a file of its own, so the tools can read and change it.
class DiskFile {
public:
    explicit DiskFile(const Disk& disk);
    ~DiskFile();
    void write(const Disk& disk);  // replace the file's contents
    Disk read() const;             // the disk as the tools left it
    ToolRun fsck() const;          // fsck.fat -n -v on the volume alone
    ToolRun mtool(const std::string& tool, const std::string& args) const;  // "mdir", "-a ::"
    std::string mtype(const std::string& name) const;                        // file contents, byte for byte
    std::map<std::string, std::string> files() const;  // every file of the root by mcopy, by its (long) name
    void put(const std::string& name, const std::string& contents);  // mcopy a file in
    void change(const std::string& tool, const std::string& args);   // "mmd", "::DIR"
private:
    std::string dir_, path_, volume_path_;
    uint32_t volume_start_;
    std::vector<uint8_t> on_file_, volume_on_file_;  // what the files hold
};

// The lines of fsck.fat's output that name faults, leaving out those listed in allowed_faults.
std::vector<std::string> fsck_faults(const std::string& fsck_output, const std::vector<std::string>& allowed_faults = {});

// What an interrupted write may leave for fsck.fat to repair: lost clusters, a chain longer than
// its file (fsck shortens it), FAT copies that differ when the write stopped between the copies
// (fsck takes the first, which the tools read), and a FAT32 free count the lost clusters make wrong.
extern const std::vector<std::string> INTERRUPTION_LEFTOVERS;

// The geometry of the volume in a disk, read from its boot sector.
struct Layout {
    uint32_t base, total, fat_start, fat_sectors, fats, root_start, root_sectors, data_start, cluster_sectors;
    uint32_t clusters, fat_bits, root_cluster, fsinfo;
};
Layout layout_of(const Disk& disk);
uint32_t fat_entry(const Disk& disk, const Layout& l, uint32_t cluster, uint32_t copy = 0);
uint32_t count_free_clusters(const Disk& disk, const Layout& l);

void set_fat_entry(Disk& disk, const Layout& l, uint32_t cluster, uint32_t value);  // in every copy

// The 32-byte directory entry of an 8.3 name ("LOG_1   TXT") in the root, or empty; and its
// byte offset in the disk (0 when there is none).
std::vector<uint8_t> root_entry(const Disk& disk, const std::string& name11);
size_t root_entry_offset(const Disk& disk, const std::string& name11);

// Deterministic text of a given length, different for every seed.
std::string sample_text(size_t length, unsigned seed);

}  // namespace test

#endif
