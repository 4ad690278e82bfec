// One small real call per outside library, so a missing or mislinked package fails here first.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <curl/curl.h>
#include <flatbuffers/flatbuffers.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <geos_c.h>
#include <jpeglib.h>
#include <libwebsockets.h>
#include <lz4.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <openssl/evp.h>
#include <png.h>
#include <polyclipping/clipper.hpp>
#include <rapidjson/document.h>
#include <rapidxml/rapidxml.hpp>
#include <tinyxml2.h>
#include <uthash.h>
#include <uv.h>
#include <xxhash.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// No separator is added, so the directory from TempDir has to end with one already.
std::string tempPath(const char* name)
{
    return ::testing::TempDir() + name;
}

} // namespace

TEST(LibrariesSmoke, CompressionAndHashing)
{
    const std::string text(1000, 'g');
    // The bound is the worst-case packed size, so compression cannot fail for lack of room.
    // LZ4_compress_default returns 0 on failure.
    std::vector<char> packed(LZ4_compressBound(static_cast<int>(text.size())));
    int packedSize = LZ4_compress_default(text.data(), packed.data(), static_cast<int>(text.size()),
                                          static_cast<int>(packed.size()));
    ASSERT_GT(packedSize, 0);
    std::string unpacked(text.size(), '\0');
    EXPECT_EQ(static_cast<int>(text.size()),
              LZ4_decompress_safe(packed.data(), unpacked.data(), packedSize, static_cast<int>(unpacked.size())));
    EXPECT_EQ(text, unpacked);

    // Fixed checksums of "abc". The last XXH32 argument is the seed, and another seed would give
    // another value.
    EXPECT_EQ(0x352441C2u, crc32(0, reinterpret_cast<const Bytef*>("abc"), 3));
    EXPECT_EQ(0x32D153FFu, XXH32("abc", 3, 0));

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    ASSERT_TRUE(EVP_Digest("abc", 3, digest, &digestSize, EVP_md5(), nullptr));
    // An MD5 digest is 16 bytes, so it takes 32 hex digits and a terminator. Each snprintf writes
    // two digits and a terminator that the next one overwrites; the last, at offset 30, ends the
    // string at index 32.
    char hex[33];
    for (unsigned int i = 0; i < digestSize; ++i)
        std::snprintf(hex + i * 2, 3, "%02x", digest[i]);
    EXPECT_STREQ("900150983cd24fb0d6963f7d28e17f72", hex);
}

TEST(LibrariesSmoke, ZipArchiveRoundTrip)
{
    const std::string path = tempPath("gx_smoke.zip");
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zip);
    ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zip, "a.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION));
    ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zip, "hello", 5));
    zipCloseFileInZip(zip);
    // Closing writes the archive's central directory, which unzOpen needs, so it must come before
    // the reading half.
    zipClose(zip, nullptr);

    unzFile unz = unzOpen(path.c_str());
    ASSERT_NE(nullptr, unz);
    // Locating the entry makes it the current file, which the open and read calls then work on.
    ASSERT_EQ(UNZ_OK, unzLocateFile(unz, "a.txt", 0));
    ASSERT_EQ(UNZ_OK, unzOpenCurrentFile(unz));
    // The read adds no terminator; the zero fill supplies it after the five bytes.
    char buf[16] = {};
    EXPECT_EQ(5, unzReadCurrentFile(unz, buf, sizeof buf));
    EXPECT_STREQ("hello", buf);
    unzCloseCurrentFile(unz);
    unzClose(unz);
    std::remove(path.c_str());
}

TEST(LibrariesSmoke, DocumentParsers)
{
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, xml.Parse("<plist><key>a</key></plist>"));
    EXPECT_STREQ("a", xml.FirstChildElement("plist")->FirstChildElement("key")->GetText());

    // rapidxml parses in place: it writes terminators into this array and its nodes point into it.
    // The text must therefore be writable and outlive the document.
    char text[] = "<root><item v=\"7\"/></root>";
    rapidxml::xml_document<> rx;
    rx.parse<0>(text);
    EXPECT_STREQ("7", rx.first_node("root")->first_node("item")->first_attribute("v")->value());

    rapidjson::Document json;
    json.Parse("{\"patch\": [1, 2, 3]}");
    ASSERT_FALSE(json.HasParseError());
    EXPECT_EQ(3u, json["patch"].Size());

    flatbuffers::FlatBufferBuilder builder;
    auto name = builder.CreateString("scene");
    builder.Finish(name);
    // The string is the buffer's root and is read in place, so it is valid only while the builder
    // keeps its buffer.
    auto* stored = flatbuffers::GetRoot<flatbuffers::String>(builder.GetBufferPointer());
    EXPECT_EQ("scene", stored->str());
}

