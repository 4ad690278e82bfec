#pragma once
// A director with a GL context and a folder holding a one-region atlas ("page.atlas", a solid grey page), for the
// tests that load, build and draw skeleton nodes.

#include "gx/sinew/atlas.h"
#include "gx/sinew/batch_thread_pool.h"
#include "gx/sinew/gx_attachment_loader.h"
#include "gx/sinew/skeleton_renderer.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gx::test {

/** A node that shows what it prepared on a worker. */
class PreparedNode : public sinew::SkeletonRenderer
{
public:
    std::vector<RenderCommand*> prepared()
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        return m_preparedPool != nullptr ? m_preparedPool->getPreparedCommands() : std::vector<RenderCommand*>();
    }
};

/** A skeleton of count slots on the root, each showing the 10 × 10 region "sq" at x = 100 × its index. */
inline std::string slotsRig(int count, const std::string& slotExtra = "")
{
    std::string slots, skin;
    for (int i = 0; i < count; ++i) {
        const std::string name = "s" + std::to_string(i);
        slots += std::string(i ? ", " : "") + R"({"name": ")" + name + R"(", "bone": "root", "attachment": "sq")" +
                 slotExtra + "}";
        skin += std::string(i ? ", " : "") + "\"" + name + R"(": {"sq": {"width": 10, "height": 10, "x": )" +
                std::to_string(100 * i) + "}}";
    }
    return R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 5, "length": 8}], "slots": [)" +
           slots + R"(], "skins": {"default": {)" + skin + "}}}";
}

class SinewNodeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(screen.isValid());
        dir.write("page.png", solidPng(128, 128, 128));
        dir.write("page.atlas", atlasText("page.png"));
        dir.write("gone.atlas", atlasText("gone.png"));
    }

    static std::string solidPng(unsigned char r, unsigned char g, unsigned char b)
    {
        Bytes rgba(4 * 4 * 4, 255);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = r, rgba[i + 1] = g, rgba[i + 2] = b;
        const Bytes png = encodePng(4, 4, PngColour::Rgba, rgba);
        return std::string(png.begin(), png.end());
    }

    static std::string atlasText(const std::string& image)
    {
        return image + "\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\nsq\n  rotate: false\n"
                       "  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n";
    }

    /** A JSON node of text over the grey atlas, held by the test (release it). */
    template <typename Node = sinew::SkeletonRenderer>
    Node* jsonNode(const std::string& text, const std::string& atlas = "page.atlas")
    {
        dir.write("rig.json", text);
        auto* node = new Node();
        if (!node->initWithJsonFile(dir.at("rig.json"), dir.at(atlas), 1.0f)) {
            node->release();
            return nullptr;
        }
        return node;
    }

    /** The commands the node builds on a worker thread, in order. */
    std::vector<RenderCommand*> build(PreparedNode* node)
    {
        std::thread worker([&] { node->renderSkeleton(screen.renderer(), Mat4::IDENTITY, 0); });
        worker.join();
        return node->prepared();
    }

    struct EngineCallbacks {
        EngineCallbacks() : previous(snAtlas_getCallbacks()) { sinew::installEngineCallbacks(); }
        ~EngineCallbacks() { snAtlas_setCallbacks(previous); }
        snAtlasCallbacks previous;
    };

    // The callbacks outlive the director: nodes still in its scene let go of their page textures at its end.
    EngineCallbacks callbacks;
    ScreenDirector screen{64, 64};
    LogCapture log;
    TempDir dir;
};

} // namespace gx::test
