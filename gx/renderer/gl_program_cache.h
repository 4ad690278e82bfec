#pragma once
// gx::GLProgramCache: the process-wide table of GL programs by key, with the 35 built-in programs.

#include "gx/base/ref.h"

#include <string>
#include <unordered_map>

namespace gx {

class EventListenerCustom;
class GLProgram;

/**
 * Programs by key. The first getInstance compiles the built-in programs (GL context current); programs made from
 * shader files by the program states are entered too. After a lost context reloadDefaultGLPrograms rebuilds the
 * built-ins in place, keeping the objects their holders have; a loaded configuration file rebuilds the lit ones.
 */
class GLProgramCache : public Ref
{
public:
    /** The cache; the first call builds it with every built-in program. */
    static GLProgramCache* getInstance();
    /** Releases the cache and its programs; the next getInstance builds a new one. */
    static void destroyInstance();

    /** An empty cache; init loads the built-ins. */
    GLProgramCache();
    ~GLProgramCache() override;

    /** Loads the built-ins and rebuilds the lit programs whenever "config_file_loaded" is dispatched. */
    bool init();
    /** Builds and enters each built-in program whose key is not in the cache yet. */
    void loadDefaultGLPrograms();
    /** Resets and rebuilds every built-in program under its key, keeping the program objects. */
    void reloadDefaultGLPrograms();
    /** The same for the five lit programs only, with the configuration's current light counts. */
    void reloadDefaultGLProgramsRelativeToLights();
    /** Initialises, links and resolves a program with the sources of built-in type 0 to 34; other types do
     *  nothing. */
    void compileDefaultGLProgram(GLProgram* program, int type);

    /** The program under the key, or null. */
    GLProgram* getGLProgram(const std::string& key) const;
    /** Stores the program (retained) under the key, releasing one stored there before; a null program leaves the
     *  key without a program. */
    void addGLProgram(GLProgram* program, const std::string& key);

private:
    void reloadTypes(int first, int last);

    std::unordered_map<std::string, GLProgram*> m_programs;
    EventListenerCustom* m_configListener = nullptr;
};

} // namespace gx
