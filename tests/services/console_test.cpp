/*
 * Drives a Console through client sockets and compares the exact bytes it answers, including the
 * "> " prompt that closes each request. The fixture starts a listening console with two echo
 * commands for each test, and a client first reads its greeting, so later reads begin at the first
 * reply. Reading the prompt doubles as synchronisation: files and posted functions are checked
 * only after it has arrived. The upload directory is shared by the fixture's tests, so files left
 * by one are visible to the next. The tests at the end exercise the text and send helpers and the
 * debug log without any client.
 */
#include "gx/services/console.h"

#include "gx/files/file_utils.h"
#include "gx/base/base64.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/console_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

namespace fs = std::filesystem;
using test::ConsoleClient;
using test::makeListener;

// Contains the prompt as well, so a comparison that ends in it also proves that the console is
// ready for the next line.
constexpr char kUnknownTail[] = ". Type 'help' for options\n> ";

// One writable directory for the whole run: the console keeps the upload directory for the process's life.
struct WritableDirectory
{
    WritableDirectory()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters. If it fails, path stays empty, and the tests check for that before they
        // use it.
        char pattern[] = "/tmp/gx_console_test_XXXXXX";
        if (::mkdtemp(pattern))
            path = std::string(pattern) + "/";
    }
    ~WritableDirectory()
    {
        // The overload with an error code keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    std::string path;
};

