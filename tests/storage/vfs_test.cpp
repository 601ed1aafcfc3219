// The file system as Python sees it, driven from C++ through the os and storage modules, the
// built-in open and the VfsFat volumes: the drive at "/", a RAM disk volume at "/sd", file
// objects, the current directory, write protection, errors, and the source-file reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "extmod/vfs.h"
#include "lib/rtos/random.h"
#include "lib/rtos/reboot.h"
#include "extmod/vfs_fat.h"
#include "py/gc.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/reader.h"
#include "py/runtime.h"
#include "py/stream_methods.h"
#include "shared-bindings/os/__init__.h"
#include "shared-bindings/storage/__init__.h"
#include "ports/zephyr/sim/flash_sim.h"
#include "supervisor/flash.h"
#include "supervisor/shared/filesystem.h"
#include "tests/storage/storage_test_util.h"
#include "tests/support/ketch_test_vm.h"

using namespace storagetest;

namespace {

// ---- Calling Python-visible things ----
// A raise jumps over C++ destructors, so nothing here that a raise can cross owns memory:
// arguments travel in initializer lists and fixed arrays, paths as C strings.

kt_obj_t s(const char *text) { return kt_obj_new_str(text, strlen(text)); }
// The length is explicit, so the data may hold zero bytes or bytes that are not UTF-8; s() stops
// at the first NUL.
kt_obj_t b(const char *data, size_t len) { return kt_obj_new_bytes((const uint8_t *)data, len); }
kt_obj_t n(kt_int_t v) { return kt_obj_new_int(v); }
kt_obj_t tuple(std::initializer_list<kt_obj_t> items) { return kt_obj_new_tuple(items.size(), items.begin()); }

kt_obj_t attr(kt_obj_t obj, const char *name) { return kt_load_attr(obj, qstr_from_str(name)); }
kt_obj_t module(const char *name) { return kt_module_get_builtin(qstr_from_str(name), false); }

struct kw_t {
    const char *name;
    kt_obj_t value;
};

// Calls f with positional arguments, then keyword arguments.
kt_obj_t call(kt_obj_t f, std::initializer_list<kt_obj_t> args, std::initializer_list<kw_t> kws = {}) {
    // Positional arguments take one slot and keywords two, a name and a value, so args plus twice
    // kws must stay within 16. The widest calls here, such as remount with two arguments and one
    // keyword, use 4.
    kt_obj_t all[16];
    size_t count = 0;
    for (kt_obj_t a : args) all[count++] = a;
    for (const kw_t &kw : kws) {
        all[count++] = kt_obj_new_qstr(qstr_from_str(kw.name));
        all[count++] = kw.value;
    }
    // The third argument counts keyword pairs, not slots: two arguments and one keyword pass 2 and
    // 1 for the four slots filled.
    return kt_call_function_n_kw(f, args.size(), kws.size(), all);
}
kt_obj_t os(const char *fn, std::initializer_list<kt_obj_t> args = {}) { return call(attr(module("os"), fn), args); }
kt_obj_t storage(const char *fn, std::initializer_list<kt_obj_t> args = {}, std::initializer_list<kw_t> kws = {}) {
    return call(attr(module("storage"), fn), args, kws);
}
kt_obj_t method(kt_obj_t obj, const char *name, std::initializer_list<kt_obj_t> args = {}) {
    return call(attr(obj, name), args);
}
kt_obj_t open_file(const char *path, const char *mode = "r") {
    return call(KT_OBJ_FROM_PTR(&kt_vfs_open_obj), {s(path), s(mode)});
}

// The bytes of a str or bytes value.
std::string text_of(kt_obj_t o) {
    size_t len;
    const char *data = kt_obj_str_get_data(o, &len);
    return std::string(data, len);
}

// Printing goes to a capture buffer, so a comparison checks the type as well as the value: a str
// reads 'x', a bytes b'x'.
std::string repr(kt_obj_t o) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, o, PRINT_REPR);
    return out.text;
}

// "ok", or the class of what was raised, with the error number of an OSError.
template <typename F> std::string outcome(F f) {
    // A null object from the catcher means that f returned normally. The subclasses of OSError
    // match the test below too, which is how "FileNotFoundError 2" gets its number while
    // "ValueError" stays bare.
    kt_obj_t exc = kt_test_catch(f);
    if (exc == KT_OBJ_NULL) return "ok";
    std::string text = qstr_str(kt_obj_get_type_qstr(exc));
    if (kt_obj_exception_match(exc, &kt_type_OSError)) {
        kt_obj_t *args;
        size_t count;
        kt_obj_get_array(KT_OBJ_FROM_PTR(kt_obj_exception_get_native(exc)->args), &count, &args);
        if (count > 0) text += " " + repr(args[0]);
    }
    return text;
}

// The std::string is built last, after the calls that can raise, so a failing open or read skips
// no destructor. The data is copied out of the Python object, which the collector may free later.
std::string read_all(const char *path) {
    kt_obj_t f = open_file(path, "rb");
    kt_obj_t data = method(f, "read");
    method(f, "close");
    size_t len;
    const char *bytes = kt_obj_str_get_data(data, &len);
    return std::string(bytes, len);
}

// The default mode truncates an existing file. Closing at the end also releases the lock an open
// file holds on its name, so a test can reopen or remove the file at once.
void write_all(const char *path, const char *data, size_t len, const char *mode = "wb") {
    kt_obj_t f = open_file(path, mode);
    method(f, "write", {b(data, len)});
    method(f, "close");
}
// The length comes from strlen, so data with zero bytes needs the overload above. A string as
// third argument selects this overload and is the mode, as in the "ab" append.
void write_all(const char *path, const char *data, const char *mode = "wb") { write_all(path, data, strlen(data), mode); }

