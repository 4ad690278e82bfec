/*
 * Reads a text file of nested namespaces, each with properties and variables, into a tree of
 * Properties objects and answers typed lookups on it. createNonRefCounted drives loading: the
 * constructors parse recursively through one shared read position, the inheritance pass fills
 * derived namespaces from their parents, and an id path after '#' picks the namespace to return.
 * Inheritance has to run on the complete tree, because a parent may sit outside the chosen
 * namespace. Typed getters fetch their text through getString, which resolves '${name}' values,
 * and parse it at each call. A namespace owns its children and keeps a plain pointer back to its
 * owner.
 */
#include "gx/services/properties.h"

#include "gx/files/file_utils.h"
#include "gx/base/data.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/math_util.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "gx/base/script_engine_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <typeinfo>

namespace gx {

namespace {

// A longer line is cut here, not rejected: takeLine stops after this many bytes and the rest is
// read as a line of its own.
constexpr int64_t kMaxPropertyLineLength = 2047;
constexpr size_t kMaxVariableNameLength = 255;
// Deeper nesting would only come from a broken or hostile file, and each level is a stack frame here.
constexpr int kMaxDepth = 64;
// Longest chain of parent ids followed when inheriting; bounds the recursion the same way.
constexpr int kMaxInheritanceChain = 32;

// Covers the space and the codes from tab to carriage return, line feed included, so skipBlanks
// also passes line ends and empty lines. The unsigned parameter keeps bytes above 127 out of the
// range test's negative side.
bool isWhite(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The result is a view into the same characters and must not outlive them. Text made only of
// blanks gives an empty view.
std::string_view trim(std::string_view text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && isWhite(static_cast<unsigned char>(text[first])))
        ++first;
    while (end > first && isWhite(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(first, end - first);
}

// substr clamps its length, so a text shorter than the prefix compares unequal instead of reading
// past its end.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// '${name}' gives name, cut to 255 characters; any other text is not a variable reference.
bool variableReference(std::string_view text, std::string* outName)
{
    // The shortest reference is four characters, such as '${a}'; '${}' stays ordinary text. For
    // '${speed}', eight characters, the name is the five starting at index 2. outName is left
    // untouched when the answer is false.
    if (text.size() < 4 || text[0] != '$' || text[1] != '{' || text.back() != '}')
        return false;
    *outName = std::string(text.substr(2, std::min(text.size() - 3, kMaxVariableNameLength)));
    return true;
}

// Splits the way strtok does: a token starts after a run of delimiters and ends at the next one, which is consumed.
class Tokenizer
{
public:
    // Only a view is kept, so the line being split has to stay unchanged while tokens are in use.
    explicit Tokenizer(std::string_view text) : m_text(text) {}

    // The delimiters may differ from call to call, which is how a header is taken apart. 'sprite
    // hero : base {' gives 'sprite' up to the blank, then 'hero ' up to the colon, then ' base '
    // up to the brace; the caller trims them.
    bool next(std::string_view delimiters, std::string_view* outToken)
    {
        const size_t start = m_text.find_first_not_of(delimiters, m_pos);
        if (start == std::string_view::npos) {
            m_pos = m_text.size();
            return false;
        }
        // find_first_of gives npos when no delimiter follows; the minimum turns that into the end
        // of the text, so the last token needs no closing delimiter.
        const size_t end = std::min(m_text.find_first_of(delimiters, start), m_text.size());
        *outToken = m_text.substr(start, end - start);
        m_pos = end < m_text.size() ? end + 1 : end;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// 'ui.txt#menu/title' gives the file 'ui.txt' and the ids 'menu' and 'title'. Without a '#', or
// with nothing after it, the id list is empty and stands for the whole file. An empty part between
// two slashes is kept as an empty id.
void splitUrl(const std::string& url, std::string* outFile, std::vector<std::string>* outIds)
{
    const size_t hash = url.rfind('#');
    *outFile = url.substr(0, hash);
    outIds->clear();
    if (hash == std::string::npos || hash + 1 == url.size())
        return;
    const std::string path = url.substr(hash + 1);
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        outIds->push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
}

} // namespace

namespace detail {

// Resolves "name id : parentId" headers. A namespace's parent is searched by id below the namespace whose
// children are being resolved; the parent is completed first, then the derived namespace takes copies of its
// properties and children with its own laid over them.
//
// Every namespace a frame of this recursion still holds is pinned: replacing the children of a namespace
// that encloses a pinned one would free it under that frame, so such an inheritance is refused.
struct PropertiesInheritance
{
    // Works as a stack beside the recursion: apply pushes a namespace before using it and pops it
    // when done. A new exit from apply has to keep pushes and pops paired.
    std::vector<const Properties*> pinned;

    // True when node lies strictly below ancestor.
    static bool within(const Properties* node, const Properties* ancestor)
    {
        // Climbs the back pointers, so the answer is right only while each copied child is linked
        // to its new owner.
        for (const Properties* up = node->m_parent; up != nullptr; up = up->m_parent) {
            if (up == ancestor)
                return true;
        }
        return false;
    }

    // A parent equal to, inside or around the derived namespace, or a chain of parent ids leading back to it,
    // cannot be resolved; it is ignored like an unknown id.
    static bool canInherit(const Properties* scope, const Properties* derived, const Properties* parent)
    {
        // inherit deletes the derived namespace's children while it reads the parent. A parent
        // inside the derived one would be deleted with them, and one around it would copy the
        // derived namespace into itself.
        if (parent == derived || within(parent, derived) || within(derived, parent))
            return false;
        std::vector<const Properties*> seen{derived, parent};
        const Properties* current = parent;
        // Follows the parent ids as apply would, without changing anything. For 'a : b', 'b : c',
        // 'c : a' with a as derived, the walk goes from b to c and back to a, and the inheritance
        // is refused.
        for (int steps = 1; !current->m_parentId.empty(); ++steps) {
            if (steps >= kMaxInheritanceChain)
                return false;
            const Properties* next = scope->getNamespace(current->m_parentId.c_str(), false, true);
            if (next == nullptr)
                break;
            if (next == derived)
                return false;
            // A cycle further up: its members are refused when their own turn comes.
            if (std::find(seen.begin(), seen.end(), next) != seen.end())
                break;
            seen.push_back(next);
            current = next;
        }
        return true;
    }

    // Asked after the parent has been completed and just before inherit deletes children. A pinned
    // namespace below the derived one means a caller further up the recursion still uses it.
    bool enclosesPinned(const Properties* derived) const
    {
        for (const Properties* held : pinned) {
            if (held != derived && within(held, derived))
                return true;
        }
        return false;
    }

    // Takes properties and children from the parent, while the derived namespace keeps its own
    // name, ids and variables. For a parent with x=1, y=2 and a derived namespace with y=5, z=6,
    // the result is x=1, y=5, z=6.
    static void inherit(Properties* derived, const Properties* parent)
    {
        // The copy keeps the derived namespace's m_parent, so variables of enclosing namespaces
        // can still be found when overlay reads the values. If it cannot be allocated, the derived
        // namespace stays as parsed.
        Properties* overrides = new (std::nothrow) Properties(*derived);
        if (overrides == nullptr)
            return;
        // Everything is copied from the parent before the derived namespace's children go.
        std::vector<Properties::Entry> properties = parent->m_properties;
        std::vector<Properties*> children;
        children.reserve(parent->m_namespaces.size());
        for (const Properties* child : parent->m_namespaces) {
            Properties* copy = new (std::nothrow) Properties(*child);
            if (copy != nullptr) {
                // The copy constructor carried over the link to the parent namespace; variable and
                // path lookups from this child must climb through the derived one instead.
                copy->m_parent = derived;
                children.push_back(copy);
            }
        }
        for (Properties* child : derived->m_namespaces)
            delete child;
        derived->m_namespaces = std::move(children);
        derived->m_properties = std::move(properties);
        // The vectors were just replaced, so an old iteration position could point at an unrelated
        // entry or past the end.
        derived->rewind();
        derived->overlay(overrides);
        delete overrides;
    }

    // With an id, handles the first namespace of that id below scope; with null, handles scope's
    // direct children in order. A namespace can be reached both as someone's parent and on its own
    // turn.
    void apply(Properties* scope, const std::string* id)
    {
        for (size_t i = 0;; ++i) {
            Properties* derived = nullptr;
            if (id != nullptr) {
                if (i > 0)
                    break;
                derived = scope->getNamespace(id->c_str(), false, true);
            } else if (i < scope->m_namespaces.size()) {
                derived = scope->m_namespaces[i];
            }
            if (derived == nullptr)
                break;
            pinned.push_back(derived);
            if (!derived->m_parentId.empty()) {
                // The search covers scope's descendants depth first and nothing outside them. A
                // parent id that exists only further out is not found, and the namespace is left
                // with its own content.
                Properties* parent = scope->getNamespace(derived->m_parentId.c_str(), false, true);
                if (parent != nullptr && canInherit(scope, derived, parent)) {
                    pinned.push_back(parent);
                    const std::string parentId = parent->m_id;
                    // With 'a : b' and 'b : c', the turn of a comes here for b, which comes here
                    // for c. Then b takes from c, and a takes from the finished b, so a also gets
                    // what c holds.
                    apply(scope, &parentId);
                    if (!enclosesPinned(derived))
                        inherit(derived, parent);
                    pinned.pop_back();
                }
            }
            // Runs for a namespace without a parent id too. It comes after inherit so that
            // children copied from the parent are resolved as well, now among the derived
            // namespace's descendants.
            apply(derived, nullptr);
            pinned.pop_back();
        }
    }
};

} // namespace detail

// ---- Creation and parsing

Properties* Properties::createNonRefCounted(const std::string& url)
{
    // Gives null for an empty url, an id path that matches nothing or a failed allocation.
    // Otherwise the caller owns the returned namespace. Data of size zero is no failure: it gives
    // a root without entries.
    if (url.empty())
        return nullptr;
    std::string file;
    std::vector<std::string> ids;
    splitUrl(url, &file, &ids);

    const Data data = FileUtils::getInstance()->getDataFromFile(file);
    int64_t dataIdx = 0;
    Properties* root = new (std::nothrow) Properties(&data, &dataIdx);
    if (root == nullptr)
        return nullptr;
    detail::PropertiesInheritance().apply(root, nullptr);

    Properties* result = findByIdPath(root, ids);
    if (result == nullptr) {
        delete root;
        return nullptr;
    }
    if (result != root) {
        // The chosen namespace belongs to root and would be deleted with it, so a detached copy is
        // returned. Its lookups end at itself: variables held by the namespaces that enclosed it
        // can no longer be reached from it.
        result = result->deepCopy();
        delete root;
        if (result == nullptr)
            return nullptr;
    }
    const std::string empty;
    // An empty path is skipped by getPath, so the returned namespace adds no directory to the
    // search until one is set.
    result->setDirectoryPath(&empty);
    return result;
}

// Builds the root. data and dataIdx are borrowed for the parse only; the pointers are cleared
// afterwards because the caller's objects need not live as long as the tree.
Properties::Properties(const Data* data, int64_t* dataIdx) : m_dataIdx(dataIdx), m_data(data)
{
    parseBody(0);
    m_dataIdx = nullptr;
    m_data = nullptr;
}

// Builds a nested namespace from the shared read position and leaves that position where its body
// ended, for the owner to read on. m_parent is set before parsing, so variable lines in the body
// can already see the enclosing namespaces.
Properties::Properties(const Data* data, int64_t* dataIdx, const std::string& name, const std::string& id,
                       const std::string& parentId, Properties* parent, int depth)
    : m_dataIdx(dataIdx), m_data(data), m_namespace(name), m_id(id), m_parentId(parentId), m_parent(parent)
{
    parseBody(depth);
    m_dataIdx = nullptr;
    m_data = nullptr;
}

Properties::Properties(const Properties& copy)
    : m_namespace(copy.m_namespace),
      m_id(copy.m_id),
      m_parentId(copy.m_parentId),
      m_properties(copy.m_properties),
      m_parent(copy.m_parent)
{
    // A namespace's own variables travel with it, so copies made for inheritance or an id path keep reading them.
    if (copy.m_variables != nullptr)
        m_variables = new (std::nothrow) std::vector<Entry>(*copy.m_variables);
    // Stores a string of its own, since each namespace deletes its m_dirPath in the destructor.
    setDirectoryPath(copy.m_dirPath);
    m_namespaces.reserve(copy.m_namespaces.size());
    for (const Properties* child : copy.m_namespaces) {
        Properties* childCopy = new (std::nothrow) Properties(*child);
        if (childCopy != nullptr) {
            // Linked to the new owner: the original may be deleted while the copy lives on.
            childCopy->m_parent = this;
            m_namespaces.push_back(childCopy);
        }
    }
}

// Deletes the whole subtree, so pointers obtained from getNextNamespace or getNamespace end with
// the namespace that owns them.
Properties::~Properties()
{
    // A child dies with its root: scripts holding it must not reach it.
    ScriptEngineManager::removePlainObject(this, typeid(Properties).name());
    for (Properties* child : m_namespaces)
        delete child;
    delete m_variables;
    delete m_dirPath;
}

// The copy constructor keeps the source's m_parent; it is cleared here so that the copy stands as
// a root and does not depend on the life of the original tree.
Properties* Properties::deepCopy() const
{
    Properties* copy = new (std::nothrow) Properties(*this);
    if (copy != nullptr)
        copy->m_parent = nullptr;
    return copy;
}

void Properties::skipBlanks()
{
    const unsigned char* bytes = m_data->getBytes();
    const int64_t size = m_data->getSize();
    while (*m_dataIdx < size && isWhite(bytes[*m_dataIdx]))
        ++*m_dataIdx;
}

// Expects the read position to be inside the data, which parseBody checks first. The position
// stops on the line feed, not after it, and the next skipBlanks passes it. A carriage return
// before the feed stays in the line and is trimmed later.
void Properties::takeLine(std::string& line)
{
    const char* bytes = reinterpret_cast<const char*>(m_data->getBytes());
    const int64_t start = *m_dataIdx;
    const int64_t limit = std::min(m_data->getSize(), start + kMaxPropertyLineLength);
    const char* feed = static_cast<const char*>(std::memchr(bytes + start, '\n', size_t(limit - start)));
    const int64_t end = feed != nullptr ? int64_t(feed - bytes) : limit;
    *m_dataIdx = end;
    // A line is a C text: it ends at a zero byte, though the read position goes on to the line's end.
    const char* zero = static_cast<const char*>(std::memchr(bytes + start, 0, size_t(end - start)));
    line.assign(bytes + start, zero != nullptr ? size_t(zero - (bytes + start)) : size_t(end - start));
}

void Properties::addChild(const std::string& name, const std::string& id, const std::string& parentId, int depth)
{
    if (depth >= kMaxDepth) {
        // Too deep to be a real file: nothing after this header is read.
        *m_dataIdx = m_data->getSize();
        return;
    }
    Properties* child = new (std::nothrow) Properties(m_data, m_dataIdx, name, id, parentId, this, depth + 1);
    if (child != nullptr)
        m_namespaces.push_back(child);
}

// Reads lines until a closing brace, the end of the data or a line that cannot be used. An
// ordinary line is a property, a variable, a nested header or a name with an optional value.
// Children take their bodies through the same read position, so it must be right both before and
// after addChild.
void Properties::parseBody(int depth)
{
    const int64_t size = m_data->getSize();
    bool inComment = false;
    std::string line;
    std::string variable;
    while (true) {
        skipBlanks();
        if (*m_dataIdx >= size)
            return;
        const int64_t lineStart = *m_dataIdx;
        takeLine(line);
        const std::string_view text(line);

        if (inComment) {
            // The rest of the closing line is dropped with the comment.
            if (startsWith(text, "*/") || endsWith(trim(text), "*/"))
                inComment = false;
            continue;
        }
        if (startsWith(text, "/*")) {
            inComment = true;
            continue;
        }
        if (startsWith(text, "//"))
            continue;

        // One pass for the marks that decide what the line is.
        size_t firstEquals = std::string_view::npos;
        size_t firstClose = std::string_view::npos;
        bool hasOpen = false;
        bool hasColon = false;
        for (size_t i = 0; i < text.size(); ++i) {
            switch (text[i]) {
            case '=':
                firstEquals = std::min(firstEquals, i);
                break;
            case '}':
                firstClose = std::min(firstClose, i);
                break;
            case '{':
                hasOpen = true;
                break;
            case ':':
                hasColon = true;
                break;
            default:
                break;
            }
        }

        // An '=' decides first, so a value may hold braces and colons. The name ends at the first
        // '=' after it, and later ones belong to the value: 'a = b=c' gives 'a' and 'b=c'.
        if (firstEquals != std::string_view::npos) {
            const size_t nameStart = text.find_first_not_of('=');
            if (nameStart == std::string_view::npos)
                return;
            const size_t nameEnd = text.find('=', nameStart);
            // Nothing after the "=": this namespace ends here and the enclosing one reads on.
            if (nameEnd == std::string_view::npos || nameEnd + 1 == text.size())
                return;
            const std::string_view name = trim(text.substr(nameStart, nameEnd - nameStart));
            std::string value(trim(text.substr(nameEnd + 1)));
            // '${speed} = 3' defines a variable, not a property. If an enclosing namespace already
            // has that variable, setVariable changes it there.
            if (variableReference(name, &variable))
                setVariable(variable.c_str(), value.c_str());
            else
                m_properties.push_back(Entry{std::string(name), std::move(value)});
            continue;
        }

        // skipBlanks removed leading blanks, so trim shortens only the end and firstClose still
        // counts from the line's start. True when the first '}' is also the last visible
        // character.
        const bool closesHere = firstClose != std::string_view::npos && firstClose + 1 == trim(text).size();

        Tokenizer tokens(text);
        std::string_view token;
        if (!tokens.next(" \t\n{", &token))
            return;
        const std::string name(trim(token));
        // This is the normal end of a nested body. Text after the brace on the same line is not
        // read.
        if (!name.empty() && name[0] == '}')
            return;
        std::string id;
        const bool hasId = tokens.next(":{", &token);
        if (hasId)
            id = std::string(trim(token));
        std::string parentId;
        if (hasColon && tokens.next("{", &token))
            parentId = std::string(trim(token));

        if (hasOpen) {
            // "name {}": the child reads its own closing brace from this line.
            if (closesHere)
                *m_dataIdx = lineStart + int64_t(firstClose);
            addChild(name, id, parentId, depth);
            if (closesHere) {
                // The child's read of its closing brace stopped at the line end; this step passes
                // the line feed.
                if (*m_dataIdx < size)
                    ++*m_dataIdx;
                if (*m_dataIdx >= size)
                    return;
            }
            continue;
        }

        // A header whose brace opens the next line.
        skipBlanks();
        if (*m_dataIdx < size && m_data->getBytes()[*m_dataIdx] == '{') {
            ++*m_dataIdx;
            addChild(name, id, parentId, depth);
            continue;
        }
        // 'speed 3' without '=' becomes the property 'speed' with the value '3', and a lone word
        // gets an empty value.
        m_properties.push_back(Entry{name, hasId ? id : std::string()});
    }
}

// Each id is looked up among direct children only, unlike getNamespace, and the first match wins.
// An empty list returns root itself.
Properties* Properties::findByIdPath(Properties* root, const std::vector<std::string>& ids)
{
    Properties* container = root;
    for (const std::string& id : ids) {
        Properties* match = nullptr;
        for (Properties* child : container->m_namespaces) {
            if (child->m_id == id) {
                match = child;
                break;
            }
        }
        if (match == nullptr)
            return nullptr;
        container = match;
    }
    return container;
}

// Lays other's content over this namespace: properties of the same name are replaced, new ones are
// appended. Resets the iteration of both namespaces.
void Properties::overlay(Properties* other)
{
    other->rewind();
    while (const char* name = other->getNextProperty())
        setString(name, other->getString());
    m_propertiesItr = -1;

    for (Properties* child : other->m_namespaces) {
        rewind();
        bool merged = false;
        for (Properties* mine : m_namespaces) {
            // A child is merged only when both name and id agree; otherwise it is added as a copy,
            // since other keeps and later deletes its own.
            if (mine->m_namespace == child->m_namespace && mine->m_id == child->m_id) {
                mine->overlay(child);
                merged = true;
            }
        }
        if (!merged) {
            Properties* copy = new (std::nothrow) Properties(*child);
            if (copy != nullptr) {
                copy->m_parent = this;
                m_namespaces.push_back(copy);
            }
        }
    }
}

// Null removes the path, any other pointer has its text copied. getPath treats a missing and an
// empty path alike.
void Properties::setDirectoryPath(const std::string* path)
{
    if (path == nullptr) {
        delete m_dirPath;
        m_dirPath = nullptr;
    } else if (m_dirPath == nullptr) {
        m_dirPath = new (std::nothrow) std::string(*path);
    } else {
        *m_dirPath = *path;
    }
}

// ---- Iteration

const char* Properties::getNamespace() const
{
    return m_namespace.c_str();
}

const char* Properties::getId() const
{
    return m_id.c_str();
}

// The position is the index of the last child returned, -1 before the first. Reaching the end
// returns null once and resets it, so the next call starts over.
Properties* Properties::getNextNamespace()
{
    if (m_namespacesItr + 1 < int64_t(m_namespaces.size()))
        return m_namespaces[size_t(++m_namespacesItr)];
    m_namespacesItr = -1;
    return nullptr;
}

// Also selects the property that getString and setString use when called without a name. The
// pointer is into the entry and is good until the properties change.
const char* Properties::getNextProperty()
{
    if (m_propertiesItr + 1 < int64_t(m_properties.size()))
        return m_properties[size_t(++m_propertiesItr)].name.c_str();
    m_propertiesItr = -1;
    return nullptr;
}

void Properties::rewind()
{
    m_propertiesItr = -1;
    m_namespacesItr = -1;
}

// Searches depth first: a child is tested before its own descendants, and those before the next
// sibling. This namespace itself is never the answer. Null is returned for a null id or no match.
Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const
{
    if (id == nullptr)
        return nullptr;
    for (Properties* child : m_namespaces) {
        const std::string& key = searchNames ? child->m_namespace : child->m_id;
        if (key == id)
            return child;
        if (recurse) {
            if (Properties* found = child->getNamespace(id, searchNames, true))
                return found;
        }
    }
    return nullptr;
}

// ---- Values

const std::string* Properties::findProperty(const char* name) const
{
    // name must not be null; the callers check that. The parser keeps repeated names, and this
    // search returns the first.
    for (const Entry& entry : m_properties) {
        if (entry.name == name)
            return &entry.value;
    }
    return nullptr;
}

// Null before the first getNextProperty and after it has run off the end.
const std::string* Properties::currentValue() const
{
    if (m_propertiesItr < 0 || m_propertiesItr >= int64_t(m_properties.size()))
        return nullptr;
    return &m_properties[size_t(m_propertiesItr)].value;
}

bool Properties::exists(const char* name) const
{
    return name != nullptr && findProperty(name) != nullptr;
}

// A '${name}' passed as the name reads the variable directly. A reference found in a value is
// resolved once; the variable's text is returned as it is, even if it looks like a reference. The
// result points into stored text or is defaultValue, so it must not be kept across changes.
const char* Properties::getString(const char* name, const char* defaultValue) const
{
    std::string variable;
    const std::string* value = nullptr;
    if (name != nullptr) {
        if (variableReference(name, &variable))
            return getVariable(variable.c_str(), defaultValue);
        value = findProperty(name);
    } else {
        value = currentValue();
    }
    if (value == nullptr)
        return defaultValue;
    if (variableReference(*value, &variable))
        return getVariable(variable.c_str(), defaultValue);
    return value->c_str();
}

// Without a name it writes the current property and returns false if there is none. With a name it
// replaces the first entry or appends one. A null value is stored as empty text.
bool Properties::setString(const char* name, const char* value)
{
    // Copied first: the value may point into this namespace's own entries.
    std::string text(value != nullptr ? value : "");
    if (name == nullptr) {
        if (m_propertiesItr < 0 || m_propertiesItr >= int64_t(m_properties.size()))
            return false;
        m_properties[size_t(m_propertiesItr)].value = std::move(text);
        return true;
    }
    for (Entry& entry : m_properties) {
        if (entry.name == name) {
            entry.value = std::move(text);
            return true;
        }
    }
    m_properties.push_back(Entry{name, std::move(text)});
    return true;
}

// Judges by the number of commas first, without checking that the parts are numbers: 'a,b' counts
// as VECTOR2. Without commas, '-1.5' and '5.' are NUMBER, while '.5', '+1', '1e3' and the empty
// text are STRING.
Properties::ValueType Properties::getType(const char* name) const
{
    const char* value = getString(name);
    if (value == nullptr)
        return ValueType::NONE;
    const std::string_view text(value);
    switch (std::count(text.begin(), text.end(), ',')) {
    case 0:
        break;
    case 1:
        return ValueType::VECTOR2;
    case 2:
        return ValueType::VECTOR3;
    case 3:
        return ValueType::VECTOR4;
    case 15:
        return ValueType::MATRIX;
    default:
        return ValueType::STRING;
    }
    size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return ValueType::STRING;
    bool seenPoint = false;
    for (++i; i < text.size(); ++i) {
        if (text[i] == '.' && !seenPoint)
            seenPoint = true;
        else if (text[i] < '0' || text[i] > '9')
            return ValueType::STRING;
    }
    return ValueType::NUMBER;
}

// Only the exact text 'true' is true; '1' and 'True' give false. defaultValue applies when
// getString returns null, not when the text is something else.
bool Properties::getBool(const char* name, bool defaultValue) const
{
    const char* value = getString(name);
    return value != nullptr ? std::strcmp(value, "true") == 0 : defaultValue;
}

// sscanf reads the leading number and ignores what follows, so '12px' gives 12. A missing
// property, an unreadable one and a stored 0 all give 0; use exists to tell a missing one apart.
int Properties::getInt(const char* name) const
{
    const char* value = getString(name);
    int result = 0;
    if (value == nullptr || std::sscanf(value, "%d", &result) != 1)
        return 0;
    return result;
}

long Properties::getLong(const char* name) const
{
    const char* value = getString(name);
    long result = 0;
    if (value == nullptr || std::sscanf(value, "%ld", &result) != 1)
        return 0;
    return result;
}

float Properties::getFloat(const char* name) const
{
    const char* value = getString(name);
    float result = 0.0f;
    if (value == nullptr || std::sscanf(value, "%f", &result) != 1)
        return 0.0f;
    return result;
}

// All sixteen numbers must be read, otherwise out becomes the identity. m is read only on success,
// as a failed scan leaves part of it unset. out may be null to test the text alone.
bool Properties::getMat4(const char* name, Mat4* out) const
{
    const char* value = getString(name);
    float m[16];
    const bool ok = value != nullptr &&
                    std::sscanf(value, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3],
                                &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14],
                                &m[15]) == 16;
    if (out != nullptr)
        *out = ok ? Mat4(m) : Mat4::IDENTITY;
    return ok;
}

bool Properties::getVec2(const char* name, Vec2* out) const
{
    return parseVec2(getString(name), out);
}

bool Properties::getVec3(const char* name, Vec3* out) const
{
    return parseVec3(getString(name), out);
}

bool Properties::getVec4(const char* name, Vec4* out) const
{
    return parseVec4(getString(name), out);
}

bool Properties::getQuaternionFromAxisAngle(const char* name, Quaternion* out) const
{
    return parseAxisAngle(getString(name), out);
}

bool Properties::getColor(const char* name, Vec3* out) const
{
    return parseColor(getString(name), out);
}

bool Properties::getColor(const char* name, Vec4* out) const
{
    return parseColor(getString(name), out);
}

bool Properties::getPath(const char* name, std::string* path) const
{
    const char* value = getString(name);
    if (value == nullptr)
        return false;
    FileUtils* files = FileUtils::getInstance();
    // The value as written goes first, so a file found that way wins over one in any directory
    // path.
    if (files->isFileExist(value)) {
        if (path != nullptr)
            *path = value;
        return true;
    }
    // Tries the nearest namespace first and then outwards. Path and value are joined without a
    // separator, so 'skins/' finds 'skins/a.png' but 'skins' would look for 'skinsa.png'. On
    // failure path is left unchanged.
    for (const Properties* space = this; space != nullptr; space = space->m_parent) {
        if (space->m_dirPath == nullptr || space->m_dirPath->empty())
            continue;
        std::string candidate = *space->m_dirPath + value;
        if (files->isFileExist(candidate)) {
            if (path != nullptr)
                *path = std::move(candidate);
            return true;
        }
    }
    return false;
}

// ---- Variables

const char* Properties::getVariable(const char* name, const char* defaultValue) const
{
    if (name == nullptr)
        return defaultValue;
    // The nearest definition wins, so an inner variable hides an outer one of the same name.
    for (const Properties* space = this; space != nullptr; space = space->m_parent) {
        if (space->m_variables == nullptr)
            continue;
        for (const Entry& entry : *space->m_variables) {
            if (entry.name == name)
                return entry.value.c_str();
        }
    }
    return defaultValue;
}

void Properties::setVariable(const char* name, const char* value)
{
    if (name == nullptr)
        return;
    // Copied before any entry is touched, because the value may be text that getVariable returned
    // from one of these entries.
    std::string text(value != nullptr ? value : "");
    // The outermost namespace that already has it keeps it.
    Entry* outermost = nullptr;
    for (Properties* space = this; space != nullptr; space = space->m_parent) {
        if (space->m_variables == nullptr)
            continue;
        for (Entry& entry : *space->m_variables) {
            if (entry.name == name) {
                outermost = &entry;
                // Leaves only the inner loop; the climb goes on, and a match further out replaces
                // this one.
                break;
            }
        }
    }
    if (outermost != nullptr) {
        outermost->value = std::move(text);
        return;
    }
    // The list is created with the first variable, so a null m_variables means that this namespace
    // has none.
    if (m_variables == nullptr) {
        m_variables = new (std::nothrow) std::vector<Entry>();
        if (m_variables == nullptr)
            return;
    }
    m_variables->push_back(Entry{name, std::move(text)});
}

// ---- Text parsers

bool Properties::parseVec2(const char* str, Vec2* out)
{
    float x = 0.0f, y = 0.0f;
    // '%f' skips blanks before a number, but the comma must follow the number directly: '1, 2' is
    // read and '1 ,2' is not. Text after the last number is ignored. The other vector parsers
    // behave the same way.
    const bool ok = str != nullptr && std::sscanf(str, "%f,%f", &x, &y) == 2;
    if (out != nullptr)
        *out = ok ? Vec2(x, y) : Vec2::ZERO;
    return ok;
}

bool Properties::parseVec3(const char* str, Vec3* out)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const bool ok = str != nullptr && std::sscanf(str, "%f,%f,%f", &x, &y, &z) == 3;
    if (out != nullptr)
        *out = ok ? Vec3(x, y, z) : Vec3::ZERO;
    return ok;
}

bool Properties::parseVec4(const char* str, Vec4* out)
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    const bool ok = str != nullptr && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &w) == 4;
    if (out != nullptr)
        *out = ok ? Vec4(x, y, z, w) : Vec4();
    return ok;
}