const std::string& writableDirectory()
{
    // Created on the first call and removed when the process's static objects are destroyed, so
    // every caller gets the same directory.
    static WritableDirectory directory;
    return directory.path;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // string too, so where a file must exist and be empty, existence needs a check of its own.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A port that was free a moment ago, for listenOnTCP.
int freePort()
{
    int port = 0;
    const int fd = makeListener(&port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// Builds a command that answers with its tag and the arguments it got: echo("a", "A") turns the
// line "a 1" into "A:1\n". The prompt after it comes from the console. The tag is captured by
// value because the command outlives this call.
Console::Command echo(const std::string& name, const std::string& tag)
{
    return Console::Command(name, "", [tag](int fd, const std::string& args) {
        const std::string text = tag + ":" + args + "\n";
        Console::Utility::sendToConsole(fd, text.data(), text.size());
    });
}

class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(writableDirectory().empty());
        // Set before the console is made, since constructing a Console opens debug.log in the
        // writable path.
        m_writablePath.emplace(writableDirectory());
        m_console = new Console();
        m_console->addCommand(echo("a", "A"));
        m_console->addCommand(echo("b", "B"));
        ASSERT_TRUE(listen());
    }

    void TearDown() override
    {
        // The console goes first, while the writable path it logs to is still in force. It is
        // given up through release(), not delete.
        m_console->release();
        Console::setMainThreadPoster(nullptr);
        m_writablePath.reset();
    }

    bool listen()
    {
        // Each call gets a new listener and overwrites m_port, so a test can stop the console,
        // call this again, and connect() reaches the new port.
        const int fd = makeListener(&m_port);
        return fd >= 0 && m_console->listenOnFileDescriptor(fd);
    }

    // A client that has read its greeting.
    std::unique_ptr<ConsoleClient> connect()
    {
        auto client = std::make_unique<ConsoleClient>(m_port);
        EXPECT_TRUE(client->connected());
        // Consuming the greeting shows that the console has admitted this client, and leaves
        // nothing in front of the first reply.
        EXPECT_EQ("> ", client->read(2));
        return client;
    }

    static std::string writable(const std::string& name) { return writableDirectory() + name; }

    Console* m_console = nullptr;
    int m_port = 0;
    std::optional<test::ScopedWritablePath> m_writablePath;
};

TEST_F(ConsoleTest, AnswersCommandLines)
{
    // An unknown command ends its line: "x | b" never reaches b, while "a|x y|b" still shows the
    // output of a and then quotes the whole piece "x y". An empty piece, as in "a||b", counts as
    // an unknown command without a name, but a wholly empty line only brings the prompt back.
    const struct
    {
        // Strings with a length, as the last row carries a zero byte. Its reply is the 16
        // characters of "Unknown command " plus the 3 bytes sent, hence 19.
        std::string line;
        std::string reply;
    } cases[] = {
        {"help\n", std::string("Unknown command help") + kUnknownTail},
        {"a 1 | b 2\n", "A:1\nB:2\n> "},
        {"x | b\n", std::string("Unknown command x") + kUnknownTail},
        {"a|x y|b\n", std::string("A:\nUnknown command x y") + kUnknownTail},
        {"a||b\n", "A:\nUnknown command. Type 'help' for options\n> "},
        {"\n", "> "},
        {"  a one\t\r\n", "A:one\n> "},
        {"a\n", "A:\n> "},
        {"uploadx rest of line\n", "upload: invalid args! Type 'help' for options\n> "},
        {"upload\n", "upload: invalid args! Type 'help' for options\n> "},
        {std::string("\xff\0z\n", 4), std::string("Unknown command \xff\0z", 19) + kUnknownTail},
    };
    auto client = connect();
    for (const auto& c : cases) {
        client->send(c.line);
        // Reads exactly the expected number of bytes. Since one client serves all rows, a surplus
        // byte would shift the next row's reply and fail there.
        EXPECT_EQ(c.reply, client->read(c.reply.size())) << c.line;
    }

    // With ';' as separator the '|' is ordinary text, so "2|3" reaches b as one argument.
    m_console->setCommandSeparator(';');
    EXPECT_EQ(';', m_console->getCommandSeparator());
    const std::string reply = "A:1\nB:2|3\n> ";
    client->send("a 1;b 2|3\n");
    EXPECT_EQ(reply, client->read(reply.size()));
}

TEST_F(ConsoleTest, AddReplacesAndDelRemoves)
{
    auto client = connect();
    // Made while the client is connected: a change to the command set applies to open sessions,
    // not just to later ones.
    m_console->addCommand(echo("a", "second"));
    client->send("a 1\n");
    EXPECT_EQ("second:1\n> ", client->read(11));
    m_console->delCommand("a");
    // Removing a name that was never added must be harmless.
    m_console->delCommand("never-added");
    client->send("a 1\n");
    const std::string reply = std::string("Unknown command a 1") + kUnknownTail;
    EXPECT_EQ(reply, client->read(reply.size()));
}

TEST_F(ConsoleTest, DispatchesSubCommandsAndSendsHelp)
{
    Console::Command top("c", "Top help", [](int fd, const std::string& args) {
        Console::Utility::printToConsole(fd, "own:%s\n", args.c_str());
    });
    // The sub-command's callback gets the arguments with its own name still in front, so "c add 5
    // 6" prints "sub:add 5 6". When no sub-command matches, the callback of c gets them instead.
    top.addSubCommand(Console::Command("add", "adds", [](int fd, const std::string& args) {
        Console::Utility::printToConsole(fd, "sub:%s\n", args.c_str());
    }));
    // Eight characters give 3 - 8 / 8 = 2 tabs, where the three letters of add give 3 - 0 = 3.
    top.addSubCommand(Console::Command("eightchr", "eight"));
    top.addSubCommand(Console::Command("twentyfour-characters-xx", "long"));
    top.addSubCommand(Console::Command("quiet", ""));
    m_console->addCommand(top);
    // The console holds a copy: later changes to the original do not reach it.
    top.delSubCommand("add");

    // A tab and the name, then 3 - length / 8 tabs: none from 24 characters on.
    const std::string help = "Top help\n\tadd\t\t\tadds\n\teightchr\t\teight\n\ttwentyfour-characters-xxlong\n> ";
    // A first argument of help or -h prints the whole list, and "c help add" does not narrow it to
    // one entry.
    const struct
    {
        std::string line;
        std::string reply;
    } cases[] = {
        {"c help\n", help},
        {"c -h\n", help},
        {"c help add\n", help},
        {"c add 5 6\n", "sub:add 5 6\n> "},
        {"c add\n", "sub:add\n> "},
        {"c other 1\n", "own:other 1\n> "},
        {"c\n", "own:\n> "},
        {"c eightchr\n", "> "},  // a sub-command without callback does nothing
    };
    auto client = connect();
    for (const auto& c : cases) {
        client->send(c.line);
        EXPECT_EQ(c.reply, client->read(c.reply.size())) << c.line;
    }
}

TEST_F(ConsoleTest, UploadsBase64IntoTheWritableDirectory)
{
    // Holds every byte value once, so a zero byte, a line feed or a high byte mishandled on the
    // way to the file would show.
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<char>(i));
    // base64Encode allocates the result and the caller owns it. It is copied into a string before
    // going back through MemoryPool::free.
    char* encoded = nullptr;
    const uint32_t encodedLength = base64Encode(reinterpret_cast<const unsigned char*>(allBytes.data()), 256, &encoded);
    const std::string allBytesText(encoded, encodedLength);
    MemoryPool::free(encoded);

    // In "QUJDRA" the group QUJD gives ABC and the two letters left over are dropped. In
    // "QQ==QUI=" the padding does not end the data: QQ== gives A, QUI= gives AB, together AAB.
    const struct
    {
        std::string name;
        std::string payload;
        std::string bytes;
    } cases[] = {
        {"x.bin", "aGVsbG8=", "hello"},
        {"all.bin", allBytesText, allBytes},
        {"short.bin", "QUJDRA", "ABC"},      // a short last group is not decoded
        {"groups.bin", "QQ==QUI=", "AAB"},   // each group decodes on its own
        {"crlf.txt", "QUJD\r", "ABC"},
        {"empty.bin", "", ""},
    };
    auto client = connect();
    for (const auto& c : cases) {
        client->send("upload " + c.name + " " + c.payload + "\n");
        // A successful upload answers with the prompt alone. It must be read before the file is,
        // since it marks the upload as finished.
        EXPECT_EQ("> ", client->read(2)) << c.name;
        EXPECT_EQ(c.bytes, readFile(writable(c.name))) << c.name;
    }
    // Names with a leading dot are refused for uploads, so a dot file found here could not have
    // been asked for by a client.
    for (const auto& entry : fs::directory_iterator(writableDirectory()))
        EXPECT_NE('.', entry.path().filename().string()[0]) << "no temporary file left: " << entry.path();

    // The file holds "hello" from the first row. Writing ABC over it without dropping the old
    // content would leave "ABClo".
    client->send("upload x.bin QUJD\n");
    EXPECT_EQ("> ", client->read(2));
    EXPECT_EQ("ABC", readFile(writable("x.bin"))) << "an upload replaces the file";
}

