#pragma once
// Test helpers of the file layer: a temporary directory tree, repository sections, immutable entries and environment guards.

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <openssl/evp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace gx::test {

/** A fresh directory under the system's temporary folder, removed with its contents on destruction. */
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/gx_files_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        m_path = made != nullptr ? std::string(made) + "/" : std::string();
    }
    ~TempDir()
    {
        if (!m_path.empty())
            ::nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /** The directory, ending with "/". */
    const std::string& path() const { return m_path; }
    /** The absolute path of a relative name inside it. */
    std::string at(const std::string& relative) const { return m_path + relative; }

    /** Writes bytes at a relative path, creating the directories on the way. */
    void write(const std::string& relative, const std::string& bytes) const
    {
        makeParents(relative);
        std::ofstream out(at(relative), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    /** Creates a directory (and its parents) at a relative path. */
    void makeDirectory(const std::string& relative) const
    {
        makeParents(relative + "/");
    }
    /** The names in the directory at a relative path (this one when empty), without "." and "..", in the order the
     *  system lists them; none when it cannot be read. */
    std::vector<std::string> entries(const std::string& relative = std::string()) const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(at(relative).c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }
    /** The bytes of a file at an absolute path; nothing when it cannot be read. */
    static std::optional<std::string> read(const std::string& absolute)
    {
        std::ifstream in(absolute, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    void makeParents(const std::string& relative) const
    {
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            ::mkdir(at(relative.substr(0, slash)).c_str(), 0777);
    }
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*)
    {
        setImmutable(path, false);
        std::remove(path);
        return 0;
    }

public:
    /** Sets or clears the file system's immutable flag (which even root cannot override); false when unsupported. */
    static bool setImmutable(const std::string& path, bool on)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

private:
    std::string m_path;
};

/** Sets an environment variable for a scope and restores the previous value (or its absence). */
/** Makes a folder the working directory while it lives; the one before comes back at the end. */
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& folder)
    {
        char saved[4096];
        if (::getcwd(saved, sizeof(saved)) != nullptr && ::chdir(folder.c_str()) == 0)
            m_saved = saved;
    }
    ~ScopedWorkingDirectory()
    {
        if (!m_saved.empty() && ::chdir(m_saved.c_str()) != 0)
            std::perror("ScopedWorkingDirectory: cannot go back");
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

    /** Whether the folder became the working directory. */
    bool entered() const { return !m_saved.empty(); }

private:
    std::string m_saved;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_previous)
            ::setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

/** Whether the path names a directory. */
inline bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/** The parts joined with "|", so a list compares in one expectation. */
inline std::string join(const std::vector<std::string>& parts)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : "|") + parts[i];
    return text;
}

/** Raw MD5 digest of a text. */
inline std::string md5Raw(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

/** Lower-case MD5 hex of a text. */
inline std::string md5Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : md5Raw(bytes)) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

/** A little-endian 32-bit word. */
inline std::string le32(uint32_t word)
{
    return std::string{static_cast<char>(word & 0xff), static_cast<char>((word >> 8) & 0xff),
                       static_cast<char>((word >> 16) & 0xff), static_cast<char>((word >> 24) & 0xff)};
}

/** A repository section: the payload followed by its trailer (length, MD5 digest). */
inline std::string section(const std::string& payload)
{
    return payload + le32(static_cast<uint32_t>(payload.size())) + md5Raw(payload);
}

} // namespace gx::test