// The first three numbers are the axis and the fourth is the angle in degrees: '0,1,0,90' turns by
// about 1.571 radians around y. On failure out gets a default-constructed quaternion.
bool Properties::parseAxisAngle(const char* str, Quaternion* out)
{
    float x = 0.0f, y = 0.0f, z = 0.0f, degrees = 0.0f;
    const bool ok = str != nullptr && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &degrees) == 4;
    if (out != nullptr) {
        if (ok)
            Quaternion::createFromAxisAngle(Vec3(x, y, z), degrees * kDegreesToRadians, out);
        else
            *out = Quaternion();
    }
    return ok;
}

// Takes '#rrggbb', exactly seven characters, and scales each byte to 0..1. '#ff8000' gives 255,
// 128 and 0, stored as 1.0, about 0.502 and 0.0.
bool Properties::parseColor(const char* str, Vec3* out)
{
    unsigned int color = 0;
    const bool ok = str != nullptr && std::strlen(str) == 7 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1;
    if (out != nullptr) {
        if (ok)
            out->set(float((color >> 16) & 0xff) / 255.0f, float((color >> 8) & 0xff) / 255.0f,
                     float(color & 0xff) / 255.0f);
        else
            *out = Vec3::ZERO;
    }
    return ok;
}

// Takes '#rrggbbaa', nine characters, with the last byte going to the fourth component. The
// seven-character form is refused here, so a colour without that byte needs the Vec3 version.
bool Properties::parseColor(const char* str, Vec4* out)
{
    unsigned int color = 0;
    const bool ok = str != nullptr && std::strlen(str) == 9 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1;
    if (out != nullptr) {
        if (ok)
            out->set(float((color >> 24) & 0xff) / 255.0f, float((color >> 16) & 0xff) / 255.0f,
                     float((color >> 8) & 0xff) / 255.0f, float(color & 0xff) / 255.0f);
        else
            *out = Vec4();
    }
    return ok;
}

} // namespace gx