TEST_F(ConsoleTest, RefusesUnsafeUploadNames)
{
    // The directory has to exist, or "sub/x" could fail for want of a folder and not because of
    // its name. It also serves the upload to the plain name "sub" further down.
    fs::create_directories(writable("sub"));
    const std::string refused = "upload: invalid file name!\n> ";
    const std::string names[] = {"a/b", "../escape", "sub/x", "a\\b", "..", ".hidden", "a..b", "c:d", "a?b", "a%b",
                                 "a*b", "a<b", "a>b", "a\"b", "a|b", "a\tb", "a\rb", std::string("a\0b", 3)};
    auto client = connect();
    for (const std::string& name : names) {
        client->send("upload " + name + " QUJD\n");
        EXPECT_EQ(refused, client->read(refused.size())) << name;
    }
    // A line feed in the name ends the request: the name is refused and the next line is a command again.
    client->send("upload x.bin\na 1\n");
    EXPECT_EQ(refused + "A:1\n> ", client->read(refused.size() + 6));

    EXPECT_FALSE(fs::exists(writable("sub/x")));
    // The directory's path ends in a slash, so the first parent_path only strips that slash and
    // the second one reaches /tmp, where "../escape" would have landed.
    EXPECT_FALSE(fs::exists(fs::path(writableDirectory()).parent_path().parent_path() / "escape"));

    const std::string cannotCreate = "can't create file!\n> ";
    // This name passes the character check but is longer than the 255 bytes that common file
    // systems allow, so the failure comes from creating the file and has its own message.
    client->send("upload " + std::string(300, 'n') + " QUJD\n");
    EXPECT_EQ(cannotCreate, client->read(cannotCreate.size()));
    // An existing directory of that name cannot be replaced by a file, and must still be there
    // afterwards.
    client->send("upload sub QUJD\n");
    EXPECT_EQ(cannotCreate, client->read(cannotCreate.size()));
    EXPECT_TRUE(fs::is_directory(writable("sub")));
}

