#include "gx/files/file_utils.h"

#include "gx/files/repository_file.h"
#include "gx/base/memory_pool.h"
#include "tests/files/bare_file_utils.h"
#include "tests/files/file_test_support.h"
#include "tests/files/resource_packer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gx {
namespace {

namespace packer = test::packer;
using packer::noise;
using packer::prose;
using packer::section;
using packer::TagKind;
using test::TempDir;

const std::string kKeyHex = "8899AABBCCDDEEFF0011223344556677";
const std::string kKey = std::string("\x88\x99\xaa\xbb\xcc\xdd\xee\xff\x00\x11\x22\x33\x44\x55\x66\x77", 16);

std::string text(const Data& data)
{
    return data.isNull() ? std::string()
                         : std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()));
}

std::string text(const allocator::PooledBuffer& buffer)
{
    return buffer.empty() ? std::string() : std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

void clearSlots()
{
    for (int slot = 0; slot < FileUtils::kResourceKeySlots; ++slot)
        FileUtils::setResourceKey(nullptr, 0, slot);
}

// Temporary files a write left behind.
std::vector<std::string> leftovers(const TempDir& dir, const std::string& relative)
{
    std::vector<std::string> names = dir.entries(relative);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return name.find(".gxtmp") == std::string::npos; }),
                names.end());
    return names;
}

class ResourceRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearSlots();
        restart();
    }
    void TearDown() override
    {
        FileUtils::destroyInstance();
        clearSlots();
    }
    void restart()
    {
        FileUtils::destroyInstance();
        m_files = FileUtils::getInstance();
        ASSERT_NE(m_files, nullptr);
        m_files->setDefaultResourceRootPath(m_dir.path());
    }

    // Stores bytes under a fresh name and makes a resource name reach them: the whole file (offset -1), its first
    // section (0), or the section at offset k through an absolute mapping entry (size left unknown).
    std::string store(const std::string& bytes, int32_t offset)
    {
        const std::string id = std::to_string(m_stored++);
        const std::string storedPath = "stored/" + id;
        m_dir.write(storedPath, bytes);
        const std::string name = "res/" + id + ".bin";
        if (offset == -1) {
            m_dir.write(name, bytes);
        } else if (offset == 0) {
            m_files->addFileMapping(name, storedPath, false);
        } else {
            // A sampled verification reads the file as getDataFromFileRaw does: header restored.
            std::string restored = bytes;
            const int drop = m_files->restoreFileHeader(reinterpret_cast<unsigned char*>(&restored[0]),
                                                        int64_t(restored.size()));
            restored.resize(restored.size() - size_t(drop));
            m_files->addFileMappingEntry(name, storedPath, test::md5Hex(restored), int64_t(restored.size()), offset,
                                         m_dir.path(), false);
            EXPECT_EQ(m_files->fullPathForFilename(name), m_dir.at(storedPath));
            // A sampled verification may have measured it already.
            m_files->updateRepoFileSize(name, 0);
        }
        return name;
    }

    TempDir m_dir;
    FileUtils* m_files = nullptr;
    int m_stored = 0;
};

