#pragma once
// UserDefaultsStoreLinux: the Linux stand-in for the device's user-defaults database, a versioned key-value file.

#include "gx/services/user_defaults_store.h"

#include <map>
#include <mutex>
#include <string>

namespace gx {

/**
 * A user-defaults database kept in memory and written to one file by synchronize (and at process exit for the
 * standard one). The file is replaced through a temporary file and a rename, so a reader sees the old or the new
 * file, never a mix. A file that cannot be used is logged and read as empty, and stays on disk until the next
 * write of changes replaces it.
 *
 * File format, version 1: lines ending with "\n".
 *
 *     gx-user-defaults 1
 *     <kind> <key> <value>        one line per key, sorted by the key's bytes
 *     end <number of key lines>
 *
 * kind: "b" boolean ("0" or "1"), "i" signed 32-bit integer (decimal), "f" float and "d" double (the shortest
 * decimal text that reads back to the same number, or "inf", "-inf", "nan"), "s" text, "x" byte block. The key
 * and the values of "s" and "x" write every byte outside "!".."~", and "%" itself, as "%" and two upper-case hex
 * digits, so the only spaces on a line are its two separators and an empty field stands for the empty text.
 * Any other line, a missing "end" line or a count that does not match makes the file unusable.
 */
class UserDefaultsStoreLinux : public UserDefaultsStore
{
public:
    /** The version written in the first line; files of other versions are not read. */
    static constexpr int kFormatVersion = 1;
    /** The standard database's file name inside the configuration directory. */
    static constexpr const char* kFileName = "user_defaults.store";

    /** "GX_CONFIG_PATH", else "$XDG_CONFIG_HOME/gx/", else "$HOME/.config/gx/", ending with "/"; read at each call. */
    static std::string getConfigDirectory();

    /** Opens the database kept in the file at filePath, reading it when it exists. */
    explicit UserDefaultsStoreLinux(std::string filePath);
    ~UserDefaultsStoreLinux() override;

    /** The file this database reads and writes. */
    const std::string& getFilePath() const { return m_filePath; }
    /** Drops unsaved changes and reads the file again, as a new process would. */
    void reload();
    /** True when the last read found a file it could not use. */
    bool isLoadFailed() const;

    bool hasKey(const std::string& key) const override;
    StoredKind getKind(const std::string& key) const override;
    bool getBool(const std::string& key, bool* outValue) const override;
    bool getInteger(const std::string& key, int32_t* outValue) const override;
    bool getFloat(const std::string& key, float* outValue) const override;
    bool getDouble(const std::string& key, double* outValue) const override;
    bool getString(const std::string& key, std::string* outValue) const override;
    bool getData(const std::string& key, Data* outValue) const override;

    void setBool(const std::string& key, bool value) override;
    void setInteger(const std::string& key, int32_t value) override;
    void setFloat(const std::string& key, float value) override;
    void setDouble(const std::string& key, double value) override;
    void setString(const std::string& key, const std::string& value) override;
    void setData(const std::string& key, const unsigned char* bytes, int64_t size) override;
    void removeKey(const std::string& key) override;
    bool synchronize() override;

    /** One stored value: numbers (booleans, integers and floats fit a double exactly) or bytes, and their kind. */
    struct Entry
    {
        enum class Kind : char
        {
            Bool = 'b',
            Integer = 'i',
            Float = 'f',
            Double = 'd',
            String = 's',
            Data = 'x',
        };
        Kind kind = Kind::Integer;
        double number = 0.0;
        std::string bytes;
    };

private:
    void loadLocked();
    void storeLocked(const std::string& key, Entry entry);

    const std::string m_filePath;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    bool m_dirty = false;
    bool m_loadFailed = false;
};

} // namespace gx