TEST(LibrariesSmoke, ImageCodecs)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 1;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const unsigned char pixel[4] = {10, 20, 30, 255};
    png_alloc_size_t pngSize = 0;
    // With a null buffer this call only stores the needed size in pngSize; the second call does
    // the writing.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &pngSize, 0, pixel, 0, nullptr));
    std::vector<unsigned char> png(pngSize);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &pngSize, 0, pixel, 0, nullptr));
    png_image back{};
    back.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&back, png.data(), pngSize));
    // The format is set after the header is read, because beginning the read fills in the image
    // fields. It selects the layout of the pixels that finish_read delivers.
    back.format = PNG_FORMAT_RGBA;
    unsigned char readPixel[4] = {};
    ASSERT_TRUE(png_image_finish_read(&back, nullptr, readPixel, 0, nullptr));
    EXPECT_EQ(0, std::memcmp(pixel, readPixel, 4));

    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The error manager must be in place before the compressor is created, since creation itself
    // reports errors through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* jpegBytes = nullptr;
    unsigned long jpegSize = 0;
    // Starting from a null pointer and size 0, the library allocates the output itself and leaves
    // it to the caller to free.
    jpeg_mem_dest(&cinfo, &jpegBytes, &jpegSize);
    cinfo.image_width = 1;
    cinfo.image_height = 1;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that field has to be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    unsigned char rgb[3] = {200, 100, 50};
    JSAMPROW row = rgb;
    jpeg_write_scanlines(&cinfo, &row, 1);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Even a one-pixel JPEG carries its quantization and Huffman tables. The two bytes checked
    // next are the start-of-image marker.
    EXPECT_GT(jpegSize, 100u);
    EXPECT_EQ(0xFF, jpegBytes[0]);
    EXPECT_EQ(0xD8, jpegBytes[1]);
    std::free(jpegBytes);
}

