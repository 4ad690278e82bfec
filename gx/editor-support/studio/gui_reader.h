#pragma once
// studio::GUIReader: builds widget trees from older studio UI files (JSON or binary studio data) and keeps the
// directory of the file being read, the prefix of every resource name its widget readers resolve.

#include "gx/runtime/base/ref.h"

#include <string>

namespace studio {

class GUIReader : public gx::Ref
{
public:
    /** The shared reader, made on first use. */
    static GUIReader* getInstance();
    static void destroyInstance();

    /**
     * The version text as a number: four dot-separated parts weighted 1000, 100, 10 and 1 ("0.2.5.0" is 250,
     * "1.6.0.0" is 1600). Texts shorter than 7 characters give 0; the result saturates instead of overflowing.
     */
    static int getVersionInteger(const char* version);

    /** The file name up to and including its last "/"; empty when it has none. */
    static std::string directoryOf(const std::string& fileName);

    /** The directory of the file being read (with its trailing "/"), or empty. */
    const std::string& getFilePath() const { return m_filePath; }
    void setFilePath(const std::string& path) { m_filePath = path; }

private:
    GUIReader() = default;
    ~GUIReader() override = default;

    std::string m_filePath;
};

} // namespace studio
