#include "gx/services/console.h"

#include "gx/files/file_utils.h"
#include "gx/base/base64.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/scheduler.h"
#include "gx/base/string_utils.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <set>

namespace gx {

namespace {

constexpr char kPrompt[] = "> ";
constexpr size_t kPromptLength = sizeof(kPrompt) - 1;
constexpr size_t kSendChunkSize = 512;
constexpr size_t kPrintBufferSize = 16386;
constexpr size_t kMaxLineLength = 511;
constexpr size_t kMaxNameLength = 511;
constexpr size_t kUploadGroupSize = 4;
// A client's unconsumed bytes; always more than a whole line, so a full buffer can be consumed.
constexpr size_t kInputCapacity = 4096;
constexpr int kListenBacklog = 50;
constexpr int kWaitMilliseconds = 1000;
// A client that stops reading holds the listener thread at most this long per send.
constexpr int kSendTimeoutSeconds = 5;

// Whether this process has not opened the log at this path before: only a run's first open empties the previous
// run's log, and a console made again later in the run adds to it, so no line the run wrote is lost.
bool firstOpenInThisRun(const std::string& path)
{
    static std::mutex* mutex = new std::mutex();
    static std::set<std::string>* opened = new std::set<std::string>();
    std::lock_guard<std::mutex> lock(*mutex);
    return opened->insert(path).second;
}

#if defined(MSG_NOSIGNAL)
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

constexpr char kUnknownCommand[] = "Unknown command. Type 'help' for options\n";
constexpr char kInvalidArgs[] = "upload: invalid args! Type 'help' for options\n";
constexpr char kInvalidFileName[] = "upload: invalid file name!\n";
constexpr char kCannotCreateFile[] = "can't create file!\n";
constexpr char kFileTooLarge[] = "upload: file too large!\n";

std::mutex& posterMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

Console::MainThreadPoster& poster()
{
    static auto* poster = new Console::MainThreadPoster();
    return *poster;
}

void postToMainThread(std::function<void()> function)
{
    Console::MainThreadPoster current;
    {
        std::lock_guard<std::mutex> lock(posterMutex());
        current = poster();
    }
    if (current) {
        current(std::move(function));
        return;
    }
    // The listener thread may not read the director: the scheduler is reached through the main thread's slot.
    if (!detail::postToMainThread(std::move(function)))
        gx::log("Console: no main-thread scheduler; a command is dropped");
}

// Taken on the first upload and kept for the life of the process.
const std::string& uploadDirectory()
{
    static const std::string directory = FileUtils::getInstance()->getWritablePath();
    return directory;
}

// A plain name inside the upload directory: no separators, no parent or hidden names, none of the reserved characters.
bool isValidUploadName(const std::string& name)
{
    static constexpr char kRejected[] = ":/\\?%*<>\"|\r\n\t";
    if (name.empty() || name[0] == '.' || name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        if (c == '\0' || std::memchr(kRejected, c, sizeof(kRejected) - 1))
            return false;
    }
    return true;
}

int64_t sendAll(int fd, const char* bytes, size_t length)
{
    int64_t total = 0;
    size_t offset = 0;
    while (offset < length) {
        const size_t chunk = std::min(kSendChunkSize, length - offset);
        const ssize_t sent = ::send(fd, bytes + offset, chunk, kSendFlags);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return total > 0 ? total : sent;
        total += sent;
        offset += static_cast<size_t>(sent);
    }
    return total;
}

void sendText(int fd, const std::string& text)
{
    Console::Utility::sendToConsole(fd, text.data(), text.size());
}

void setCloseOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void setNonBlocking(int fd, bool nonBlocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

// Points the resolver's wildcard entry at the bind address, loopback when none is set; false when the text
// is not an address of this entry's family (the entry is then skipped rather than left on every interface).
bool setBindTarget(addrinfo* entry, const std::string& address)
{
    if (entry->ai_family == AF_INET) {
        auto* ipv4 = reinterpret_cast<sockaddr_in*>(entry->ai_addr);
        if (address.empty()) {
            ipv4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return true;
        }
        return ::inet_pton(AF_INET, address.c_str(), &ipv4->sin_addr) == 1;
    }
    if (entry->ai_family == AF_INET6) {
        auto* ipv6 = reinterpret_cast<sockaddr_in6*>(entry->ai_addr);
        if (address.empty()) {
            ipv6->sin6_addr = in6addr_loopback;
            return true;
        }
        return ::inet_pton(AF_INET6, address.c_str(), &ipv6->sin6_addr) == 1;
    }
    return false;
}

} // namespace

// ---- Command

Console::Command::Command() = default;

Console::Command::Command(const std::string& name, const std::string& help) : m_name(name), m_help(help) {}

Console::Command::Command(const std::string& name, const std::string& help, const Callback& callback)
    : m_name(name), m_help(help), m_callback(callback)
{
}

Console::Command::Command(const Command& other)
    : m_name(other.m_name),
      m_help(other.m_help),
      m_callback(other.m_callback),
      m_runsOnMainThread(other.m_runsOnMainThread)
{
    for (const auto& entry : other.m_subCommands)
        m_subCommands.emplace(entry.first, std::make_unique<Command>(*entry.second));
}

Console::Command::Command(Command&& other) = default;

Console::Command& Console::Command::operator=(const Command& other)
{
    if (this != &other) {
        Command copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Console::Command& Console::Command::operator=(Command&& other) = default;

Console::Command::~Command() = default;

void Console::Command::addSubCommand(const Command& subCommand)
{
    m_subCommands[subCommand.getName()] = std::make_unique<Command>(subCommand);
}

const Console::Command* Console::Command::getSubCommand(const std::string& name) const
{
    auto it = m_subCommands.find(name);
    return it == m_subCommands.end() ? nullptr : it->second.get();
}

void Console::Command::delSubCommand(const std::string& name)
{
    m_subCommands.erase(name);
}

void Console::Command::dispatch(int fd, const std::string& args) const
{
    const size_t space = args.find(' ');
    const std::string key = (space != std::string::npos && space > 0) ? args.substr(0, space) : args;
    if (key == "help" || key == "-h") {
        sendHelp(fd, args);
        return;
    }
    auto it = m_subCommands.find(key);
    if (it != m_subCommands.end())
        it->second->runCallback(fd, args);
    else
        runCallback(fd, args);
}

void Console::Command::sendHelp(int fd, const std::string& /*args*/) const
{
    if (!m_help.empty())
        sendText(fd, m_help + "\n");
    for (const auto& entry : m_subCommands) {
        const Command& sub = *entry.second;
        if (sub.m_help.empty())
            continue;
        std::string line = "\t" + entry.first + getTabs(3 - static_cast<int>(entry.first.size() / 8));
        line += sub.m_help;
        line += '\n';
        sendText(fd, line);
    }
}

void Console::Command::runCallback(int fd, const std::string& args) const
{
    if (!m_callback)
        return;
    if (m_runsOnMainThread) {
        // The listener may close the client before the main thread runs this, and the number may then name
        // another client or a file: the callback gets a descriptor of its own for this client's socket, closed
        // once it has run (or when the post is dropped). A departed client's sends then fail harmlessly.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) {
            gx::log("Console: cannot hand '%s' to the main thread: %s", m_name.c_str(), std::strerror(errno));
            return;
        }
        std::shared_ptr<const int> socket(new int(own), [](const int* descriptor) {
            ::close(*descriptor);
            delete descriptor;
        });
        postToMainThread([callback = m_callback, socket, args] { callback(*socket, args); });
        return;
    }
    m_callback(fd, args);
}

// ---- Utility

int64_t Console::Utility::sendToConsole(int fd, const void* buffer, size_t length)
{
    if (!buffer || length == 0)
        return 0;
    if (length == kPromptLength && std::memcmp(buffer, kPrompt, kPromptLength) == 0) {
        std::fputs("bad parameter error: a buffer is the prompt string.\n", stderr);
        return 0;
    }
    return sendAll(fd, static_cast<const char*>(buffer), length);
}

int64_t Console::Utility::printToConsole(int fd, const char* format, ...)
{
    if (!format)
        return 0;
    char buffer[kPrintBufferSize];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length <= 0)
        return 0;
    return sendToConsole(fd, buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

int64_t Console::Utility::sendPrompt(int fd)
{
    return sendAll(fd, kPrompt, kPromptLength);
}

std::vector<std::string> Console::Utility::split(const std::string& text, char delimiter)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::string Console::Utility::trim(const std::string& text)
{
    static constexpr char kWhiteSpace[] = " \t\r\n\v\f";
    const size_t last = text.find_last_not_of(kWhiteSpace);
    if (last == std::string::npos)
        return std::string();
    const size_t first = text.find_first_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// ---- Console

// One connected client. Bytes are read without blocking and kept until they form a whole request, so a
// client that sends half a line or stops mid-upload never holds up the others:
//   Line        a command line: up to a line feed, or 511 bytes; "upload " switches to UploadName
//   UploadName  the file name, up to a space (or a line feed, which makes it invalid), or 511 bytes
//   UploadData  groups of 4 base64 characters, until a group holds a line feed
//   Drain       the rest of a refused upload line, discarded up to its line feed
struct Console::Client
{
    enum class Mode
    {
        kLine,
        kUploadName,
        kUploadData,
        kDrain,
    };

    int fd = -1;
    std::string input;
    Mode mode = Mode::kLine;
    std::FILE* upload = nullptr;
    std::string uploadPath;
    std::string uploadTempPath;
    uint64_t uploadBytes = 0;
};

Console::Console()
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->getWritablePath() + "debug.log";
    m_logFile = std::fopen(files->getSuitableFOpen(path).c_str(), firstOpenInThisRun(path) ? "wb" : "ab");
    if (m_logFile)
        detail::setLogFile(m_logFile);
}

Console::~Console()
{
    stop();
    joinFinishedThread();
    {
        std::lock_guard<std::mutex> lock(m_commandsMutex);
        m_commands.clear();
    }
    if (m_logFile) {
        detail::releaseLogFile(m_logFile);
        std::fclose(m_logFile);
        m_logFile = nullptr;
    }
}

char Console::getCommandSeparator() const
{
    return m_commandSeparator.load();
}

void Console::setCommandSeparator(char separator)
{
    m_commandSeparator.store(separator);
}

bool Console::listenOnTCP(int port)
{
    // The resolver would take a larger number modulo 65536 and bind a port nobody asked for.
    if (port < 0 || port > kHighestPort) {
        gx::log("Console: port %d is outside 0 to %d", port, kHighestPort);
        return false;
    }
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* results = nullptr;
    const int resolved = ::getaddrinfo(nullptr, service.c_str(), &hints, &results);
    if (resolved != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s\n", service.c_str(), ::gai_strerror(resolved));
        return false;
    }

    int fd = -1;
    int family = AF_UNSPEC;
    int lastError = EADDRNOTAVAIL;
    for (addrinfo* entry = results; entry; entry = entry->ai_next) {
        if (!setBindTarget(entry, m_bindAddress))
            continue;
        fd = ::socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        setCloseOnExec(fd);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (::bind(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
            family = entry->ai_family;
            break;
        }
        lastError = errno;
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(results);
    if (fd < 0) {
        std::fprintf(stderr, "net_listen: %s\n", std::strerror(lastError));
        return false;
    }
    if (::listen(fd, kListenBacklog) != 0) {
        std::fprintf(stderr, "net_listen: %s\n", std::strerror(errno));
        ::close(fd);
        return false;
    }

    // The bound address and port, so port 0 reports the one the system chose.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof(bound);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    char text[INET6_ADDRSTRLEN] = {};
    const bool ipv6 = family == AF_INET6;
    if (ipv6) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(&bound);
        if (::inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof(text)))
            gx::log("Console: IPV6 server is listening on [%s]:%d", text, ntohs(address->sin6_port));
        else
            std::perror("inet_ntop");
    } else {
        const auto* address = reinterpret_cast<const sockaddr_in*>(&bound);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)))
            gx::log("Console: IPV4 server is listening on %s:%d", text, ntohs(address->sin_port));
        else
            std::perror("inet_ntop");
    }

