#include "gx/director/scene_utils.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/files/file_utils.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/custom_command.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/async_task_pool.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/render_texture.h"
#include "gx/scene/sprite.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace gx::utils {

namespace {

constexpr const char* kAfterDrawEvent = "director_after_draw";

// A capture's caller hears back exactly once. The answer is owned by what holds the capture at each step: the
// listener waiting for the frame, then the save's completion. Whoever lets it go unanswered (a restart drops every
// listener and stops the task pool with the save still waiting) answers false, from the main-thread queue.
struct CaptureAnswer
{
    CaptureAnswer(CaptureCallback callback, std::string path) : callback(std::move(callback)), path(std::move(path)) {}
    ~CaptureAnswer();
    // The callback, for the step that answers it now; the answer is then that step's.
    CaptureCallback take()
    {
        CaptureCallback taken = std::move(callback);
        callback = nullptr;
        return taken;
    }

    CaptureCallback callback;
    std::string path;
    // The listener whose callback owns this answer while the capture waits for its frame.
    const EventListenerCustom* listener = nullptr;
};

// A screen capture goes: request pending (its listener filed, waiting for the end of the next drawn frame) ->
// capturing (ticket set, from the pixel read until the main-thread callback after the save) -> none.
// Everything here is main-thread only except the ticket, which a save job dropped by the task pool clears from
// whichever thread lets the job go.
struct CaptureState
{
    // Reused by every capture; sorts after every other command of the frame.
    CustomCommand command;
    // The waiting request's listener while it lives: the dispatcher owns it, and its answer forgets it as it goes.
    EventListenerCustom* pendingListener = nullptr;
    // The dispatcher the listener was filed with; compared only, never used.
    const EventDispatcher* pendingDispatcher = nullptr;
    // Ticket of the capture being saved; 0 when none.
    std::atomic<uint64_t> capturing{0};
    uint64_t lastTicket = 0;
};

CaptureState& captureState()
{
    // Lives until process exit; never torn down, since the objects it points at may already be gone then.
    static CaptureState* state = new CaptureState();
    return *state;
}

// Failure reported from the main-thread queue (the director's scheduler's), so a caller never hears back before
// its request call returns.
void reportFailureLater(const CaptureCallback& callback, const std::string& fileName)
{
    if (callback)
        detail::postToMainThread([callback, fileName] { callback(false, fileName); });
}

CaptureAnswer::~CaptureAnswer()
{
    if (!detail::isMainThread())
        return; // off the main thread nothing can reach the caller: no main queue is left to post to
    CaptureState& state = captureState();
    if (listener && state.pendingListener == listener) {
        state.pendingListener = nullptr;
        state.pendingDispatcher = nullptr;
    }
    reportFailureLater(callback, path);
}

// Ends the capture of the ticket unless a later one has started meanwhile.
void endCapture(uint64_t ticket)
{
    captureState().capturing.compare_exchange_strong(ticket, 0);
}

void onFrameDrawn(CaptureAnswer& answer)
{
    CaptureState& state = captureState();
    if (state.pendingListener == nullptr || state.pendingListener != answer.listener)
        return;
    Director* director = Director::getInstance();
    // The event sent from inside a render (by a draw handler or a capture's callback) would replace the function of
    // the command that runs it; the request waits for the next frame's end.
    if (director->getRenderer() != nullptr && director->getRenderer()->refuseNestedRender()) {
        director->setDirtyDraw();
        return;
    }
    // The listener goes once the delivery is done; the capture is the command's from here.
    if (EventDispatcher* dispatcher = director->getEventDispatcher())
        dispatcher->removeEventListener(state.pendingListener);
    state.pendingListener = nullptr;
    state.pendingDispatcher = nullptr;
    CaptureCallback callback = answer.take();
    const std::string fileName = answer.path;

    Renderer* renderer = director->getRenderer();
    if (renderer == nullptr || director->getOpenGLView() == nullptr) {
        reportFailureLater(callback, fileName);
        return;
    }
    state.command.init(std::numeric_limits<float>::max());
    state.command.func = [callback, fileName] { onCaptureScreen(callback, fileName); };
    renderer->addCommand(&state.command);
    // Rendered now, so the frame is read before it is presented.
    renderer->render();
    state.command.func = nullptr;
}

struct MemoryPoolDeleter
{
    void operator()(unsigned char* block) const { MemoryPool::free(block); }
};
using PixelBuffer = std::unique_ptr<unsigned char, MemoryPoolDeleter>;

// The image handed from the main thread to the FILE_IO worker, and the save result handed back. The pool runs
// the task before it posts the callback, so `saved` needs no lock. Whoever lets the job go last ends the capture,
// so a task or callback dropped by the pool cannot leave captures refused for good.
struct SaveJob
{
    SaveJob(Image* image, uint64_t ticket) : image(image), ticket(ticket) {}
    ~SaveJob()
    {
        if (image != nullptr)
            image->release();
        endCapture(ticket);
    }

