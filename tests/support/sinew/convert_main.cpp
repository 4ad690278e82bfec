// gx-sinew-convert [--scramble] IN OUT: a JSON skeleton becomes a plain binary (scrambled with --scramble); a plain
// binary becomes scrambled and a scrambled one plain. Only OUT is written.

#include "tests/support/sinew/plain_writer.h"
#include "tests/support/sinew/scrambler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

// Reads IN whole, picks the conversion from its first visible character and writes OUT once a
// result exists. The exit code is 0 on success, 1 when reading, converting or writing fails and 2
// for wrong arguments.
int main(int argc, char** argv)
{
    bool scramble = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--scramble") == 0) {
        scramble = true;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: gx-sinew-convert [--scramble] IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[first], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gx-sinew-convert: cannot read %s\n", argv[first]);
        return 1;
    }
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t start = input.find_first_not_of(" \t\r\n");
    // An empty or blank input has no first character, so it takes the binary path.
    const bool json = start != std::string::npos && input[start] == '{';
    std::string error;
    gx::test::SkeletonBytes output;
    if (json) {
        output = gx::test::plainSkeletonFromJson(input, &error);
        // JSON gives a plain binary first, which a second conversion turns into the scrambled
        // form.
        if (scramble && !output.empty())
            output = gx::test::convertSkeletonBinary(output, &error);
    } else {
        // The direction follows from the input here, so --scramble changes nothing.
        output = gx::test::convertSkeletonBinary(gx::test::SkeletonBytes(input.begin(), input.end()), &error);
    }
    if (output.empty()) {
        std::fprintf(stderr, "gx-sinew-convert: %s: %s\n", argv[first], error.c_str());
        return 1;
    }
    // Opening truncates OUT, so it waits until the conversion has succeeded.
    std::ofstream out(argv[first + 1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(output.size()));
    if (!out) {
        std::fprintf(stderr, "gx-sinew-convert: cannot write %s\n", argv[first + 1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[first + 1], output.size());
    return 0;
}