    if (!listenOnFileDescriptor(fd)) {
        ::close(fd);
        return false;
    }
    m_isIpv6Server.store(ipv6);
    return true;
}

bool Console::listenOnFileDescriptor(int fd)
{
    bool expected = false;
    // Claimed before the thread starts, so a second call made at once is refused.
    if (!m_running.compare_exchange_strong(expected, true)) {
        gx::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // Only a listening socket: any other descriptor (a file, another subsystem's connection) would be taken over
    // and closed by the console's thread.
    int accepting = 0;
    socklen_t length = sizeof(accepting);
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) != 0 || !accepting) {
        gx::log("Console: descriptor %d is not a listening socket", fd);
        m_running.store(false);
        return false;
    }
    joinFinishedThread();

    m_listenSocket = fd;
    setCloseOnExec(fd);
    // accept must not block when a client gives up between the wake-up and the call.
    setNonBlocking(fd, true);
    if (::pipe(m_wakePipe) == 0) {
        for (int end : m_wakePipe) {
            setCloseOnExec(end);
            setNonBlocking(end, true);
        }
    } else {
        // Without it, stop waits for the one-second wake-up instead.
        m_wakePipe[0] = m_wakePipe[1] = -1;
    }
    m_endThread.store(false);
    m_thread = std::thread(&Console::run, this);
    return true;
}

