#pragma once
// studio::GUIReader: builds widget trees from older studio UI files (JSON or binary studio data) and keeps the
// directory of the file being read, the prefix of every resource name its widget readers resolve.

#include "gx/base/ref.h"
#include "gx/studio/loader/ui_file_directory.h"

#include <rapidjson/fwd.h>

#include <map>
#include <string>
#include <vector>

namespace gx::ui {
class Widget;
}

namespace studio {

class GUIReader : public gx::Ref
{
public:
    /** The custom-property parser of a script-defined widget class, a member of its reader object. */
    using CustomPropertyCallback = void (gx::Ref::*)(const std::string& className, gx::ui::Widget* widget,
                                                     const rapidjson::Value& customOptions);

    /** The shared reader, made on first use. */
    static GUIReader* getInstance();
    static void destroyInstance();

    /**
     * The widget tree of a JSON UI file, autoreleased; files older than 0.2.5.0 (or without a version) are read
     * with the older property reader. Null (logged) when the file is missing, does not parse or has no "widgetTree".
     */
    gx::ui::Widget* widgetFromJsonFile(const char* fileName);
    /** The widget tree of a binary UI file of version 0.2.5.0 or later; null (logged) otherwise. */
    gx::ui::Widget* widgetFromBinaryFile(const char* fileName);

    /** Enters a script-defined class: its reader object (not retained) and its custom-property parser. */
    void registerCustomReader(const std::string& className, gx::Ref* object, CustomPropertyCallback callback);
    /** Runs the parser registered for the class; false when there is none. */
    bool applyCustomProperties(const std::string& className, gx::ui::Widget* widget,
                               const rapidjson::Value& customOptions);

    /**
     * The version text as a number: four dot-separated parts weighted 1000, 100, 10 and 1 ("0.2.5.0" is 250,
     * "1.6.0.0" is 1600). Texts shorter than 7 characters give 0; the result saturates instead of overflowing.
     */
    static int getVersionInteger(const char* version);

    /** The file name up to and including its last "/"; empty when it has none. */
    static std::string directoryOf(const std::string& fileName);

    /** The directory of the file being read (with its trailing "/"), or empty; the widget readers share it. */
    const std::string& getFilePath() const { return uiFileDirectory(); }
    void setFilePath(const std::string& path) { setUiFileDirectory(path); }

private:
    GUIReader();
    ~GUIReader() override = default;

    std::map<std::string, gx::Ref*> m_customObjects;
    std::map<std::string, CustomPropertyCallback> m_customCallbacks;
};

/**
 * Every distinct image name ending in ".png" that the text quotes: from just after the nearest double quote
 * before the suffix (the start of the text when there is none) through the suffix. Linear in the text's size.
 */
std::vector<std::string> findPngNames(const char* text, size_t length);

} // namespace studio
