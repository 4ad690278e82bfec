#pragma once
// gx::Properties: a parsed properties text file, a tree of namespaces holding name/value properties and variables.

#include "gx/base/math/math_fwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {

class Data;

namespace detail {
struct PropertiesInheritance;
} // namespace detail

/**
 * One namespace of a properties file: its name, id and parent id, its properties in file order, its nested
 * namespaces and its variables. Trees are plain objects: the caller deletes what createNonRefCounted returns,
 * and a namespace deletes its children.
 */
class Properties
{
public:
    /** A name and a value; used for properties and for variables. */
    struct Entry
    {
        std::string name;
        std::string value;
    };

    /** What getType reports for a value. */
    enum class ValueType : int32_t
    {
        NONE = 0,
        STRING = 1,
        NUMBER = 2,
        VECTOR2 = 3,
        VECTOR3 = 4,
        VECTOR4 = 5,
        MATRIX = 6,
    };

    /** Parses "file[#id/id/...]"; the root, or a parentless copy of the namespace the id path names; null when none. */
    static Properties* createNonRefCounted(const std::string& url);

    /** Copies names, properties, variables, base directory and children; cursors start over, the parent link is kept. */
    Properties(const Properties& copy);
    Properties& operator=(const Properties&) = delete;
    /** Deletes the children, the variables and the base directory. */
    ~Properties();

    /** The same copy with no parent link. */
    Properties* deepCopy() const;

    /** The namespace name (the first word of its header; empty for a root). */
    const char* getNamespace() const;
    /** The id (the word after the name; empty when absent). */
    const char* getId() const;
    /** The next child; null past the last one, after which the cursor starts over. */
    Properties* getNextNamespace();
    /** The next property's name; null past the last one, after which the cursor starts over. */
    const char* getNextProperty();
    /** Puts the child and property cursors back in the start state. */
    void rewind();
    /** The first child whose id (or name, with searchNames) equals the text, searching depth first with recurse. */
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;

    /** Whether this namespace has a property of that name (variables and children do not count). */
    bool exists(const char* name) const;
    /** How the value reads: none, string, number, vector of 2, 3 or 4, or matrix. */
    ValueType getType(const char* name = nullptr) const;
    /** The value of the first property of that name (null name: the cursor's), variable references resolved. */
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;
    /** Replaces the first property of that name (null name: the cursor's) or appends one; false without a current one. */
    bool setString(const char* name, const char* value);
    /** True exactly for the text "true"; the default when there is no value. */
    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    /** The value read as "%d"; 0 when absent or unreadable. */
    int getInt(const char* name = nullptr) const;
    /** The value read as "%ld"; 0 when absent or unreadable. */
    long getLong(const char* name = nullptr) const;
    /** The value read as "%f"; 0 when absent or unreadable. */
    float getFloat(const char* name = nullptr) const;
    /** Sixteen comma-separated floats stored in order; otherwise the identity and false. */
    bool getMat4(const char* name, Mat4* out) const;
    /** Two comma-separated floats; otherwise zero and false. */
    bool getVec2(const char* name, Vec2* out) const;
    /** Three comma-separated floats; otherwise zero and false. */
    bool getVec3(const char* name, Vec3* out) const;
    /** Four comma-separated floats; otherwise zero and false. */
    bool getVec4(const char* name, Vec4* out) const;
    /** "x,y,z,degrees" as a rotation; otherwise the identity and false. */
    bool getQuaternionFromAxisAngle(const char* name, Quaternion* out) const;
    /** "#rrggbb" as red, green, blue in 0..1; otherwise zero and false. */
    bool getColor(const char* name, Vec3* out) const;
    /** "#rrggbbaa" as red, green, blue, alpha in 0..1; otherwise zero and false. */
    bool getColor(const char* name, Vec4* out) const;
    /** The value when it names an existing file, else the first base directory (this one, then up) + value that does. */
    bool getPath(const char* name, std::string* path) const;

    /** The variable's value here or in the nearest enclosing namespace that has it; else the default. */
    const char* getVariable(const char* name, const char* defaultValue = nullptr) const;
    /** Replaces the outermost existing variable of that name along the parent links, or adds it here. */
    void setVariable(const char* name, const char* value);

    /** Parses "%f,%f"; a null output only reports the result. */
    static bool parseVec2(const char* str, Vec2* out);
    /** Parses "%f,%f,%f"; a null output only reports the result. */
    static bool parseVec3(const char* str, Vec3* out);
    /** Parses "%f,%f,%f,%f"; a null output only reports the result. */
    static bool parseVec4(const char* str, Vec4* out);
    /** Parses "x,y,z,degrees" into the rotation about the normalised axis. */
    static bool parseAxisAngle(const char* str, Quaternion* out);
    /** Parses "#rrggbb". */
    static bool parseColor(const char* str, Vec3* out);
    /** Parses "#rrggbbaa". */
    static bool parseColor(const char* str, Vec4* out);

private:
    friend struct detail::PropertiesInheritance;

    // A root over data, parsed from the shared read position at once.
    Properties(const Data* data, int64_t* dataIdx);
    // A nested namespace, parsed from the shared read position at once.
    Properties(const Data* data, int64_t* dataIdx, const std::string& name, const std::string& id,
               const std::string& parentId, Properties* parent, int depth);

    void parseBody(int depth);
    void skipBlanks();
    void takeLine(std::string& line);
    void addChild(const std::string& name, const std::string& id, const std::string& parentId, int depth);

    // The namespace an id path names below the root, one child level per id; the root for an empty path.
    static Properties* findByIdPath(Properties* root, const std::vector<std::string>& ids);
    void overlay(Properties* other);
    const std::string* findProperty(const char* name) const;
    const std::string* currentValue() const;
    void setDirectoryPath(const std::string* path);

    // Parse state, only valid while this namespace's body is read.
    int64_t* m_dataIdx = nullptr;
    const Data* m_data = nullptr;

    std::string m_namespace;
    std::string m_id;
    std::string m_parentId;
    std::vector<Entry> m_properties;
    // Index of the current property; -1 is the start state.
    int64_t m_propertiesItr = -1;
    std::vector<Properties*> m_namespaces;
    // Index of the current child; -1 is the start state.
    int64_t m_namespacesItr = -1;
    std::vector<Entry>* m_variables = nullptr;
    std::string* m_dirPath = nullptr;
    Properties* m_parent = nullptr;
};

} // namespace gx