void Console::stop()
{
    if (!m_running.load()) {
        joinFinishedThread();
        return;
    }
    m_endThread.store(true);
    wake();
    joinFinishedThread();
}

void Console::addCommand(const Command& command)
{
    auto copy = std::make_shared<const Command>(command);
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    m_commands[command.getName()] = std::move(copy);
}

void Console::delCommand(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_commandsMutex);
    m_commands.erase(name);
}

void Console::setBindAddress(const std::string& address)
{
    m_bindAddress = address;
}

void Console::log(const char* /*text*/) {}

void Console::setMainThreadPoster(MainThreadPoster newPoster)
{
    std::lock_guard<std::mutex> lock(posterMutex());
    poster() = std::move(newPoster);
}

void Console::wake()
{
    if (m_wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_wakePipe[1], &byte, 1);
    }
}

void Console::joinFinishedThread()
{
    // A command that stops the console runs on the listener thread, which cannot join itself; the next
    // listen or the destructor joins it.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    m_thread.join();
    for (int& end : m_wakePipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void Console::run()
{
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<pollfd> waits;
    std::vector<size_t> dropped;
    while (!m_endThread.load()) {
        waits.clear();
        waits.push_back({m_wakePipe[0], POLLIN, 0});
        waits.push_back({m_listenSocket, POLLIN, 0});
        for (const auto& client : clients)
            waits.push_back({client->fd, POLLIN, 0});
        const size_t clientCount = clients.size();

        const int ready = ::poll(waits.data(), static_cast<nfds_t>(waits.size()), kWaitMilliseconds);
        if (ready < 0) {
            if (errno != EINTR)
                gx::log("Abnormal error in select()\n");
            continue;
        }
        if (ready == 0)
            continue;

        if (waits[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wakePipe[0], drain, sizeof(drain)) > 0) {
            }
        }
        // A listening descriptor that is invalid or failed would wake every round; end instead of spinning.
        if (waits[1].revents & (POLLERR | POLLNVAL)) {
            gx::log("Abnormal error in select()\n");
            break;
        }
        if (waits[1].revents & POLLIN)
            acceptClients(clients);

        dropped.clear();
        for (size_t i = 0; i < clientCount; ++i) {
            if (waits[i + 2].revents == 0)
                continue;
            if (!readClient(*clients[i]))
                dropped.push_back(i);
        }
        for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
            Client& client = *clients[*it];
            finishUpload(client, true);
            ::close(client.fd);
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    }

    for (const auto& client : clients) {
        finishUpload(*client, true);
        ::close(client->fd);
    }
    ::close(m_listenSocket);
    m_listenSocket = -1;
    m_endThread.store(false);
    m_running.store(false);
}

void Console::acceptClients(std::vector<std::unique_ptr<Client>>& clients)
{
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        const int fd = ::accept(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (clients.size() >= kMaxClients) {
            ::close(fd);
            continue;
        }
        setCloseOnExec(fd);
        // Some systems hand out accepted sockets non-blocking; sends block (with a timeout), reads never do.
        setNonBlocking(fd, false);
        const int on = 1;
#if defined(SO_NOSIGPIPE)
        ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof(on));
#endif
        // A reply is written in several small sends; the prompt must not wait for the previous one's ACK.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        timeval timeout{};
        timeout.tv_sec = kSendTimeoutSeconds;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

        auto client = std::make_unique<Client>();
        client->fd = fd;
        clients.push_back(std::move(client));
        Utility::sendPrompt(fd);
    }
}