TEST_F(ConsoleTest, UploadThroughAPlantedLinkStaysInTheDirectory)
{
    const std::string outside = writable("outside");
    // create_symlink throws if the name exists, which it would when the test is repeated in the
    // same process with the same directory.
    fs::remove(writable("link.bin"));
    fs::create_directories(outside);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // upload starts.
    std::ofstream(outside + "/target") << "kept";
    fs::create_symlink(outside + "/target", writable("link.bin"));

    auto client = connect();
    client->send("upload link.bin QUJD\n");
    EXPECT_EQ("> ", client->read(2));
    EXPECT_EQ("kept", readFile(outside + "/target"));
    // The upload replaces the link itself with a regular file and does not write through it, which
    // is why the target still reads "kept".
    EXPECT_FALSE(fs::is_symlink(writable("link.bin")));
    EXPECT_EQ("ABC", readFile(writable("link.bin")));
}

TEST_F(ConsoleTest, RefusesUploadsOverTheCap)
{
    EXPECT_EQ(Console::kDefaultMaxUploadSize, m_console->getMaxUploadSize());
    // The cap counts decoded bytes: the eight characters QUJDREVG decode to the six bytes of
    // ABCDEF and are just accepted.
    m_console->setMaxUploadSize(6);
    std::ofstream(writable("big.bin")) << "previous";

    auto client = connect();
    client->send("upload six.bin QUJDREVG\n");
    EXPECT_EQ("> ", client->read(2));
    EXPECT_EQ("ABCDEF", readFile(writable("six.bin")));

    // Refused as soon as the cap is passed; the rest of the line is dropped and the old file stays.
    const std::string refused = "upload: file too large!\n> ";
    // QUJDREVGR0hJ alone decodes to nine bytes, past the cap of six. The 5000 characters after it
    // must neither repeat the refusal nor be run as commands, so the next reply belongs to "a 1".
    client->send("upload big.bin QUJDREVGR0hJ" + std::string(5000, 'Q') + "\na 1\n");
    EXPECT_EQ(refused + "A:1\n> ", client->read(refused.size() + 6));
    EXPECT_EQ("previous", readFile(writable("big.bin")));
}

TEST_F(ConsoleTest, ServesLongLinesIn511ByteChunks)
{
    auto client = connect();
    // The line has 600 characters. The first 511 are "a " and 509 times y, which run as a command.
    // The other 598 - 509 = 89 are then taken as a line of their own, and no command has that
    // name.
    client->send("a " + std::string(598, 'y') + "\n");
    const std::string reply = "A:" + std::string(509, 'y') + "\n> " + "Unknown command " + std::string(89, 'y') + kUnknownTail;
    EXPECT_EQ(reply, client->read(reply.size()));
}