    Image* image;
    const uint64_t ticket;
    bool saved = false;
};

constexpr auto kNodeCaptureFormat = Texture2D::PixelFormat::RGBA8888;
constexpr uint32_t kNodeCaptureDepthStencil = GL_DEPTH24_STENCIL8_OES;

// A size in points truncated for a render texture; anything below 1 or beyond int (NaN included) gives 0.
int truncatedSize(float points)
{
    return points >= 1.0f && points < 2147483520.0f ? static_cast<int>(points) : 0;
}

// The point of the node that its position places: its bottom-left corner when it ignores its anchor.
Vec2 positionedAnchor(const Node& node)
{
    return node.isIgnoreAnchorPointForPosition() ? Vec2::ZERO : node.getAnchorPoint();
}

// Queued draws refer to their render textures, so they run before those can be let go.
void renderNow()
{
    if (Renderer* renderer = Director::getInstance()->getRenderer())
        renderer->render();
}

// A capture from inside a render (a draw handler) would render the queues being walked from inside the walk: it is
// refused before the node is moved.
bool refusedInsideRender()
{
    const Renderer* renderer = Director::getInstance()->getRenderer();
    return renderer != nullptr && renderer->refuseNestedRender();
}

} // namespace

void captureScreen(const CaptureCallback& afterCaptured, const std::string& fileName)
{
    CaptureState& state = captureState();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // One capture per frame: the later request fails at once instead of leaving its caller waiting. A listener
    // removed behind our back (a restart drops every listener) answers its own request as it goes.
    if (state.pendingListener != nullptr && state.pendingListener->isRegistered() &&
        state.pendingDispatcher == dispatcher) {
        reportFailureLater(afterCaptured, fileName);
        return;
    }
    if (dispatcher == nullptr) {
        reportFailureLater(afterCaptured, fileName);
        return;
    }
    auto answer = std::make_shared<CaptureAnswer>(afterCaptured, fileName);
    EventListenerCustom* listener =
        dispatcher->addCustomEventListener(kAfterDrawEvent, [answer](EventCustom*) { onFrameDrawn(*answer); });
    if (listener == nullptr || !listener->isRegistered())
        return; // the answer, let go with the listener, fails the request
    answer->listener = listener;
    state.pendingListener = listener;
    state.pendingDispatcher = dispatcher;
    // The capture waits for a drawn frame: an idle scene would otherwise keep it waiting for up to a second.
    Director::getInstance()->setDirtyDraw();
}