bool Console::readClient(Client& client)
{
    char buffer[kInputCapacity];
    const size_t room = kInputCapacity - client.input.size();
    // Unreachable while every mode consumes a full buffer; a zero-length read would look like the peer's end.
    if (room == 0)
        return false;
    const ssize_t received = ::recv(client.fd, buffer, room, MSG_DONTWAIT);
    if (received < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (received == 0) {
        // The peer closed: what it sent before closing is still served.
        processInput(client, true);
        return false;
    }
    client.input.append(buffer, static_cast<size_t>(received));
    processInput(client, false);
    return true;
}

void Console::processInput(Client& client, bool atEnd)
{
    for (;;) {
        bool progressed = false;
        switch (client.mode) {
        case Client::Mode::kLine:
            progressed = processLine(client, atEnd);
            break;
        case Client::Mode::kUploadName:
            progressed = processUploadName(client, atEnd);
            break;
        case Client::Mode::kUploadData:
            progressed = processUploadData(client, atEnd);
            break;
        case Client::Mode::kDrain:
            progressed = processDrain(client);
            break;
        }
        if (!progressed)
            return;
    }
}

bool Console::processLine(Client& client, bool atEnd)
{
    std::string& input = client.input;
    if (input.empty())
        return false;

    static constexpr char kUpload[] = "upload";
    static constexpr size_t kUploadLength = sizeof(kUpload) - 1;
    if (input.size() >= kUploadLength && input.compare(0, kUploadLength, kUpload) == 0) {
        if (input.size() == kUploadLength && !atEnd)
            return false;
        const bool hasNext = input.size() > kUploadLength;
        const char next = hasNext ? input[kUploadLength] : '\n';
        input.erase(0, std::min(input.size(), kUploadLength + 1));
        if (next == ' ') {
            client.mode = Client::Mode::kUploadName;
            return true;
        }
        sendText(client.fd, kInvalidArgs);
        // The rest of a line such as "uploadx ..." is dropped rather than run as commands.
        if (next == '\n') {
            Utility::sendPrompt(client.fd);
        } else {
            client.mode = Client::Mode::kDrain;
        }
        return true;
    }

    std::string line;
    const size_t window = std::min(input.size(), kMaxLineLength);
    const auto* lineFeed = static_cast<const char*>(std::memchr(input.data(), '\n', window));
    if (lineFeed) {
        const size_t length = static_cast<size_t>(lineFeed - input.data());
        line = input.substr(0, length);
        input.erase(0, length + 1);
    } else if (input.size() >= kMaxLineLength || atEnd) {
        // A longer line is served in 511-byte chunks, each run as a line of its own.
        line = input.substr(0, window);
        input.erase(0, window);
    } else {
        return false;
    }
    runLine(client.fd, line);
    return true;
}

bool Console::processUploadName(Client& client, bool atEnd)
{
    std::string& input = client.input;
    const size_t window = std::min(input.size(), kMaxNameLength);
    size_t end = 0;
    while (end < window && input[end] != ' ' && input[end] != '\n')
        ++end;

    bool endedAtLineFeed = false;
    std::string name;
    if (end < window) {
        endedAtLineFeed = input[end] == '\n';
        name = input.substr(0, end);
        input.erase(0, end + 1);
    } else if (input.size() >= kMaxNameLength || atEnd) {
        name = input.substr(0, window);
        input.erase(0, window);
    } else {
        return false;
    }

    // A line feed inside the name is one of the rejected characters; the line ends with it, so nothing is drained.
    if (endedAtLineFeed || !isValidUploadName(name)) {
        sendText(client.fd, kInvalidFileName);
        if (endedAtLineFeed) {
            Utility::sendPrompt(client.fd);
            client.mode = Client::Mode::kLine;
        } else {
            client.mode = Client::Mode::kDrain;
        }
        return true;
    }

    // The bytes go to a hidden name of this client's (no upload can be named so) and replace the file only when
    // the upload ends, so a refused upload leaves an existing file as it was.
    const std::string path = uploadDirectory() + name;
    const std::string tempPath = uploadDirectory() + ".upload." + std::to_string(client.fd) + "." + name;
    const std::string systemPath = FileUtils::getInstance()->getSuitableFOpen(tempPath);
    // No following a planted link out of the directory, no blocking on a named pipe, regular files only.
    const int fd = ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    std::FILE* file = nullptr;
    if (fd >= 0) {
        struct stat status{};
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            setNonBlocking(fd, false);
            file = ::fdopen(fd, "wb");
        }
        if (!file)
            ::close(fd);
    }
    if (!file) {
        sendText(client.fd, kCannotCreateFile);
        client.mode = Client::Mode::kDrain;
        return true;
    }
    client.upload = file;
    client.uploadPath = path;
    client.uploadTempPath = tempPath;
    client.uploadBytes = 0;
    client.mode = Client::Mode::kUploadData;
    return true;
}

