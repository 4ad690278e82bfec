#pragma once
// gx::Console: the debug console that serves script-registered commands and file uploads over TCP.

#include "gx/base/ref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gx {

/** Remote console: accepts clients on a thread of its own, runs their command lines and takes file uploads; owns "debug.log". */
class Console : public Ref
{
public:
    /** A named command with help text, a callback and optional sub-commands (copied deeply). */
    class Command
    {
    public:
        /** Receives the client's socket and the argument text. */
        using Callback = std::function<void(int fd, const std::string& args)>;

        Command();
        /** A command without callback or sub-commands. */
        Command(const std::string& name, const std::string& help);
        /** A command without sub-commands. */
        Command(const std::string& name, const std::string& help, const Callback& callback);
        Command(const Command& other);
        Command(Command&& other);
        Command& operator=(const Command& other);
        Command& operator=(Command&& other);
        ~Command();

        /** Copies the sub-command in, replacing one of the same name. */
        void addSubCommand(const Command& subCommand);
        /** The sub-command of that name, or null. */
        const Command* getSubCommand(const std::string& name) const;
        /** Removes the sub-command of that name, if any. */
        void delSubCommand(const std::string& name);

        /** Sends help for "help" or "-h", else runs the sub-command named by the first word, else this command. */
        void dispatch(int fd, const std::string& args) const;
        /** Sends the help text and the list of sub-commands that have help. */
        void sendHelp(int fd, const std::string& args) const;

        /** The command's name. */
        const std::string& getName() const { return m_name; }
        /** The command's help text. */
        const std::string& getHelp() const { return m_help; }
        /** The command's callback; may be empty. */
        const Callback& getCallback() const { return m_callback; }

        /** When set, the callback is posted to the main thread instead of running on the listener thread. */
        void setRunsOnMainThread(bool runsOnMainThread) { m_runsOnMainThread = runsOnMainThread; }
        /** Whether the callback is posted to the main thread. */
        bool runsOnMainThread() const { return m_runsOnMainThread; }

    private:
        void runCallback(int fd, const std::string& args) const;

        std::string m_name;
        std::string m_help;
        Callback m_callback;
        bool m_runsOnMainThread = false;
        // Sorted, so help lists come out in name order.
        std::map<std::string, std::unique_ptr<Command>> m_subCommands;
    };

    /** The helpers commands use to answer a client. */
    class Utility
    {
    public:
        /** Sends the bytes in chunks of at most 512; refuses a buffer that is exactly the prompt. Returns the bytes sent. */
        static int64_t sendToConsole(int fd, const void* buffer, size_t length);
        /** Formats printf-style (cut at 16,385 characters) and sends the text with sendToConsole. */
        static int64_t printToConsole(int fd, const char* format, ...)
#if defined(__GNUC__)
            __attribute__((format(printf, 2, 3)))
#endif
            ;
        /** Sends the prompt "> ". */
        static int64_t sendPrompt(int fd);
        /** The fields between delimiters; empty inner fields are kept, a trailing delimiter adds none. */
        static std::vector<std::string> split(const std::string& text, char delimiter);
        /** The text without white space at either end. */
        static std::string trim(const std::string& text);
    };

    /** Hands a function to the main thread. */
    using MainThreadPoster = std::function<void(std::function<void()>)>;

    /** Clients served at once; further connections are closed at once. */
    static constexpr size_t kMaxClients = 32;
    /** Default cap on an upload's decoded size (16 MiB). */
    static constexpr size_t kDefaultMaxUploadSize = 16u * 1024u * 1024u;

    /** Opens "debug.log" in the writable directory: the process's first open of it empties it, a later one adds
     *  to it. */
    Console();
    /** Stops listening, deletes the commands and closes "debug.log". */
    ~Console() override;

    /** The character that separates commands on one line ('|'). */
    virtual char getCommandSeparator() const;
    /** Sets the character that separates commands on one line. */
    virtual void setCommandSeparator(char separator);

    /** The highest TCP port. */
    static constexpr int kHighestPort = 65535;

    /** Binds the port, 0 (any free one) to kHighestPort, on the bind address (loopback by default) and starts
     *  listening; false on failure. */
    bool listenOnTCP(int port);
    /** Serves clients of a listening socket, which the console then owns; false (descriptor left to the caller)
     *  while running or for a descriptor that is not a listening socket. */
    bool listenOnFileDescriptor(int fd);
    /** Stops the listener thread and closes every socket; the console may listen again afterwards. */
    void stop();

    /** Registers a copy of the command, replacing one of the same name. */
    void addCommand(const Command& command);
    /** Removes the command of that name, if any. */
    void delCommand(const std::string& name);

    /** The address the next listenOnTCP binds; empty means loopback, "0.0.0.0" or "::" every interface. */
    void setBindAddress(const std::string& address);
    /** Whether the last successful listenOnTCP bound an IPv6 address. */
    bool isIpv6Server() const { return m_isIpv6Server.load(); }

    /** Sets the largest decoded size an upload may have; larger uploads are refused and removed. */
    void setMaxUploadSize(size_t bytes) { m_maxUploadSize.store(bytes); }
    /** The largest decoded size an upload may have. */
    size_t getMaxUploadSize() const { return m_maxUploadSize.load(); }

    /** Log lines are not mirrored to clients: this does nothing. */
    void log(const char* text);

    /** Replaces how main-thread commands reach the main thread (null: the scheduler the main thread updates). */
    static void setMainThreadPoster(MainThreadPoster poster);

private:
    struct Client;

    void run();
    void acceptClients(std::vector<std::unique_ptr<Client>>& clients);
    bool readClient(Client& client);
    void processInput(Client& client, bool atEnd);
    bool processLine(Client& client, bool atEnd);
    bool processUploadName(Client& client, bool atEnd);
    bool processUploadData(Client& client, bool atEnd);
    bool processDrain(Client& client);
    bool finishUpload(Client& client, bool keepFile);
    void runLine(int fd, const std::string& line);
    bool performCommand(int fd, const std::string& commandText, std::string& outError);
    void wake();
    void joinFinishedThread();

    std::atomic<char> m_commandSeparator{'|'};
    int m_listenSocket = -1;
    // Written by stop to cut the listener's wait short.
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_endThread{false};
    std::atomic<bool> m_isIpv6Server{false};
    std::atomic<size_t> m_maxUploadSize{kDefaultMaxUploadSize};
    // Commands are added on the main thread while the listener looks them up; a running command keeps its copy alive.
    mutable std::mutex m_commandsMutex;
    std::unordered_map<std::string, std::shared_ptr<const Command>> m_commands;
    std::string m_bindAddress;
    std::FILE* m_logFile = nullptr;
};

} // namespace gx