TEST(LibrariesSmoke, SystemFontRendersGlyph)
{
    ASSERT_TRUE(FcInit());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    // Both substitution steps must run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    ASSERT_NE(nullptr, match);
    FcChar8* file = nullptr;
    ASSERT_EQ(FcResultMatch, FcPatternGetString(match, FC_FILE, 0, &file));
    // The path belongs to the match pattern, so it is copied before that pattern is destroyed.
    const std::string fontPath = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);

    FT_Library library;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    FT_Face face;
    ASSERT_EQ(0, FT_New_Face(library, fontPath.c_str(), 0, &face)) << fontPath;
    // A width of 0 means the same as the height, so 24 by 24 pixels.
    ASSERT_EQ(0, FT_Set_Pixel_Sizes(face, 0, 24));
    ASSERT_EQ(0, FT_Load_Char(face, 'g', FT_LOAD_RENDER));
    EXPECT_GT(face->glyph->bitmap.width, 0u);
    EXPECT_GT(face->glyph->bitmap.rows, 0u);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(LibrariesSmoke, Geometry)
{
    ClipperLib::Path a{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ClipperLib::Path b{{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    ClipperLib::Clipper clipper;
    clipper.AddPath(a, ClipperLib::ptSubject, true);
    clipper.AddPath(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    ASSERT_TRUE(clipper.Execute(ClipperLib::ctIntersection, out));
    ASSERT_EQ(1u, out.size());
    // The squares overlap from (5, 5) to (10, 10), an area of 25. Area is signed by the path's
    // direction, hence the absolute value.
    EXPECT_DOUBLE_EQ(25.0, std::abs(ClipperLib::Area(out[0])));

    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(geos);
    GEOSGeometry* square = GEOSWKTReader_read_r(geos, reader, "POLYGON((0 0, 4 0, 4 4, 0 4, 0 0))");
    ASSERT_NE(nullptr, square);
    // This triangulation adds no points, so a square's four corners give exactly two triangles.
    GEOSGeometry* triangles = GEOSConstrainedDelaunayTriangulation_r(geos, square);
    ASSERT_NE(nullptr, triangles);
    EXPECT_EQ(2, GEOSGetNumGeometries_r(geos, triangles));
    GEOSGeom_destroy_r(geos, triangles);
    GEOSGeom_destroy_r(geos, square);
    GEOSWKTReader_destroy_r(geos, reader);
    GEOS_finish_r(geos);
}

namespace {

// uthash links entries through the hh member instead of copying them, so the entries must outlive
// the table.
struct Entry
{
    int key;
    UT_hash_handle hh;
};

} // namespace

TEST(LibrariesSmoke, HashTables)
{
    Entry entries[3] = {{1, {}}, {2, {}}, {3, {}}};
    // The head must start as null, which uthash takes as an empty table.
    Entry* table = nullptr;
    for (Entry& e : entries)
        HASH_ADD_INT(table, key, &e);
    Entry* found = nullptr;
    int key = 2;
    HASH_FIND_INT(table, &key, found);
    EXPECT_EQ(&entries[1], found);
    EXPECT_EQ(3u, HASH_COUNT(table));
    // Frees the table's own memory only; the entries live in the local array.
    HASH_CLEAR(hh, table);
}

TEST(LibrariesSmoke, EventLoopAndNetworkingLibraries)
{
    uv_loop_t loop;
    ASSERT_EQ(0, uv_loop_init(&loop));
    uv_timer_t timer;
    uv_timer_init(&loop, &timer);
    // A lambda with captures cannot become a C callback, so the counter is static. It is reset
    // because a static keeps its value when the test is repeated in one process.
    static int fired;
    fired = 0;
    // Timeout 0 and repeat 0 make the timer fire once and stop, so the loop runs out of work and
    // uv_run returns.
    uv_timer_start(&timer, [](uv_timer_t*) { ++fired; }, 0, 0);
    uv_run(&loop, UV_RUN_DEFAULT);
    EXPECT_EQ(1, fired);
    uv_close(reinterpret_cast<uv_handle_t*>(&timer), nullptr);
    // Closing a handle finishes only inside the loop. Without this second run uv_loop_close would
    // report the loop as busy.
    uv_run(&loop, UV_RUN_DEFAULT);
    EXPECT_EQ(0, uv_loop_close(&loop));

    EXPECT_NE(nullptr, lws_get_library_version());

    // curl fetches a local file, so no network is needed.
    const std::string path = tempPath("gx_smoke_curl.txt");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("payload", f);
    std::fclose(f);
    ASSERT_EQ(CURLE_OK, curl_global_init(CURL_GLOBAL_DEFAULT));
    CURL* curl = curl_easy_init();
    std::string body;
    // curl copies string options, so this temporary may end with the statement.
    curl_easy_setopt(curl, CURLOPT_URL, ("file://" + path).c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The unary plus turns the lambda into a plain function pointer, needed because
    // curl_easy_setopt is variadic. Returning a count other than the bytes received would abort
    // the transfer, and data may come in several pieces, hence the append.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, s * n);
        return s * n;
    });
    EXPECT_EQ(CURLE_OK, curl_easy_perform(curl));
    EXPECT_EQ("payload", body);
    curl_easy_cleanup(curl);
    curl_global_cleanup();
    std::remove(path.c_str());
}

TEST(LibrariesSmoke, OpenAlNullDevicePlaysBuffer)
{
    // Set before the device is opened so that OpenAL Soft picks its null backend and needs no
    // sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(nullptr, device);
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(alcMakeContextCurrent(context));
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alGenSources(1, &source);
    // 4410 samples at 44100 per second are 0.1 seconds of silence; alBufferData takes the size in
    // bytes, 8820 with two-byte samples.
    std::vector<short> samples(4410, 0);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(short)),
                 44100);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(AL_NO_ERROR, alGetError());
    // The short buffer may already have played out by the time the state is read, so both states
    // pass.
    EXPECT_TRUE(state == AL_PLAYING || state == AL_STOPPED);
    // The source goes first, because a buffer still attached to a source cannot be deleted.
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    // A context must not be current when it is destroyed, and the device is closed after its
    // context.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