bool Console::processUploadData(Client& client, bool atEnd)
{
    std::string& input = client.input;
    const size_t maxBytes = m_maxUploadSize.load();
    size_t position = 0;
    bool finished = false;
    bool tooLarge = false;
    while (!finished && !tooLarge) {
        const size_t available = input.size() - position;
        const size_t window = std::min(available, kUploadGroupSize);
        const auto* lineFeed = static_cast<const char*>(std::memchr(input.data() + position, '\n', window));
        if (lineFeed) {
            // A short last group is not decoded; the file keeps what came before it.
            position = static_cast<size_t>(lineFeed - input.data()) + 1;
            finished = true;
            break;
        }
        if (available < kUploadGroupSize) {
            if (atEnd) {
                position = input.size();
                finished = true;
            }
            break;
        }
        unsigned char* decoded = nullptr;
        const int32_t length = base64DecodeAlloc(reinterpret_cast<const unsigned char*>(input.data() + position),
                                                 static_cast<uint32_t>(kUploadGroupSize), &decoded);
        position += kUploadGroupSize;
        if (length > 0) {
            if (client.uploadBytes + static_cast<uint64_t>(length) > maxBytes)
                tooLarge = true;
            else
                std::fwrite(decoded, 1, static_cast<size_t>(length), client.upload);
            client.uploadBytes += static_cast<uint64_t>(length);
        }
        MemoryPool::free(decoded);
    }
    input.erase(0, position);

    if (tooLarge) {
        finishUpload(client, false);
        sendText(client.fd, kFileTooLarge);
        client.mode = Client::Mode::kDrain;
        return true;
    }
    if (finished) {
        if (!finishUpload(client, true))
            sendText(client.fd, kCannotCreateFile);
        Utility::sendPrompt(client.fd);
        client.mode = Client::Mode::kLine;
        return true;
    }
    return position > 0;
}