std::vector<std::string> listdir(const char *path) {
    kt_obj_t list = os("listdir", {s(path)});
    size_t len;
    kt_obj_t *items;
    kt_obj_get_array(list, &len, &items);
    std::vector<std::string> names;
    for (size_t i = 0; i < len; i++) names.push_back(kt_obj_str_get_str(items[i]));
    // Sorting frees the expected lists from directory order. It compares bytes, so ".Trashes"
    // comes before ".fseventsd" because capitals sort first.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- A RAM disk with the readblocks/writeblocks/ioctl protocol ----

struct ram_disk_t {
    // The base has to stay the first member, because object pointers are cast to ram_disk_t and
    // back.
    kt_obj_base_t base;
    // Borrowed from the fixture's list of disks, so the contents outlive the device object and a
    // second device can show the same bytes.
    std::vector<uint8_t> *blocks;
    // Transfers and the block count keep to 512 bytes whatever this says; one test sets 4096 here
    // to see the volume refuse the device.
    kt_int_t block_size; // what ioctl reports
};

std::vector<uint8_t> *disk_of(kt_obj_t self) { return ((ram_disk_t *)KT_OBJ_TO_PTR(self))->blocks; }

// Both directions share this path. The buffer's length sets how much moves, so one call may cover
// several blocks: block 3 with a 1024-byte buffer covers bytes 1536 to 2559.
kt_obj_t disk_transfer(kt_obj_t self, kt_obj_t block, kt_obj_t buf, bool write) {
    kt_buffer_info_t info;
    // The flag describes access to the Python buffer, not to the disk: writing the disk reads the
    // buffer, and reading the disk needs a writable one.
    kt_get_buffer_raise(buf, &info, write ? KT_BUFFER_READ : KT_BUFFER_WRITE);
    size_t offset = (size_t)kt_obj_get_int(block) * 512;
    // A transfer that runs past the end copies nothing and returns -5 as an ordinary value instead
    // of raising. On a 400-block disk of 204800 bytes, block 399 with 512 bytes ends exactly at
    // the end and is accepted.
    if (offset + info.len > disk_of(self)->size()) return n(-5);
    uint8_t *at = disk_of(self)->data() + offset;
    write ? memcpy(at, info.buf, info.len) : memcpy(info.buf, at, info.len);
    return kt_const_none;
}
kt_obj_t disk_readblocks(kt_obj_t self, kt_obj_t block, kt_obj_t buf) { return disk_transfer(self, block, buf, false); }
kt_obj_t disk_writeblocks(kt_obj_t self, kt_obj_t block, kt_obj_t buf) { return disk_transfer(self, block, buf, true); }
// Only the two size questions have real answers; every other request gets 0 and has no effect,
// since the vector needs neither setting up nor flushing.
kt_obj_t disk_ioctl(kt_obj_t self, kt_obj_t op, kt_obj_t arg) {
    switch (kt_obj_get_int(op)) {
        case KT_BLOCKDEV_IOCTL_BLOCK_COUNT: return n((kt_int_t)(disk_of(self)->size() / 512));
        case KT_BLOCKDEV_IOCTL_BLOCK_SIZE: return n(((ram_disk_t *)KT_OBJ_TO_PTR(self))->block_size);
        default: return n(0);
    }
}
KT_DEFINE_CONST_FUN_OBJ_3(disk_readblocks_obj, disk_readblocks);
KT_DEFINE_CONST_FUN_OBJ_3(disk_writeblocks_obj, disk_writeblocks);
KT_DEFINE_CONST_FUN_OBJ_3(disk_ioctl_obj, disk_ioctl);
const kt_rom_map_elem_t disk_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_readblocks), KT_ROM_PTR(&disk_readblocks_obj)},
    {KT_ROM_QSTR(KT_QSTR_writeblocks), KT_ROM_PTR(&disk_writeblocks_obj)},
    {KT_ROM_QSTR(KT_QSTR_ioctl), KT_ROM_PTR(&disk_ioctl_obj)},
};
KT_DEFINE_CONST_DICT(disk_locals, disk_locals_table);
}  // namespace
KT_DEFINE_CONST_OBJ_TYPE(ram_disk_type, KT_QSTR_object, KT_TYPE_FLAG_NONE, locals_dict, &disk_locals);
namespace {

// The same disk through the older protocol, read only: readblocks and count, nothing else.
kt_obj_t disk_count(kt_obj_t self) { return n((kt_int_t)(disk_of(self)->size() / 512)); }
KT_DEFINE_CONST_FUN_OBJ_1(disk_count_obj, disk_count);
const kt_rom_map_elem_t old_disk_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_readblocks), KT_ROM_PTR(&disk_readblocks_obj)},
    {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&disk_count_obj)},
};
KT_DEFINE_CONST_DICT(old_disk_locals, old_disk_locals_table);
}  // namespace
// Devices of this type are ram_disk_t objects as well, so disk_of() works on them and a disk
// filled through the newer protocol can be shown again through this one.
KT_DEFINE_CONST_OBJ_TYPE(old_disk_type, KT_QSTR_object, KT_TYPE_FLAG_NONE, locals_dict, &old_disk_locals);
namespace {

// Atomic because the handler counts on the thread that reboots while the test reads the value from
// its own.
std::atomic<int> reboots{0};
// The caller must not carry on after a reboot, so its thread ends here. The count goes up first,
// since nothing after the abort runs.
void end_thread_on_reboot(int) {
    reboots++;
    k_thread_abort(k_current_get());
}

// ---- The fixture: a new drive and an interpreter instance, as at the start of a run ----

class Vfs : public DriveTest {
protected:
    // The order matters: the base class supplies the flash image and the port, the interpreter
    // needs that port, and start_run() needs a mounted drive. The image is blank at this point, so
    // filesystem_init() is asked for a new drive.
    void SetUp() override {
        DriveTest::SetUp();
        start_vm();
        ASSERT_TRUE(filesystem_init(true, false));
        start_run();
    }
    // A reboot rebuilds the port heap, which held the interpreter's blocks: a new instance.
    void start_vm() {
        kt_test_vm_config_t config;
        config.heap_bytes = 192 * 1024;
        kt_test_vm_init(config);
        kt_init(); // a program's globals, where a test keeps what a program would hold
    }
    // Takes things down in the reverse order of SetUp: mounts go while the interpreter that holds
    // their objects still exists, then the interpreter, then the drive beneath it.
    void TearDown() override {
        kt_vfs_umount_heap_mounts();
        kt_test_vm_deinit();
        DriveTest::TearDown();
    }
    // Stands for the start of a program's run. The root is linked again first, because a previous
    // run may have unmounted it and the chdir needs a volume at "/".
    void start_run() {
        filesystem_relink_root();
        common_hal_os_chdir("/");
    }
    // Takes no ownership: the vector must live as long as the device is in use.
    kt_obj_t ram_device(const kt_obj_type_t *type, std::vector<uint8_t> *blocks) {
        ram_disk_t *dev = kt_obj_malloc(ram_disk_t, type);
        dev->blocks = blocks;
        dev->block_size = 512;
        return KT_OBJ_FROM_PTR(dev);
    }
    // Formats a zeroed disk of 512-byte blocks and returns a volume on it that is not mounted yet.
    // mkfs has to come first, as the constructor needs a file system to find. The new disk stays
    // at the back of the list, where a test can reach it for a second device.
    kt_obj_t ram_volume(size_t blocks) {
        disks.emplace_back(blocks * 512, 0);
        kt_obj_t device = ram_device(&ram_disk_type, &disks.back());
        call(attr(KT_OBJ_FROM_PTR(&kt_fat_vfs_type), "mkfs"), {device});
        return call(KT_OBJ_FROM_PTR(&kt_fat_vfs_type), {device});
    }
    // A list rather than a vector of vectors: adding a disk leaves the others where they are, so
    // the pointers inside earlier devices stay valid. The disks go with the fixture object, after
    // TearDown has ended the interpreter.
    std::list<std::vector<uint8_t>> disks;
};

TEST_F(Vfs, TheNewDriveThroughOs) {
    EXPECT_EQ(listdir("/"), (std::vector<std::string>{".Trash-1000", ".Trashes", ".fseventsd", ".metadata_never_index",
                                                      "code.py", "lib", "sd", "settings.toml"}));
    EXPECT_EQ(read_all("/code.py"), "print(\"Hello World!\")\n");
    // Item 0 is the mode, 32768 (0x8000) for a regular file and 16384 (0x4000) for a directory.
    // Item 6 is the size, and the one-line program is 22 bytes with its newline.
    EXPECT_EQ(repr(os("stat", {s("/code.py")})), "(32768, 0, 0, 0, 0, 0, 22, 1472748214, 1472748214, 1472748214)");
    EXPECT_EQ(repr(os("stat", {s("/lib")})), "(16384, 0, 0, 0, 0, 0, 0, 1472748214, 1472748214, 1472748214)");
    // The root has no directory entry of its own in a FAT volume, so there is no time to report
    // and zeros stand in.
    EXPECT_EQ(repr(os("stat", {s("/")})), "(16384, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    kt_obj_t drive = storage("getmount", {s("/")});
    EXPECT_EQ(repr(attr(drive, "label")), "'LODESTONE'");
    EXPECT_EQ(repr(attr(drive, "readonly")), "False");
    kt_obj_t *v;
    // Item 0 times item 2 is the block size times the number of blocks, the volume's whole size,
    // which has to exceed 7680000 bytes. Item 9 is the longest file name.
    kt_obj_get_array_fixed_n(os("statvfs", {s("/")}), 10, &v);
    EXPECT_EQ(repr(v[9]), "255");
    EXPECT_GT(kt_obj_get_int(v[0]) * kt_obj_get_int(v[2]), 7500 * 1024) << "the volume spans the drive";
    EXPECT_EQ(repr(os("getcwd")), "'/'");
    EXPECT_EQ(repr(attr(module("os"), "sep")), "'/'");
}

TEST_F(Vfs, PythonWritesOnlyWhenTheUsbHostDoesNot) {
    kt_obj_t drive = storage("getmount", {s("/")});
    fs_user_mount_t *vfs = (fs_user_mount_t *)KT_OBJ_TO_PTR(drive);
    // As at boot: the drive is the USB host's, protected from concurrent writes.
    filesystem_set_internal_writable_by_usb(true);
    filesystem_set_internal_concurrent_write_protection(true);
    // Error 30 is a read-only file system. Opening for reading further down still succeeds, so the
    // protection covers changes only.
    EXPECT_EQ(outcome([] { open_file("/x.txt", "w"); }), "OSError 30");
    EXPECT_EQ(outcome([] { os("mkdir", {s("/new")}); }), "OSError 30");
    EXPECT_EQ(outcome([] { os("remove", {s("/code.py")}); }), "OSError 30");
    EXPECT_EQ(outcome([] { open_file("/code.py", "r"); }), "ok");
    EXPECT_EQ(repr(attr(drive, "readonly")), "True");
    EXPECT_FALSE(filesystem_is_writable_by_python(vfs));
    EXPECT_TRUE(filesystem_is_writable_by_usb(vfs));

    filesystem_set_ignore_write_protection(vfs, true); // the supervisor writing boot_out.txt
    EXPECT_EQ(outcome([] { write_all("/boot_out.txt", "x"); }), "ok");
    filesystem_set_ignore_write_protection(vfs, false);

    // With the protection on, just one side may write: making the drive writable for Python takes
    // it from the host. Turning the protection off in the next remount lets both write.
    storage("remount", {s("/")}, {{"readonly", kt_const_false}});
    EXPECT_EQ(outcome([] { write_all("/x.txt", "hello"); }), "ok");
    EXPECT_FALSE(filesystem_is_writable_by_usb(vfs)) << "the host now sees a protected drive";
    storage("remount", {s("/"), kt_const_false}, {{"disable_concurrent_write_protection", kt_const_true}});
    EXPECT_TRUE(filesystem_is_writable_by_python(vfs));
    EXPECT_TRUE(filesystem_is_writable_by_usb(vfs));
    // A remount needs the mount point itself; a directory inside the volume gives error 22.
    EXPECT_EQ(outcome([] { storage("remount", {s("/lib")}); }), "OSError 22");
    EXPECT_EQ(outcome([] { storage("erase_filesystem", {}, {{"extended", kt_const_true}}); }), "NotImplementedError");
    EXPECT_EQ(outcome([] { storage("disable_usb_drive"); }), "RuntimeError");
    EXPECT_EQ(outcome([] { storage("enable_usb_drive"); }), "RuntimeError");
}

// Every mode of up to three letters from "rwxab+tU": valid exactly when CPython finds it valid.
TEST_F(Vfs, OpenModesAreCheckedAsCPythonChecksThem) {
    // The script prepares the file for each mode, absent for "x" and present otherwise, so
    // ValueError is the only exception a mode should cause. Anything else ends the script with a
    // non-zero code and fails the check on rc.
    CommandResult oracle = run("python3 -c " + quote(R"(
import itertools, os, tempfile
path = os.path.join(tempfile.mkdtemp(), 'm.txt')
for n in range(4):
    for m in itertools.product('rwxab+tU', repeat=n):
        m = ''.join(m)
        if 'x' in m and os.path.exists(path):
            os.remove(path)
        elif 'x' not in m:
            open(path, 'w').close()
        try:
            open(path, m).close()
            print(m)
        except ValueError:
            pass
)"));
    ASSERT_EQ(oracle.rc, 0) << oracle.out;
    std::vector<std::string> modes = {""};
    // The list grows while it is walked, so it is indexed, as push_back can move the elements.
    // Each mode shorter than three letters adds its eight extensions, giving 1 + 8 + 64 + 512 =
    // 585 modes in the order itertools.product yields them.
    for (size_t i = 0; i < modes.size(); i++) {
        if (modes[i].size() < 3) {
            for (char c : std::string("rwxab+tU")) modes.push_back(modes[i] + c);
        }
    }
    std::string valid;
    for (const std::string &m : modes) {
        if (m.find('x') != std::string::npos) {
            // The result is ignored on purpose: the file may be missing already, when the previous
            // "x" mode was refused.
            outcome([] { os("remove", {s("/m.txt")}); });
        } else {
            write_all("/m.txt", "");
        }
        // The lambda captures a plain pointer, because a raise jumps out of it without running
        // destructors.
        const char *mode = m.c_str();
        // Only ValueError marks a bad mode; any other result counts as valid, so a wrong error
        // from a valid mode does not hide here as a refusal.
        if (outcome([&] { method(open_file("/m.txt", mode), "close"); }) != "ValueError") valid += m + "\n";
    }
    // Both list the modes by length, then in the order of the letters.
    EXPECT_EQ(valid, oracle.out);
}

TEST_F(Vfs, FileObjectsReadWriteAndSeek) {
    write_all("/t.txt", "line one\nline two\nünïcode\n");
    kt_obj_t text = open_file("/t.txt");
    EXPECT_EQ(repr(method(text, "readline")), "'line one\\n'");
    EXPECT_EQ(repr(method(text, "read", {n(8)})), "'line two'");
    // "line one" and its newline take bytes 0 to 8 and "line two" takes 9 to 16, so the position
    // is 17, at the second newline. That is why readlines() below starts with a bare newline.
    EXPECT_EQ(repr(method(text, "tell")), "17");
    kt_obj_t lines_read = method(text, "readlines");
    kt_obj_t *items;
    size_t count;
    kt_obj_get_array(lines_read, &count, &items);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(text_of(items[0]), "\n");
    EXPECT_EQ(text_of(items[1]), "ünïcode\n");
    EXPECT_EQ(repr(method(text, "read")), "''");
    // Seek and tell count bytes while text reads count characters: from byte 18 the three
    // characters "ünï" take five bytes.
    EXPECT_EQ(repr(method(text, "seek", {n(18)})), "18");
    EXPECT_EQ(text_of(method(text, "read", {n(3)})), "ünï") << "text reads count characters";
    EXPECT_EQ(qstr_str(kt_obj_get_type_qstr(text)), std::string("TextIOWrapper"));
    method(text, "close");
    method(text, "close"); // closing twice is harmless
    EXPECT_EQ(outcome([&] { method(text, "read"); }), "OSError 22");

    kt_obj_t bin = open_file("/t.txt", "rb");
    EXPECT_EQ(qstr_str(kt_obj_get_type_qstr(bin)), std::string("FileIO"));
    EXPECT_EQ(repr(method(bin, "read", {n(4)})), "b'line'");
    // The file is 28 bytes long, since two letters of the last line take two bytes each; three
    // back from the end is 25.
    EXPECT_EQ(repr(method(bin, "seek", {n(-3), n(2)})), "25");
    EXPECT_EQ(outcome([&] { method(bin, "seek", {n(-1)}); }), "OSError 22");
    EXPECT_EQ(outcome([&] { method(bin, "write", {b("x", 1)}); }), "PermissionError 13");
    EXPECT_TRUE(repr(bin).rfind("<io.FileIO ", 0) == 0) << repr(bin);
    // Three None values are what a with block passes when it ends without an exception; this
    // closes the file.
    method(bin, "__exit__", {kt_const_none, kt_const_none, kt_const_none});

    // Space exposed by seeking past the end reads as zeros; "a" appends, "r+" overwrites in place.
    kt_obj_t w = open_file("/gap.bin", "wb");
    method(w, "write", {b("ab", 2)});
    method(w, "seek", {n(6000)});
    method(w, "write", {b("z", 1)});
    method(w, "close");
    write_all("/gap.bin", "END", "ab");
    kt_obj_t rw = open_file("/gap.bin", "r+b");
    method(rw, "write", {b("A", 1)});
    method(rw, "close");
    // "ab" fills bytes 0 and 1 and "z" lands at 6000, leaving 5998 zeros between them. The append
    // adds three bytes after it and "A" replaces only byte 0, for 6004 bytes in all.
    EXPECT_EQ(read_all("/gap.bin"), "Ab" + std::string(5998, '\0') + "zEND");

    // Iteration yields lines.
    kt_obj_t lines = open_file("/t.txt");
    kt_obj_t iter = kt_getiter(lines, nullptr);
    EXPECT_EQ(repr(kt_iternext(iter)), "'line one\\n'");
    method(lines, "close");

    // Written in binary, so the bytes go in unchecked. 0xff can never start a UTF-8 character, so
    // decoding fails when the text is read, not when the file is opened.
    write_all("/bad.txt", "\xff\xfe");
    EXPECT_EQ(outcome([] { method(open_file("/bad.txt"), "read"); }), "UnicodeDecodeError");
}

TEST_F(Vfs, CurrentDirectoryAndPaths) {
    write_all("/lib/mod.py", "pass\n");
    os("chdir", {s("lib")});
    EXPECT_EQ(repr(os("getcwd")), "'/lib'");
    EXPECT_EQ(read_all("mod.py"), "pass\n") << "a relative open goes to the volume's current directory";
    EXPECT_EQ(outcome([] { os("chdir", {s("/missing")}); }), "FileNotFoundError 2");
    EXPECT_EQ(repr(os("getcwd")), "'/lib'") << "a failed chdir changes nothing";
    // The working directory shows both in what getcwd() returns and in where the volume resolves
    // relative names. Reading the file again checks that the failed chdir left the second alone
    // too.
    EXPECT_EQ(read_all("mod.py"), "pass\n");
    EXPECT_EQ(outcome([] { os("chdir", {s("/code.py")}); }), "FileNotFoundError 2");
    EXPECT_EQ(repr(os("getcwd")), "'/lib'");
    os("chdir", {s("..")});
    EXPECT_EQ(repr(os("getcwd")), "'/'");
    os("chdir", {s("/..")});
    EXPECT_EQ(repr(os("getcwd")), "'/'");

    // The absolute path is worked out on the text alone, so the directories need not exist. ".."
    // removes the name before it and stops at the root, and a trailing slash survives. A "." is
    // kept in "/lib/./x", yet "/a/./b/.." comes out as "/a". "..b" is an ordinary name.
    struct Case {
        const char *cwd, *path, *absolute;
    } cases[] = {
        {"/", "/a/b/../c", "/a/c"}, {"/", "/..", "/"},          {"/lib", "x", "/lib/x"},
        {"/lib", "../x", "/x"},     {"/lib", "./x", "/lib/./x"}, {"/", "/a/b/../", "/a/"},
        {"/", "/a/./b/..", "/a"},   {"/", "/a/..b", "/a/..b"},
    };
    for (const Case &c : cases) {
        common_hal_os_chdir(c.cwd);
        EXPECT_STREQ(common_hal_os_path_abspath(c.path), c.absolute) << c.cwd << " " << c.path;
    }
}

TEST_F(Vfs, VolumeErrorsHaveTheBoardsNumbers) {
    // Each case runs on the same drive, so every one must fail without changing what the later
    // ones rely on. "/sd" is not empty because a new drive puts placeholder.txt there. The NUL
    // path is built with its length, since s() would cut it to "/a".
    struct Case {
        const char *what;
        std::function<void()> f;
        const char *expected;
    } cases[] = {
        {"remove a directory", [] { os("remove", {s("/lib")}); }, "IsADirectoryError 21"},
        {"rmdir a file", [] { os("rmdir", {s("/code.py")}); }, "NotADirectoryError 20"},
        {"rmdir a non-empty directory", [] { os("rmdir", {s("/sd")}); }, "PermissionError 13"},
        {"mkdir the root", [] { os("mkdir", {s("/")}); }, "FileExistsError 17"},
        {"mkdir an existing directory", [] { os("mkdir", {s("/lib")}); }, "FileExistsError 17"},
        {"open a missing file", [] { open_file("/nope.txt"); }, "FileNotFoundError 2"},
        {"open in a missing directory", [] { open_file("/no/pe.txt"); }, "FileNotFoundError 2"},
        {"x on an existing file", [] { open_file("/code.py", "x"); }, "FileExistsError 17"},
        {"an invalid name", [] { open_file("/a?b", "w"); }, "OSError 22"},
        {"rename onto a directory", [] { os("rename", {s("/code.py"), s("/lib")}); }, "IsADirectoryError 21"},
        {"move a directory into itself", [] { os("rename", {s("/lib"), s("/lib/inner")}); }, "OSError 22"},
        {"rename a missing file", [] { os("rename", {s("/nope"), s("/other")}); }, "FileNotFoundError 2"},
        {"a path that is not text", [] { os("stat", {n(3)}); }, "TypeError"},
        {"a path with a NUL", [] { os("stat", {kt_obj_new_str("/a\0b", 4)}); }, "ValueError"},
        {"utime without a tuple", [] { os("utime", {s("/code.py"), n(0)}); }, "TypeError"},
    };
    for (const Case &c : cases) EXPECT_EQ(outcome(c.f), c.expected) << c.what;

    // outcome() shows only the first argument, so the whole tuple is checked here: number, message
    // and the path that failed.
    kt_obj_t exc = kt_test_catch([] { open_file("/nope.txt"); });
    EXPECT_EQ(repr(KT_OBJ_FROM_PTR(kt_obj_exception_get_native(exc)->args)), "(2, 'No such file or directory', '/nope.txt')");

    write_all("/new.py", "new");
    os("rename", {s("/new.py"), s("/code.py")}); // replaces the file
    EXPECT_EQ(read_all("/code.py"), "new");
    // FAT names ignore case, so the target name already finds the source file itself. It must not
    // be taken for another file that is in the way and replaced.
    os("rename", {s("/code.py"), s("/CODE.PY")}); // a change of case is a rename
    std::vector<std::string> names = listdir("/");
    EXPECT_NE(std::find(names.begin(), names.end(), "CODE.PY"), names.end());
}

TEST_F(Vfs, UtimeSetsTheModificationTimeWithinTheFatRange) {
    // Expected seconds from CPython's calendar.timegm, FAT keeping even seconds only.
    CommandResult oracle = run("python3 -c " + quote(
        "import calendar; print(calendar.timegm((1980,1,1,0,0,0)), calendar.timegm((2107,12,31,23,59,58)),"
        " calendar.timegm((2024,2,29,13,37,42)))"));
    ASSERT_EQ(oracle.rc, 0);
    long long first, last, leap;
    ASSERT_EQ(sscanf(oracle.out.c_str(), "%lld %lld %lld", &first, &last, &leap), 3);
    // The range is checked before rounding to even seconds: last + 1 is still 2107 and is stored
    // as last, while last + 2 is the first second of 2108 and is refused.
    struct Case {
        long long mtime;
        const char *expected;
    } cases[] = {{first, "ok"}, {last, "ok"}, {last + 1, "ok"}, {leap + 1, "ok"}, {first - 1, "ValueError"},
                 {last + 2, "ValueError"}, {0, "ValueError"}, {-1, "ValueError"}};
    for (const Case &c : cases) {
        // The upper end of the range does not fit in 32 bits, so the value travels as a long long.
        kt_obj_t mtime = kt_obj_new_int_from_ll(c.mtime);
        // Item 0, the access time, is 12345, far below 1980, and is accepted even so: only item 1
        // is held to the range.
        EXPECT_EQ(outcome([&] { os("utime", {s("/code.py"), tuple({n(12345), mtime})}); }), c.expected) << c.mtime;
        if (std::string(c.expected) == "ok") {
            kt_obj_t *st;
            kt_obj_get_array_fixed_n(os("stat", {s("/code.py")}), 10, &st);
            EXPECT_EQ(repr(st[8]), std::to_string(c.mtime & ~1LL)) << "item 1 of the tuple, halved seconds";
        }
    }
}

TEST_F(Vfs, MountedVolumesTakeTheirPaths) {
    kt_obj_t card = ram_volume(400);
    // A mount needs a volume object and an existing directory; a missing path and a plain file are
    // both refused, and the root is already taken.
    EXPECT_EQ(outcome([&] { storage("mount", {n(1), s("/sd")}); }), "TypeError");
    EXPECT_EQ(outcome([&] { storage("mount", {card, s("/missing")}); }), "RuntimeError");
    EXPECT_EQ(outcome([&] { storage("mount", {card, s("/code.py")}); }), "RuntimeError");
    EXPECT_EQ(outcome([&] { storage("mount", {card, s("/")}); }), "PermissionError 1");
    storage("mount", {card, s("/sd")});
    EXPECT_EQ(storage("getmount", {s("/sd")}), card);
    EXPECT_EQ(outcome([&] { storage("getmount", {s("/lib")}); }), "OSError 22");
    EXPECT_EQ(listdir("/sd"), std::vector<std::string>{}) << "the card hides the drive's /sd";
    write_all("/sd/a.txt", "on the card");
    // "/sdx" begins with the same letters as "/sd" but must stay on the drive: a mount point
    // matches whole path components only.
    write_all("/sdx", "on the drive");
    EXPECT_EQ(listdir("/sd"), std::vector<std::string>{"a.txt"});
    os("mkdir", {s("/sd/sub")});
    // A volume cannot be mounted inside another mounted one. The next two checks cover the mount
    // point, which counts as an existing directory, and a rename, which cannot cross from one
    // volume to another.
    EXPECT_EQ(outcome([&] { storage("mount", {ram_volume(400), s("/sd/sub")}); }), "PermissionError 1");
    EXPECT_EQ(outcome([] { os("mkdir", {s("/sd")}); }), "FileExistsError 17");
    EXPECT_EQ(outcome([] { os("rename", {s("/sdx"), s("/sd/x")}); }), "PermissionError 1");
    kt_import_stat_t st = kt_vfs_import_stat("/sd/a.txt");
    EXPECT_EQ(st, KT_IMPORT_STAT_FILE);
    os("chdir", {s("/sd/sub")});
    write_all("rel.txt", "relative");
    EXPECT_EQ(read_all("/sd/sub/rel.txt"), "relative");
    // Back to the root before the unmount, so that the current directory is not on the volume that
    // is about to go.
    os("chdir", {s("/")});

    storage("umount", {s("/sd")});
    EXPECT_EQ(listdir("/sd"), std::vector<std::string>{"placeholder.txt"});
    // A volume already gone gives error 22, whether it is named by its path or by its object.
    EXPECT_EQ(outcome([] { storage("umount", {s("/sd")}); }), "OSError 22");
    EXPECT_EQ(outcome([&] { storage("umount", {card}); }), "OSError 22");
    EXPECT_EQ(read_all("/sdx"), "on the drive");

    // The card again, read-only to Python: its data is still there.
    storage("mount", {card, s("/sd")}, {{"readonly", kt_const_true}});
    EXPECT_EQ(read_all("/sd/a.txt"), "on the card");
    EXPECT_EQ(outcome([] { write_all("/sd/b.txt", "no"); }), "OSError 30");
    storage("umount", {card});

    // Unmounting the drive lasts for this run only; the next run finds it again.
    storage("umount", {s("/")});
    // With nothing mounted at the root the operations answer differently: listing gives error 1,
    // opening gives 19 (no such device), and the import lookup just reports that nothing exists.
    EXPECT_EQ(outcome([] { os("listdir", {s("/")}); }), "PermissionError 1");
    EXPECT_EQ(outcome([] { open_file("/code.py"); }), "OSError 19");
    EXPECT_EQ(kt_vfs_import_stat("/code.py"), KT_IMPORT_STAT_NO_EXIST);
    start_run();
    EXPECT_EQ(read_all("/code.py"), "print(\"Hello World!\")\n");
}

TEST_F(Vfs, AFullDriveGivesAShortWriteAndENOSPC) {
    kt_obj_t *v;
    kt_obj_get_array_fixed_n(os("statvfs", {s("/")}), 10, &v);
    // Block size times free blocks, taken before the file exists. The size check below expects all
    // of it to become file data, so creating the entry must not use up a cluster.
    size_t free_bytes = (size_t)kt_obj_get_int(v[0]) * (size_t)kt_obj_get_int(v[3]);
    std::string chunk = pattern_bytes(64 * 1024, 9);
    kt_obj_t f = open_file("/fill.bin", "wb");
    kt_obj_t data = b(chunk.data(), chunk.size());
    size_t written = 0;
    std::string result;
    // The write that meets the end of the space returns a smaller count and still reads "ok"; the
    // one after it raises error 28. The 16 MiB limit stops the loop if that error never comes.
    while ((result = outcome([&] { written += (size_t)kt_obj_get_int(method(f, "write", {data})); })) == "ok") {
        ASSERT_LT(written, 16u << 20);
    }
    EXPECT_EQ(result, "OSError 28");
    // Closing after the failed write puts the final size in the directory entry, which stat then
    // reads.
    method(f, "close");
    kt_obj_t *st;
    kt_obj_get_array_fixed_n(os("stat", {s("/fill.bin")}), 10, &st);
    EXPECT_EQ((size_t)kt_obj_get_int(st[6]), free_bytes) << "what fitted is in the file";
    kt_obj_t back = open_file("/fill.bin", "rb");
    EXPECT_TRUE(text_of(method(back, "read", {n((kt_int_t)chunk.size())})) == chunk);
    method(back, "close");

    os("remove", {s("/fill.bin")});
    write_all("/after.txt", "room again");
    EXPECT_EQ(read_all("/after.txt"), "room again");
    // fsck reads the image, so what is still held in RAM has to reach the flash first.
    filesystem_flush();
    std::string report;
    EXPECT_TRUE(fsck_clean(image(), &report)) << report;
}

// The lexer's reader: every byte of files around its chunk size, then the end.
TEST_F(Vfs, TheSourceReaderDeliversWholeFiles) {
    // Size 0 has to give the end at the first call; the others sit on and either side of 25 and 50
    // bytes, with one long file besides.
    for (size_t size : {0, 1, 24, 25, 26, 50, 51, 1000}) {
        std::string text = pattern_bytes(size, (unsigned)size);
        write_all("/src.py", text.data(), text.size());
        kt_reader_t reader;
        kt_reader_new_file(&reader, qstr_from_str("/src.py"));
        std::string got;
        // The result is kept in an int so that the end marker stays distinct from every byte
        // value; it becomes a char only after the test.
        for (int c; (c = reader.readbyte(reader.data)) != KT_READER_EOF;) got += (char)c;
        reader.close(reader.data);
        EXPECT_TRUE(got == text) << size << " bytes, got " << got.size();
    }
    EXPECT_EQ(outcome([] {
                  kt_reader_t reader;
                  kt_reader_new_file(&reader, qstr_from_str("/missing.py"));
              }),
              "FileNotFoundError 2");
}

// A read that fails part-way through a source raises instead of ending the input early.
TEST_F(Vfs, TheSourceReaderReportsAFailedRead) {
    std::string text = pattern_bytes(3000, 7);
    write_all("/long.py", text.data(), text.size());
    // The flush has to come first, so that the file is on the flash before the layer forgets what
    // it holds in RAM.
    filesystem_flush();
    supervisor_flash_forget(); // what follows is read from the flash itself
    // Declared outside the lambda: the raise would skip its destructor there, and the test needs
    // to see how much arrived.
    std::string got;
    std::string result = outcome([&] {
        kt_reader_t reader;
        kt_reader_new_file(&reader, qstr_from_str("/long.py"));
        // Set after the reader has opened the file, so the failure meets the reading of the data
        // and not the lookup of the name. The call with 0 below switches it off again before
        // anything else reads the drive.
        flash_sim_fail_next(FLASH_SIM_READ, 1000);
        for (int c; (c = reader.readbyte(reader.data)) != KT_READER_EOF;) got += (char)c;
    });
    flash_sim_fail_next(FLASH_SIM_READ, 0);
    EXPECT_EQ(result, "OSError 5");
    EXPECT_LT(got.size(), text.size());
}

TEST_F(Vfs, ImportFindsFilesAndDirectories) {
    write_all("/lib/pkg.py", "");
    EXPECT_EQ(kt_vfs_import_stat("/lib/pkg.py"), KT_IMPORT_STAT_FILE);
    EXPECT_EQ(kt_vfs_import_stat("/lib"), KT_IMPORT_STAT_DIR);
    EXPECT_EQ(kt_vfs_import_stat("/lib/none.py"), KT_IMPORT_STAT_NO_EXIST);
    // The root itself is reported as missing here, although os.stat("/") describes it as a
    // directory.
    EXPECT_EQ(kt_vfs_import_stat("/"), KT_IMPORT_STAT_NO_EXIST);
    os("chdir", {s("/lib")});
    EXPECT_EQ(kt_vfs_import_stat("pkg.py"), KT_IMPORT_STAT_FILE);
}

TEST_F(Vfs, ListingsOfBytesPathsGiveBytesNames) {
    kt_obj_t drive = storage("getmount", {s("/")});
    kt_obj_t iter = kt_getiter(method(drive, "ilistdir", {b("/lib", 4)}), nullptr);
    // The end of a listing is a null object, not an exception; "/lib" starts out empty. After the
    // file is written a new iterator is needed.
    EXPECT_EQ(kt_iternext(iter), KT_OBJ_NULL);
    write_all("/lib/x.py", "12345");
    iter = kt_getiter(method(drive, "ilistdir", {b("/lib", 4)}), nullptr);
    // The fields are the name, the type (32768, a regular file), a zero and the size, 5 bytes.
    EXPECT_EQ(repr(kt_iternext(iter)), "(b'x.py', 32768, 0, 5)");
}

TEST_F(Vfs, AReadOnlyDeviceOfTheOlderProtocol) {
    // The disk is formatted and filled through the newer protocol, because the older device cannot
    // write. disks.back() is then that same disk, as only one was made.
    kt_obj_t card = ram_volume(400);
    storage("mount", {card, s("/sd")});
    write_all("/sd/kept.txt", "kept");
    storage("umount", {card});
    kt_obj_t old = call(KT_OBJ_FROM_PTR(&kt_fat_vfs_type), {ram_device(&old_disk_type, &disks.back())});
    storage("mount", {old, s("/sd")});
    EXPECT_EQ(read_all("/sd/kept.txt"), "kept");
    EXPECT_EQ(outcome([] { write_all("/sd/new.txt", "no"); }), "OSError 30") << "no writeblocks: write protected";
    EXPECT_EQ(read_all("/sd/kept.txt"), "kept") << "and still readable after the refusal";
    kt_obj_t *v;
    kt_obj_get_array_fixed_n(os("statvfs", {s("/sd")}), 10, &v);
    EXPECT_GT(kt_obj_get_int(v[2]), 0);

    // The FAT layer works in 512-byte blocks: a device of other blocks is refused.
    kt_obj_t big = ram_device(&ram_disk_type, &disks.back());
    ((ram_disk_t *)KT_OBJ_TO_PTR(big))->block_size = 4096;
    EXPECT_EQ(outcome([&] { call(KT_OBJ_FROM_PTR(&kt_fat_vfs_type), {big}); }), "OSError 22");
}

TEST_F(Vfs, RandomBytesAndTheBoardsName) {
    sim_random_seed(5);
    kt_obj_t a = os("urandom", {n(16)});
    // The same seed must give the same bytes, which shows that urandom takes them from the
    // simulated source.
    sim_random_seed(5);
    EXPECT_EQ(text_of(os("urandom", {n(16)})), text_of(a));
    EXPECT_EQ(text_of(a).size(), 16u);
    EXPECT_EQ(repr(os("urandom", {n(0)})), "b''");
    EXPECT_EQ(outcome([] { os("urandom", {n(-1)}); }), "ValueError");
    // A failing source turns into NotImplementedError. The setting lives outside the fixture, so
    // it is cleared below and cannot reach later tests.
    sim_random_set_error(-5);
    EXPECT_EQ(outcome([] { os("urandom", {n(4)}); }), "NotImplementedError");
    sim_random_set_error(0);
    kt_obj_t name = os("uname");
    const char *expected[] = {"mcxn947", "mcxn947", "10.4.0", "10.4.0-alpha.2 on 2026-09-16", "FRDM-MCXN947 with mcxn947"};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(text_of(kt_obj_subscr(name, n(i), KT_OBJ_SENTINEL)), expected[i]);
    }
}

// Erasing makes a new drive, writes it back and resets the board.
TEST_F(Vfs, EraseFilesystemGivesANewDriveAndResets) {
    write_all("/mine.txt", "x");
    reboots = 0;
    sim_set_reboot_handler(end_thread_on_reboot);
    {
        // Erasing runs on a thread of its own because it waits on the manual clock and the reboot
        // handler ends whichever thread calls it. settle() lets it get as far as the wait; only
        // advance() takes it past.
        BoardThread eraser([] { common_hal_storage_erase_filesystem(false); });
        settle();
        EXPECT_EQ(reboots, 0) << "it waits a second first";
        advance(10010);
        eraser.join();
    }
    sim_set_reboot_handler(nullptr);
    EXPECT_EQ(reboots, 1);
    reboot();
    start_vm();
    // This time no new drive is asked for: what mounts has to be what the erase left on the flash.
    ASSERT_TRUE(filesystem_init(false, false));
    start_run();
    EXPECT_EQ(outcome([] { open_file("/mine.txt"); }), "FileNotFoundError 2");
    EXPECT_EQ(read_all("/code.py"), "print(\"Hello World!\")\n");
}

} // namespace

// An open file cannot be removed or renamed under its file object, and files dropped without
// close() do not use up the volume's places for open files: the collector closes them.
TEST_F(Vfs, OpenFilesAreLockedAndDroppedOnesAreCollected) {
    kt_obj_t f = open_file("/open.txt", "w");
    kt_store_global(qstr_from_str("f"), f); // held as a program holds it
    method(f, "write", {s("kept")});
    // While a file is open for writing, error 5 meets the removal, the rename and even a second
    // open for reading. Other files are not affected, as the write to "/other.txt" shows.
    EXPECT_EQ(outcome([] { os("remove", {s("/open.txt")}); }), "OSError 5");
    EXPECT_EQ(outcome([] { os("rename", {s("/open.txt"), s("/moved.txt")}); }), "OSError 5");
    EXPECT_EQ(outcome([] { open_file("/open.txt", "r"); }), "OSError 5");
    write_all("/other.txt", "other");
    method(f, "close");
    EXPECT_EQ(read_all("/open.txt"), "kept");
    EXPECT_EQ(read_all("/other.txt"), "other");
    // Three times as many files as the volume can hold open at once, each dropped without a close.
    // All can succeed only if a collection frees places along the way.
    for (int i = 0; i < 3 * FF_FS_LOCK; i++) {
        // A fixed array, as a std::string would not be cleaned up if a raise passed it. The fixed
        // part takes nine characters and the end one, which leaves six for the number.
        char name[16];
        snprintf(name, sizeof name, "/drop%d.txt", i);
        EXPECT_EQ(outcome([&] { method(open_file(name, "w"), "write", {s("x")}); }), "ok") << name;
    }
    // The removal refused earlier now goes through, since closing the file released its lock.
    os("remove", {s("/open.txt")});
    gc_collect(); // the dropped files still open are written back as they are collected
    filesystem_flush();
    std::string report;
    EXPECT_TRUE(fsck_clean(image(), &report)) << report;
}