TEST_F(ConsoleTest, ServesOthersWhileAClientStallsOrLeaves)
{
    auto stalling = connect();
    auto other = connect();

    // Half a line does not hold up the other client.
    stalling->send("a 1");
    other->send("b 2\n");
    EXPECT_EQ("B:2\n> ", other->read(6));
    // The line feed completes the half sent earlier, so the console must keep unfinished input for
    // each client separately.
    stalling->send("\n");
    EXPECT_EQ("A:1\n> ", stalling->read(6));

    // A client that leaves before its reply is written: the console survives the broken pipe.
    stalling->send("a 3\n");
    stalling->close();
    other->send("b 4\n");
    EXPECT_EQ("B:4\n> ", other->read(6));

    // An upload cut off by the client's end keeps the groups that arrived whole.
    auto uploading = connect();
    // No line feed follows, so the upload stays open while the other client gets its answer.
    uploading->send("upload cut.bin QUJDRA");
    other->send("b 5\n");
    EXPECT_EQ("B:5\n> ", other->read(6));
    // Closing only the writing side ends the upload and still lets the client read the prompt. Of
    // "QUJDRA" the one whole group is kept, which gives ABC.
    uploading->shutdownWriting();
    EXPECT_EQ("> ", uploading->read(2));
    EXPECT_TRUE(uploading->readsEnd());
    EXPECT_EQ("ABC", readFile(writable("cut.bin")));

    other->send("b 6\n");
    EXPECT_EQ("B:6\n> ", other->read(6));
}

TEST_F(ConsoleTest, BoundsSimultaneousClients)
{
    std::vector<std::unique_ptr<ConsoleClient>> clients;
    // Each connect() waits for the greeting, so all places are taken before the extra client
    // tries.
    for (size_t i = 0; i < Console::kMaxClients; ++i)
        clients.push_back(connect());
    // A client over the limit is disconnected without a greeting.
    ConsoleClient refused(m_port);
    EXPECT_TRUE(refused.readsEnd());

    clients.front()->close();
    // The console notices the departure on its own schedule; each try is a full round trip with it.
    bool admitted = false;
    for (int attempt = 0; attempt < 200 && !admitted; ++attempt) {
        ConsoleClient late(m_port);
        // A refused try reads the end of the stream and not the prompt, so the loop goes on until
        // the freed place is noticed or 200 tries are used up.
        admitted = late.read(2) == "> ";
    }
    EXPECT_TRUE(admitted);
    clients.back()->send("a 1\n");
    EXPECT_EQ("A:1\n> ", clients.back()->read(6));
}

TEST_F(ConsoleTest, RefusesASecondListenUntilStopped)
{
    auto client = connect();
    int secondPort = 0;
    const int second = makeListener(&secondPort);
    ASSERT_GE(second, 0);
    // A refused descriptor is not taken over, so closing it is left to the test.
    EXPECT_FALSE(m_console->listenOnFileDescriptor(second));
    ::close(second);
    EXPECT_NE(std::string::npos, readFile(writable("debug.log"))
                                     .find("Console already started. 'stop' it before calling 'listen' again\n"));

    m_console->stop();
    EXPECT_TRUE(client->readsEnd());
    // Stopping a console that is already stopped must do nothing.
    m_console->stop();

    // Commands survive a stop: "a" answers below without being added again.
    ASSERT_TRUE(listen());
    auto again = connect();
    again->send("a 1\n");
    EXPECT_EQ("A:1\n> ", again->read(6));
}

TEST_F(ConsoleTest, StopFromACommandEndsTheSession)
{
    // The command stops the console that is still running it. If stop() waited for the current
    // command to finish, it would wait for itself.
    m_console->addCommand(Console::Command("quit", "", [this](int, const std::string&) { m_console->stop(); }));
    auto client = connect();
    auto other = connect();
    client->send("quit\n");
    // The line that caused the stop still gets its prompt before its connection is closed.
    EXPECT_EQ("> ", client->read(2));
    EXPECT_TRUE(client->readsEnd());
    EXPECT_TRUE(other->readsEnd());
}