bool Console::processDrain(Client& client)
{
    std::string& input = client.input;
    if (input.empty())
        return false;
    const size_t lineFeed = input.find('\n');
    if (lineFeed == std::string::npos) {
        input.clear();
        return true;
    }
    input.erase(0, lineFeed + 1);
    Utility::sendPrompt(client.fd);
    client.mode = Client::Mode::kLine;
    return true;
}

bool Console::finishUpload(Client& client, bool keepFile)
{
    if (!client.upload)
        return false;
    bool stored = std::ferror(client.upload) == 0;
    stored = std::fclose(client.upload) == 0 && stored;
    client.upload = nullptr;
    FileUtils* files = FileUtils::getInstance();
    const std::string tempPath = files->getSuitableFOpen(client.uploadTempPath);
    stored = stored && keepFile &&
             std::rename(tempPath.c_str(), files->getSuitableFOpen(client.uploadPath).c_str()) == 0;
    // A refused or failed upload leaves nothing behind, not a truncated file that looks complete.
    if (!stored)
        std::remove(tempPath.c_str());
    client.uploadPath.clear();
    client.uploadTempPath.clear();
    client.uploadBytes = 0;
    return stored;
}

void Console::runLine(int fd, const std::string& line)
{
    for (const std::string& field : Utility::split(line, m_commandSeparator.load())) {
        std::string error;
        if (!performCommand(fd, Utility::trim(field), error)) {
            sendText(fd, error);
            break;
        }
    }
    Utility::sendPrompt(fd);
}

bool Console::performCommand(int fd, const std::string& commandText, std::string& outError)
{
    const std::vector<std::string> words = Utility::split(commandText, ' ');
    if (words.empty()) {
        outError = kUnknownCommand;
        return false;
    }
    std::shared_ptr<const Command> command;
    {
        std::lock_guard<std::mutex> lock(m_commandsMutex);
        auto it = m_commands.find(Utility::trim(words[0]));
        if (it != m_commands.end())
            command = it->second;
    }
    if (!command) {
        outError = "Unknown command " + commandText + ". Type 'help' for options\n";
        return false;
    }
    std::string args;
    for (size_t i = 1; i < words.size(); ++i) {
        if (i > 1)
            args += ' ';
        args += Utility::trim(words[i]);
    }
    // Run outside the lock, so a command may add or remove commands.
    command->dispatch(fd, args);
    return true;
}

} // namespace gx
