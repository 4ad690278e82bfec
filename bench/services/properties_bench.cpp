// Parsing a 1 MB properties file beside the plain read of the same file through FileUtils, which parsing
// includes; one variant makes every material inherit from a base, so inheritance is in the cost.

#include "gx/files/file_utils.h"
#include "gx/base/data.h"
#include "gx/services/properties.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Generates two large properties texts, one flat and one inheriting, and times reading or parsing
// them from disk. The first benchmark to ask for the shared fixture writes both files, before its
// timed loop starts, and later ones reuse them. Both parse variants run the same loop and differ
// just in the path they pass, so their times compare directly.
constexpr size_t kFileBytes = 1024 * 1024;

// Materials in the shape the renderer writes: techniques, passes, render states, shader defines, variables.
std::string materialText(bool inherit)
{
    std::string text = "// generated\n${tint} = 1,1,1,1\n";
    // The base and the 7 extra bytes in each heading count toward the size limit, so the
    // inheriting text holds somewhat fewer materials than the flat one.
    if (inherit)
        text += "material base {\n    shininess = 8\n    technique t0 {\n        pass p0 {\n"
                "            depthTest = true\n        }\n    }\n}\n";
    // The size is checked before a material is added, so the text ends on a complete block and
    // overshoots the limit by less than one material. With i = 12 the block is m12, with u_scale
    // 0.12.
    for (int i = 0; text.size() < kFileBytes; ++i) {
        const std::string n = std::to_string(i);
        text += "material m" + n + (inherit ? " : base" : "") + "\n{\n";
        text += "    u_color = ${tint}\n    u_scale = 0." + n + "\n    texture = textures/t" + n + ".png\n";
        text += "    /* render state\n       of the pass */\n";
        text += "    technique t0 {\n        pass p0 {\n            vertexShader = shaders/sprite.vert\n"
                "            fragmentShader = shaders/sprite.frag\n            defines = USE_TINT;MAX_LIGHTS 4\n"
                "            u_matrix = 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n            blend = true\n"
                "            sampler s0 {\n                path = textures/t" + n + ".png\n"
                "                mipmap = false\n            }\n        }\n    }\n}\n";
    }
    return text;
}

struct Fixture {
    std::string directory;
    std::string plain;
    std::string inheriting;

    Fixture()
    {
        char pattern[] = "/tmp/gx_properties_bench_XXXXXX";
        directory = std::string(::mkdtemp(pattern)) + "/";
        plain = directory + "materials.properties";
        inheriting = directory + "inheriting.properties";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a benchmark opens it.
        std::ofstream(plain, std::ios::binary) << materialText(false);
        std::ofstream(inheriting, std::ios::binary) << materialText(true);
    }
    // The files go first because rmdir removes only an empty folder.
    ~Fixture()
    {
        std::remove(plain.c_str());
        std::remove(inheriting.c_str());
        ::rmdir(directory.c_str());
    }
};

Fixture& fixture()
{
    // Destroyed at normal program exit, which is what deletes the files.
    static Fixture s_fixture;
    return s_fixture;
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = fixture().plain;
    int64_t bytes = 0;
    for (auto _ : state) {
        gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(path);
        bytes = data.getSize();
        benchmark::DoNotOptimize(data.getBytes());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void parse(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        gx::Properties* root = gx::Properties::createNonRefCounted(path);
        benchmark::DoNotOptimize(root);
        // The caller owns the root, and freeing it is inside the timed loop, so the figure
        // includes teardown.
        delete root;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kFileBytes));
}

void BM_Parse(benchmark::State& state)
{
    parse(state, fixture().plain);
}

void BM_ParseWithInheritance(benchmark::State& state)
{
    parse(state, fixture().inheriting);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithInheritance)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