TEST_F(ResourceRead, ReturnsTheOriginalBytesFromEveryStorageForm)
{
    ASSERT_TRUE(FileUtils::setResourceKey(kKey.data(), 16, 0));
    const std::string payload = prose(3000);
    const std::string a = noise(777, 1);
    const std::string b = prose(2049);
    const std::string png = packer::realHeader(TagKind::Plain, 0) + noise(5000, 2);
    const std::string jpeg = packer::realHeader(TagKind::Prefix) + "\xE0" + noise(300, 3);
    const std::string gxzp = packer::realHeader(TagKind::Masked, 0) + noise(200, 4);
    const std::string luaChunk = packer::realHeader(TagKind::Plain, 7) + payload;
    const int32_t afterA = int32_t(a.size() + 20);
    struct Form {
        const char* what;
        std::string stored;
        int32_t offset;
        std::string expected;
    };
    const Form forms[] = {
        {"plain file", payload, -1, payload},
        {"one section", section(payload), 0, payload},
        {"first of two sections", section(a) + section(b), 0, a},
        {"second of two sections", section(a) + section(b), afterA, b},
        {"plain tag", packer::scrambleHeader(png, TagKind::Plain, 0), -1, png},
        {"another plain tag", packer::scrambleHeader(luaChunk, TagKind::Plain, 7), -1, luaChunk},
        {"prefix tag", packer::scrambleHeader(jpeg, TagKind::Prefix), -1, jpeg},
        {"tail tag", packer::scrambleHeader(payload, TagKind::Tail, 0), -1, payload},
        {"tail tag with filler", packer::scrambleHeader(payload, TagKind::Tail, 1), -1, payload},
        {"masked tag", packer::scrambleHeader(gxzp, TagKind::Masked, 0, 0x7E), -1, gxzp},
        {"compressed container", packer::compressedContainer(payload), -1, payload},
        {"enciphered container", packer::encipheredContainer(payload, kKey), -1, payload},
        {"enciphered compressed container", packer::bothContainer(payload, kKey), -1, payload},
        {"container with a gap", packer::bothContainer(payload, kKey, noise(61)), -1, payload},
        {"scrambled file holding a container in a section",
         packer::scrambleHeader(section(packer::bothContainer(payload, kKey)), TagKind::Tail, 1), 0, payload},
        {"scrambled file, container in the second section",
         packer::scrambleHeader(section(a) + section(packer::compressedContainer(b)), TagKind::Tail, 0), afterA, b},
        {"container in the second section", section(a) + section(packer::encipheredContainer(b, kKey)), afterA, b},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        const std::string name = store(form.stored, form.offset);
        EXPECT_TRUE(text(m_files->getDataFromFile(name)) == form.expected);
        const FileUtils::FileEntry entry = m_files->resolveFileEntry(name);
        if (form.offset != -1) {
            // The measured (stored) section size is kept, so the next reads take the known-size road.
            EXPECT_GT(entry.size, 0);
            EXPECT_TRUE(text(m_files->getDataFromFile(name)) == form.expected);
        }
        EXPECT_TRUE(m_files->getStringFromFile(name) == form.expected);
        EXPECT_TRUE(text(m_files->getBufferFromFile(name)) == form.expected);
        EXPECT_TRUE(text(m_files->getBufferFromEntry(entry)) == form.expected);
        int64_t size = -1;
        unsigned char* bytes = m_files->getFileData(name, "rb", &size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_TRUE(std::string(reinterpret_cast<const char*>(bytes), size_t(size)) == form.expected);
        MemoryPool::free(bytes);
    }
}

TEST_F(ResourceRead, KnownSectionsOfScrambledFilesMatchTheWholeFileRoad)
{
    struct File {
        const char* what;
        TagKind kind;
        int index;
        size_t length;
        bool tagged;
    };
    // Files of one length side by side, so a restorer kept for one file must not serve another.
    const File files[] = {
        {"plain tag", TagKind::Plain, 3, 5000, true},
        {"tail tag", TagKind::Tail, 0, 5000, true},
        {"masked tag", TagKind::Masked, 1, 5000, true},
        {"untagged", TagKind::Plain, 0, 5000, false},
        {"prefix tag", TagKind::Prefix, 0, 1157, true},
        {"tail tag with filler, one block and a byte", TagKind::Tail, 1, 133, true},
        {"plain tag, body under a block", TagKind::Plain, 0, 100, true},
    };
    struct Stored {
        std::string path;
        std::string whole;
    };
    std::vector<Stored> stored;
    for (const File& f : files) {
        std::string original = f.kind == TagKind::Tail ? std::string() : packer::realHeader(f.kind, f.index);
        original += noise(f.length - original.size() - (f.kind == TagKind::Tail ? 4 : 0), uint32_t(f.length));
        const std::string bytes = f.tagged ? packer::scrambleHeader(original, f.kind, f.index, 0x5C) : original;
        ASSERT_EQ(bytes.size(), f.length) << f.what;
        // The whole-file road: the whole file restored (a tail tag's last word becomes its filler), the section
        // cut out of it.
        std::string whole = bytes;
        m_files->restoreFileHeader(reinterpret_cast<unsigned char*>(&whole[0]), int64_t(whole.size()));
        const bool tail = f.tagged && f.kind == TagKind::Tail;
        ASSERT_EQ(whole, tail ? original + test::le32(detail::format::kTailTags[f.index].filler) : original) << f.what;
        const std::string path = "sections/" + std::to_string(stored.size());
        m_dir.write(path, bytes);
        stored.push_back({m_dir.at(path), whole});
    }
    // A tail-tagged file of seven bytes, whose first and last words overlap.
    const std::string overlapping = test::le32(detail::format::kTailTags[1].tag) + noise(3, 9);
    std::string restored = overlapping;
    m_files->restoreFileHeader(reinterpret_cast<unsigned char*>(&restored[0]), int64_t(restored.size()));
    m_dir.write("sections/overlapping", overlapping);
    stored.push_back({m_dir.at("sections/overlapping"), restored});
    // Sections in and around the first word, the first block, whole blocks, the middle and the last word.
    const size_t offsets[] = {0, 1, 3, 4, 5, 100, 127, 128, 131, 132, 133, 260, 2500, 4991, 4995, 4996, 4999};
    const size_t lengths[] = {1, 3, 4, 128, 129, 300, 5000};
    for (size_t offset : offsets) {
        for (size_t length : lengths) {
            for (size_t i = 0; i < stored.size(); ++i) {
                const std::string& whole = stored[i].whole;
                if (offset >= whole.size())
                    continue;
                const size_t size = std::min(length, whole.size() - offset);
                SCOPED_TRACE(std::string(i < std::size(files) ? files[i].what : "overlapping words") + " at " +
                             std::to_string(offset) + ", " + std::to_string(size));
                FileUtils::FileEntry entry;
                entry.fullPath = stored[i].path;
                entry.offset = int32_t(offset);
                entry.size = int64_t(size);
                std::string bytes;
                ASSERT_EQ(m_files->getEntryContents(entry, &bytes), FileUtils::Status::OK);
                ASSERT_TRUE(bytes == whole.substr(offset, size));
            }
        }
    }
}

TEST_F(ResourceRead, StoresTheMeasuredSizeOfAFirstSection)
{
    const std::string payload(100, 'p');
    const std::string name = store(section(payload), 0);
    EXPECT_EQ(m_files->resolveFileEntry(name).size, 0);
    EXPECT_EQ(text(m_files->getDataFromFile(name)), payload);
    EXPECT_EQ(m_files->resolveFileEntry(name).size, 100);
    EXPECT_EQ(text(m_files->getDataFromFile(name)), payload);

    // Trailers that do not agree give empty data and leave the size to be measured again.
    const std::string broken = store(payload + test::le32(99) + std::string(16, 'd'), 0);
    EXPECT_TRUE(m_files->getDataFromFile(broken).isNull());
    EXPECT_EQ(m_files->resolveFileEntry(broken).size, 0);
}

TEST_F(ResourceRead, LowLevelReadsReportTheirStatus)
{
    using Status = FileUtils::Status;
    m_dir.write("empty", "");
    m_dir.write("ten", "0123456789");
    m_dir.write("locked", "secret");
    m_dir.makeDirectory("folder");
    ::chmod(m_dir.at("locked").c_str(), 0);
    const bool canOpenLocked = ::access(m_dir.at("locked").c_str(), R_OK) == 0;

    struct Case {
        const char* what;
        std::string path;
        int32_t offset;
        int64_t size;
        Status status;
        std::string bytes;
    };
    const Case cases[] = {
        {"no full path", "", -1, 0, Status::NotExists, ""},
        {"missing file", m_dir.at("missing"), -1, 0, Status::ReadFailed, ""},
        {"directory", m_dir.at("folder"), -1, 0, Status::NotRegularFile, ""},
        {"empty file", m_dir.at("empty"), -1, 0, Status::EmptyOrOutOfRange, ""},
        {"whole file", m_dir.at("ten"), -1, 0, Status::OK, "0123456789"},
        {"known section", m_dir.at("ten"), 2, 5, Status::OK, "23456"},
        {"known section reaching the end", m_dir.at("ten"), 4, 6, Status::OK, "456789"},
        {"known section past the end", m_dir.at("ten"), 4, 7, Status::EmptyOrOutOfRange, ""},
        {"negative offset with a size", m_dir.at("ten"), -5, 3, Status::EmptyOrOutOfRange, ""},
        {"section without trailers", m_dir.at("ten"), 0, 0, Status::OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileUtils::FileEntry entry;
        entry.fullPath = c.path;
        entry.offset = c.offset;
        entry.size = c.size;
        std::string bytes;
        EXPECT_EQ(m_files->getEntryContents(entry, &bytes), c.status);
        EXPECT_EQ(bytes, c.bytes);
    }
    if (!canOpenLocked) {
        FileUtils::FileEntry entry;
        entry.fullPath = m_dir.at("locked");
        Data data;
        EXPECT_EQ(m_files->getEntryContents(entry, &data), Status::OpenFailed);
        EXPECT_TRUE(m_files->getDataFromFile(m_dir.at("locked")).isNull());
    }

    Data data;
    EXPECT_EQ(m_files->getContents("", &data), Status::NotExists);
    EXPECT_EQ(m_files->getContents("missing", &data), Status::NotExists);
    EXPECT_EQ(m_files->getContents("empty", &data), Status::OK);
    EXPECT_TRUE(data.isNull());
    allocator::PooledBuffer mail;
    EXPECT_EQ(m_files->getContents("ten", &mail), Status::OK);
    EXPECT_EQ(text(mail), "0123456789");
    // The raw read restores a scrambled header too, and repository verification sees those bytes.
    const std::string sections = section("first") + section("second");
    m_dir.write("tagged", packer::scrambleHeader(sections, TagKind::Tail, 0));
    EXPECT_EQ(text(m_files->getDataFromFileRaw("tagged")), sections);
    int64_t payloadLength = 0;
    std::string payloadMd5;
    EXPECT_TRUE(verifyRepositoryFile(m_dir.at("tagged"), int64_t(sections.size()), test::md5Hex(sections), 25,
                                     payloadLength, payloadMd5));
    EXPECT_EQ(payloadLength, 6);

    // The codes are what callers compare against.
    EXPECT_EQ(int(Status::ContainerRefused), 8);
    EXPECT_EQ(int(Status::EmptyOrOutOfRange), 6);
}

// Reports a short read after reading normally, as a file cut while it is read would.
class ShortReadFileUtils : public test::BareFileUtils {
public:
    Status getEntryContents(FileEntry& entry, ResizableBuffer* buffer) const override
    {
        const Status status = FileUtils::getEntryContents(entry, buffer);
        if (status == Status::OK && buffer->size() > 1)
            buffer->resize(buffer->size() / 2);
        return status == Status::OK ? Status::ReadFailed : status;
    }
};

TEST_F(ResourceRead, ShortReadsAndRefusedContainersReadAsNothing)
{
    const std::string container = packer::encipheredContainer(prose(500), kKey);
    m_dir.write("locked.bin", container);
    // No key: the container cannot be unpacked, and its raw bytes must not pass for the resource.
    EXPECT_TRUE(m_files->getDataFromFile("locked.bin").isNull());
    EXPECT_EQ(m_files->getStringFromFile("locked.bin"), "");
    EXPECT_TRUE(m_files->getBufferFromFile("locked.bin").empty());
    int64_t size = -1;
    EXPECT_EQ(m_files->getFileData("locked.bin", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
    std::string raw;
    ResizableBufferAdapter<std::string> rawBuffer(&raw);
    EXPECT_EQ(m_files->getContents("locked.bin", &rawBuffer), FileUtils::Status::OK);
    EXPECT_EQ(m_files->unpackResourceContainer(&rawBuffer), FileUtils::Status::ContainerRefused);
    EXPECT_EQ(raw, container);
    EXPECT_EQ(text(m_files->getDataFromFileRaw("locked.bin")), container);

    ShortReadFileUtils shortReads;
    m_dir.write("plain.txt", prose(4000));
    const std::string path = m_dir.at("plain.txt");
    EXPECT_TRUE(shortReads.getDataFromFile(path).isNull());
    EXPECT_EQ(shortReads.getStringFromFile(path), "");
    EXPECT_TRUE(shortReads.getBufferFromFile(path).empty());
    EXPECT_EQ(shortReads.getFileData(path, "rb", &size), nullptr);
}

TEST_F(ResourceRead, NamesThatLookLikeTagsOrContainersPassUnchanged)
{
    const std::string tagStart = test::le32(int32_t(detail::format::kTailTags[0].tag)).substr(0, 3);
    const std::string notAContainer = packer::kSignature + "E" + noise(40);
    m_dir.write("three", tagStart);
    m_dir.write("kindE", notAContainer);
    EXPECT_EQ(m_files->getStringFromFile("three"), tagStart);
    EXPECT_EQ(m_files->getStringFromFile("kindE"), notAContainer);
}

TEST_F(ResourceRead, RegistersTheConfiguredResourceKeyInSlotZero)
{
    const std::string name = store(packer::bothContainer(prose(800), kKey), -1);
    EXPECT_TRUE(m_files->getDataFromFile(name).isNull());
    {
        test::ScopedEnv env("GX_RESOURCE_KEY", kKeyHex.c_str());
        restart();
    }
    EXPECT_EQ(m_files->getStringFromFile(name), prose(800));

    clearSlots();
    const std::string badKey = "8899AABBCCDDEEFF00112233445566ZZ";
    testing::internal::CaptureStdout();
    {
        test::ScopedEnv env("GX_RESOURCE_KEY", badKey.c_str());
        restart();
    }
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("GX_RESOURCE_KEY is not 32 hexadecimal digits"), std::string::npos);
    EXPECT_EQ(logged.find(badKey), std::string::npos);
    EXPECT_TRUE(m_files->getDataFromFile(name).isNull());
}

TEST_F(ResourceRead, LoadsMappingFilesThatArePackedOrScrambled)
{
    m_dir.write("rep/a", section("mapped A"));
    const std::string json = "{\"ui/a.png\":{\"mapping\":\"rep/a\"}}";
    const std::pair<const char*, std::string> forms[] = {
        {"plain section", section(json)},
        {"container in a section", section(packer::compressedContainer(json))},
        {"scrambled file", packer::scrambleHeader(section(json), TagKind::Tail, 1)},
    };
    for (const auto& [what, bytes] : forms) {
        SCOPED_TRACE(what);
        restart();
        m_dir.write("repository/repo.mapping", bytes);
        ASSERT_TRUE(m_files->loadFileMappingFromFile("repository/repo.mapping"));
        EXPECT_EQ(m_files->getStringFromFile("ui/a.png"), "mapped A");
        // Absolute names have no cache record and are read as a first section all the same.
        restart();
        ASSERT_TRUE(m_files->loadFileMappingFromFile(m_dir.at("repository/repo.mapping")));
        EXPECT_EQ(m_files->getStringFromFile("ui/a.png"), "mapped A");
    }
}

TEST_F(ResourceRead, ReadsZipMembersOnlyWhenWhole)
{
    const std::string archive = m_dir.at("pack.zip");
    const std::string a = prose(5000);
    const std::string limit(size_t(FileUtils::kMaxZipMemberLength), 'z');
    ASSERT_TRUE(packer::writeZip(archive, {
                                              {"a.txt", a, std::nullopt},
                                              {"Dir/B.bin", noise(3000), std::nullopt},
                                              {"stored", "abc", 3},
                                              {"lies", "abc", 10},
                                              {"huge claim", "abc", uint64_t(FileUtils::kMaxZipMemberLength) + 1},
                                              {"at limit", limit, std::nullopt},
                                              {"over limit", limit + "z", std::nullopt},
                                          }));
    // A wrong checksum only shows once the whole member has been read.
    const std::string badCrc = m_dir.at("crc.zip");
    ASSERT_TRUE(packer::writeZip(badCrc, {{"x", "abc", 3}}));
    std::string bytes = *TempDir::read(badCrc);
    const size_t stored = bytes.find("abc");
    ASSERT_NE(stored, std::string::npos);
    bytes[stored] = 'A';
    m_dir.write("crc.zip", bytes);
    m_dir.write("not.zip", noise(400));

    struct Case {
        const char* what;
        std::string archive;
        std::string member;
        bool found;
        std::string expected;
    };
    const Case cases[] = {
        {"deflated member", archive, "a.txt", true, a},
        {"member in a folder", archive, "Dir/B.bin", true, noise(3000)},
        {"stored member", archive, "stored", true, "abc"},
        {"name in another case", archive, "A.TXT", false, ""},
        {"missing member", archive, "none", false, ""},
        {"shorter than declared", archive, "lies", false, ""},
        {"declared over the limit", archive, "huge claim", false, ""},
        {"over the limit", archive, "over limit", false, ""},
        {"checksum mismatch", badCrc, "x", false, ""},
        {"not an archive", m_dir.at("not.zip"), "a.txt", false, ""},
        {"missing archive", m_dir.at("none.zip"), "a.txt", false, ""},
        {"empty archive path", "", "a.txt", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t size = -1;
        unsigned char* data = m_files->getFileDataFromZip(c.archive, c.member, &size);
        EXPECT_EQ(data != nullptr, c.found);
        EXPECT_EQ(size, int64_t(c.expected.size()));
        if (data != nullptr) {
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(data), size_t(size)) == c.expected);
        }
        std::free(data);
    }
    int64_t size = 0;
    unsigned char* data = m_files->getFileDataFromZip(archive, "at limit", &size);
    EXPECT_EQ(size, FileUtils::kMaxZipMemberLength);
    std::free(data);
}

TEST_F(ResourceRead, WritesReplaceFilesWhole)
{
    const std::string path = m_dir.at("out/file.txt");
    m_dir.makeDirectory("out");
    EXPECT_TRUE(m_files->writeStringToFile("first text", path));
    EXPECT_EQ(TempDir::read(path), "first text");
    ::chmod(path.c_str(), 0600);
    Data data;
    const std::string second = prose(70000);
    data.copy(reinterpret_cast<const unsigned char*>(second.data()), int64_t(second.size()));
    EXPECT_TRUE(m_files->writeDataToFile(data, path));
    EXPECT_TRUE(TempDir::read(path) == second);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";
    EXPECT_TRUE(m_files->writeStringToFile("", path));
    EXPECT_EQ(TempDir::read(path), "");
    EXPECT_TRUE(m_files->writeDataToFile(Data(), m_dir.at("out/new.txt")));
    EXPECT_EQ(TempDir::read(m_dir.at("out/new.txt")), "");

    EXPECT_FALSE(m_files->writeStringToFile("x", m_dir.at("no/such/dir/file")));
    EXPECT_FALSE(m_files->writeStringToFile("x", m_dir.at("out")));
    EXPECT_FALSE(m_files->writeStringToFile("x", ""));
    EXPECT_TRUE(leftovers(m_dir, "out").empty());
}

TEST_F(ResourceRead, AFailedWriteLeavesTheOldFile)
{
    const std::string path = m_dir.at("keep.txt");
    ASSERT_TRUE(m_files->writeStringToFile("old contents", path));

    // A file-size limit makes the write stop part-way, as a full disk would.
    struct sigaction ignore {};
    struct sigaction previousAction {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction);
    struct rlimit previousLimit {};
    ::getrlimit(RLIMIT_FSIZE, &previousLimit);
    struct rlimit small = previousLimit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = m_files->writeStringToFile(prose(100000), path);
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_FALSE(written);
    EXPECT_EQ(TempDir::read(path), "old contents");
    EXPECT_TRUE(leftovers(m_dir, "").empty());

    // A directory where nothing can be created (the immutable flag holds even for root).
    m_dir.makeDirectory("sealed");
    const std::string sealed = m_dir.at("sealed/keep.txt");
    ASSERT_TRUE(m_files->writeStringToFile("old contents", sealed));
    const bool locked = ::geteuid() == 0 ? TempDir::setImmutable(m_dir.at("sealed"), true)
                                         : ::chmod(m_dir.at("sealed").c_str(), 0555) == 0;
    if (!locked)
        GTEST_SKIP() << "cannot seal a directory here";
    const bool rewritten = m_files->writeStringToFile("new", sealed);
    TempDir::setImmutable(m_dir.at("sealed"), false);
    ::chmod(m_dir.at("sealed").c_str(), 0755);
    EXPECT_FALSE(rewritten);
    EXPECT_EQ(TempDir::read(sealed), "old contents");
}

} // namespace
} // namespace gx