void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& fileName)
{
    CaptureState& state = captureState();
    if (state.capturing.load() != 0) {
        if (afterCaptured)
            afterCaptured(false, fileName);
        return;
    }

    GLView* view = Director::getInstance()->getOpenGLView();
    const Size frame = view != nullptr ? view->getFrameSize() : Size::ZERO;
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t byteCount = rowBytes * static_cast<size_t>(height > 0 ? height : 0);
    PixelBuffer pixels(byteCount > 0 ? static_cast<unsigned char*>(MemoryPool::allocate(byteCount)) : nullptr);
    PixelBuffer flipped(pixels ? static_cast<unsigned char*>(MemoryPool::allocate(byteCount)) : nullptr);
    Image* image = flipped ? new (std::nothrow) Image() : nullptr;
    if (image == nullptr) {
        if (afterCaptured)
            afterCaptured(false, std::string());
        return;
    }
    const uint64_t ticket = ++state.lastTicket;
    state.capturing.store(ticket);

    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    // GL reads bottom row first; files start with the top row.
    for (int row = 0; row < height; ++row)
        std::memcpy(flipped.get() + static_cast<size_t>(row) * rowBytes,
                    pixels.get() + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
    image->initWithRawData(flipped.get(), static_cast<int64_t>(byteCount), width, height, 8);

    FileUtils* files = FileUtils::getInstance();
    const std::string outputFile = files->isAbsolutePath(fileName) ? fileName : files->getWritablePath() + fileName;
    auto job = std::make_shared<SaveJob>(image, ticket);
    auto answer = std::make_shared<CaptureAnswer>(afterCaptured, outputFile);
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::FILE_IO,
        [job, answer](void*) {
            if (CaptureCallback callback = answer->take())
                callback(job->saved, answer->path);
            endCapture(job->ticket);
        },
        nullptr,
        [job, outputFile] {
            // The alpha channel is dropped; the extension picks the format.
            job->saved = job->image->saveToFile(outputFile, true);
            job->image->release();
            job->image = nullptr;
        });
}

Image* captureNode(Node* node, float scale)
{
    if (node == nullptr || refusedInsideRender())
        return nullptr;
    const Size size = node->getContentSize();
    Director::getInstance()->setNextDeltaTimeZero(true);

    RenderTexture* target = RenderTexture::create(truncatedSize(size.width), truncatedSize(size.height),
                                                  kNodeCaptureFormat, kNodeCaptureDepthStencil);
    if (target == nullptr)
        return nullptr;

    const Vec2 savedPosition = node->getPosition();
    const Vec2 anchor = positionedAnchor(*node);
    node->setPosition(size.width * anchor.x, size.height * anchor.y);
    target->begin();
    node->visit();
    target->end();
    node->setPosition(savedPosition);

    RenderTexture* result = target;
    if (std::fabs(scale - 1.0f) >= 0.000001f) {
        // The scaled copy is drawn from the first texture, so the node itself is visited once.
        result = nullptr;
        Sprite* sprite = Sprite::createWithTexture(target->getSprite()->getTexture(),
                                                   Rect(0.0f, 0.0f, size.width, size.height), false);
        RenderTexture* scaled = RenderTexture::create(truncatedSize(size.width * scale),
                                                      truncatedSize(size.height * scale), kNodeCaptureFormat,
                                                      kNodeCaptureDepthStencil);
        if (sprite != nullptr && scaled != nullptr) {
            sprite->setAnchorPoint(Vec2::ZERO);
            sprite->setFlippedY(true);
            sprite->setScale(scale);
            scaled->begin();
            sprite->visit();
            scaled->end();
            result = scaled;
        }
    }
    renderNow();
    return result != nullptr ? result->newImage(true) : nullptr;
}

Sprite* captureNodeSprite(Node* node, int32_t pixelFormat, float scale, float offsetX, float offsetY)
{
    if (node == nullptr || refusedInsideRender())
        return nullptr;
    const Size size = node->getContentSize();
    Director::getInstance()->setNextDeltaTimeZero(true);

    RenderTexture* target =
        RenderTexture::create(truncatedSize(size.width * scale), truncatedSize(size.height * scale),
                              static_cast<Texture2D::PixelFormat>(pixelFormat), kNodeCaptureDepthStencil);
    if (target == nullptr)
        return nullptr;

    const Vec2 savedPosition = node->getPosition();
    const float savedScaleX = node->getScaleX();
    const float savedScaleY = node->getScaleY();
    const Vec2 anchor = positionedAnchor(*node);
    node->setScale(scale);
    node->setPosition((size.width * anchor.x + offsetX) * scale, (size.height * anchor.y + offsetY) * scale);
    target->begin();
    node->visit();
    target->end();
    node->setPosition(savedPosition);
    node->setScale(savedScaleX, savedScaleY);
    renderNow();

    // The sprite keeps the texture after the autoreleased render texture is gone.
    Sprite* sprite = Sprite::createWithTexture(target->getSprite()->getTexture());
    if (sprite == nullptr)
        return nullptr;
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setFlippedY(true);
    return sprite;
}

} // namespace gx::utils