TEST_F(ConsoleTest, ListensOnTheLoopbackAddressByDefault)
{
    // The fixture's console is already listening and would refuse a second listen.
    m_console->stop();
    const int port = freePort();
    ASSERT_TRUE(m_console->listenOnTCP(port));
    EXPECT_FALSE(m_console->isIpv6Server());
    EXPECT_NE(std::string::npos, readFile(writable("debug.log"))
                                     .find("Console: IPV4 server is listening on 127.0.0.1:" + std::to_string(port) + "\n"));
    {
        ConsoleClient client(port);
        ASSERT_TRUE(client.connected());
        EXPECT_EQ("> ", client.read(2));
    }
    m_console->stop();

    m_console->setBindAddress("not an address");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_console->listenOnTCP(freePort()));
    // The message has to stand at position 0, so nothing else may be printed to stderr before it.
    EXPECT_EQ(0u, testing::internal::GetCapturedStderr().find("net_listen: "));

    m_console->setBindAddress("::1");
    const int ipv6Port = freePort();
    if (!m_console->listenOnTCP(ipv6Port))
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_TRUE(m_console->isIpv6Server());
    ConsoleClient client(ipv6Port, AF_INET6);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ("> ", client.read(2));
}

// 70000 would otherwise bind port 4464; a descriptor the console does not listen on stays its owner's.
TEST_F(ConsoleTest, RefusesPortsOutOfRangeAndDescriptorsThatDoNotListen)
{
    m_console->stop();
    for (int port : {-1, 65536, 70000})
        EXPECT_FALSE(m_console->listenOnTCP(port)) << port;
    EXPECT_NE(std::string::npos, readFile(writable("debug.log")).find("Console: port 70000 is outside 0 to 65535\n"));

    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(0, ::pipe(pipeEnds));
    const int unbound = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(unbound, 0);
    // In turn a pipe, which is no socket, a socket on which listen was never called, an invalid
    // number, and one far above any descriptor opened here.
    for (int fd : {pipeEnds[0], unbound, -1, 100000}) {
        EXPECT_FALSE(m_console->listenOnFileDescriptor(fd)) << fd;
        // Only the two descriptors the test opened can be asked about. fcntl returns -1 for a
        // closed one, which would mean the console had closed what it refused.
        if (fd >= 0 && fd < 100000) {
            EXPECT_NE(-1, ::fcntl(fd, F_GETFD)) << "descriptor " << fd << " stays open";
        }
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(unbound);

    // Refusals leave the console free to listen.
    ASSERT_TRUE(listen());
    auto client = connect();
    client->send("a 1\n");
    EXPECT_EQ("A:1\n> ", client->read(6));
}

TEST_F(ConsoleTest, MainThreadCommandsArePostedNotRun)
{
    // Guards the queue, as the poster need not be called on the test's own thread.
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    Console::setMainThreadPoster([&](std::function<void()> function) {
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(std::move(function));
    });
    Console::Command command = echo("m", "M");
    command.setRunsOnMainThread(true);
    m_console->addCommand(command);

    auto client = connect();
    client->send("m 7\n");
    // The prompt comes without "M:7" before it, so the command has not run. Its arrival also means
    // that the function has been posted.
    EXPECT_EQ("> ", client->read(2));
    std::function<void()> function;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(1u, posted.size());
        function = posted.front();
    }
    // Called outside the lock and on the test's thread. The output goes straight to the client's
    // socket, and no second prompt follows it.
    function();
    EXPECT_EQ("M:7\n", client->read(4));
    // The poster refers to the local mutex and queue, and TearDown clears it only after they are
    // gone.
    Console::setMainThreadPoster(nullptr);
}

TEST(ConsoleUtility, SplitsAndTrims)
{
    using Fields = std::vector<std::string>;
    // Separators at the front or side by side produce empty fields, but one at the end adds none:
    // "a|" has one field, and "|" has a single empty one.
    const struct
    {
        std::string text;
        Fields fields;
    } splits[] = {
        {"", {}},
        {"a", {"a"}},
        {"a|b", {"a", "b"}},
        {"a||b", {"a", "", "b"}},
        {"a|", {"a"}},
        {"|a", {"", "a"}},
        {"|", {""}},
        {" a | b ", {" a ", " b "}},
    };
    for (const auto& c : splits)
        EXPECT_EQ(c.fields, Console::Utility::split(c.text, '|')) << c.text;

    const struct
    {
        std::string text;
        std::string trimmed;
    } trims[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  a b \r\n", "a b"},
        {"\va\f", "a"},
        {"a", "a"},
        {std::string("x\0 ", 3), std::string("x\0", 2)},
    };
    for (const auto& c : trims)
        EXPECT_EQ(c.trimmed, Console::Utility::trim(c.text)) << c.text;
}

TEST(ConsoleUtility, SendsWholeBuffersButNeverAPromptBuffer)
{
    int pair[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    // recv may return fewer bytes than asked for, so this loops until the count is reached. On an
    // error or the end of the stream it returns what has arrived.
    const auto received = [&](size_t count) {
        std::string bytes(count, '\0');
        size_t got = 0;
        while (got < count) {
            const ssize_t n = ::recv(pair[1], &bytes[got], count - got, 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        return bytes.substr(0, got);
    };

    testing::internal::CaptureStderr();
    // The two prompt bytes are reserved for sendPrompt. As ordinary output they are refused with
    // 0, so a client can take them as the end of a reply.
    EXPECT_EQ(0, Console::Utility::sendToConsole(pair[0], "> ", 2));
    EXPECT_EQ("bad parameter error: a buffer is the prompt string.\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, Console::Utility::sendToConsole(pair[0], "", 0));
    EXPECT_EQ(2, Console::Utility::sendPrompt(pair[0]));
    EXPECT_EQ("> ", received(2));

    const std::string big(2000, 'b');
    EXPECT_EQ(2000, Console::Utility::sendToConsole(pair[0], big.data(), big.size()));
    // Had the refused buffer been sent after all, two extra bytes would be waiting and this
    // comparison would be off.
    EXPECT_EQ(big, received(2000));

    const std::string huge(20000, 'h');
    // Formatted output is cut at 16385 bytes, and the return value is the count sent, not the
    // 20000 that were formatted.
    EXPECT_EQ(16385, Console::Utility::printToConsole(pair[0], "%s", huge.c_str()));
    EXPECT_EQ(huge.substr(0, 16385), received(16385));
    EXPECT_EQ(4, Console::Utility::printToConsole(pair[0], "%d-%s", 7, "ab"));
    EXPECT_EQ("7-ab", received(4));

    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(ConsoleLogFile, OpensAnEmptyDebugLogAndClosesItWithTheConsole)
{
    // A folder no console of this process has logged to yet.
    const WritableDirectory directory;
    ASSERT_FALSE(directory.path.empty());
    // Declared after the directory and therefore destroyed before it, so the old writable path is
    // back before the folder is removed.
    const test::ScopedWritablePath writablePath(directory.path);
    const std::string path = directory.path + "debug.log";
    std::ofstream(path) << "lines of an earlier run\n";

    auto* console = new Console();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ("", readFile(path));

    const std::string longest(16381, 'q');
    gx::log("first %d", 1);
    gx::log("%s", longest.c_str());
    // Goes through the console's own log method and must not appear in the file, unlike gx::log.
    console->log("not mirrored anywhere");
    // Read while the console still has the log open, so each line must reach the file as it is
    // logged.
    EXPECT_EQ("first 1\n" + longest + "\n", readFile(path));

    console->release();
    // Releasing the console also withdraws the log file, so the gx::log call that follows must
    // leave it unchanged.
    EXPECT_EQ(nullptr, detail::logFile());
    gx::log("after the console");
    EXPECT_EQ("first 1\n" + longest + "\n", readFile(path));

    // A console made again in the same run (a director made anew) keeps what the run logged.
    console = new Console();
    gx::log("again");
    console->release();
    EXPECT_EQ("first 1\n" + longest + "\nagain\n", readFile(path));
}

} // namespace
} // namespace gx
