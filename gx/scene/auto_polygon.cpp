/*
 * Turns the alpha of an image into a textured triangle mesh. The constructor copies one alpha byte
 * per pixel into a buffer that the later steps only read, so one instance can serve several
 * rectangles of its file. generateMesh hands the points of each step to the next: trace, reduce,
 * expand with Clipper, triangulate with GEOS, then texture coordinates. A step without usable
 * input passes on an empty result, and the caller still gets a PolygonInfo. Pixel rows count
 * downwards while outline points have y upwards: trace makes that flip and computeTextureCoords
 * undoes it.
 */
#include "gx/scene/auto_polygon.h"

#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <new>
#include <unordered_set>
#include <utility>

namespace gx {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// Bytes per pixel and the alpha byte's place for the formats the tracer reads; alphaAt -1 means opaque.
struct AlphaLayout
{
    int bytes;
    int alphaAt;
};

// Pixel i has its alpha at i * bytes + alphaAt: for AI88, pixel 3 is read from byte 7. On false
// the output stays untouched.
bool alphaLayoutOf(PixelFormat format, AlphaLayout* out)
{
    switch (format) {
    case PixelFormat::RGBA8888: *out = {4, 3}; return true;
    case PixelFormat::AI88: *out = {2, 1}; return true;
    case PixelFormat::A8: *out = {1, 0}; return true;
    case PixelFormat::I8: *out = {1, -1}; return true;
    case PixelFormat::RGB888: *out = {3, -1}; return true;
    default: return false;
    }
}

// Clipper works on integers: outlines are scaled by this before offsetting and clipping.
constexpr double kClipperScale = 10.0;

// The cast cuts towards zero after the first decimal: 1.27 becomes 12, which expand turns back
// into 1.2.
ClipperLib::Path toClipperPath(const std::vector<Vec2>& points)
{
    ClipperLib::Path path;
    path.reserve(points.size());
    for (const Vec2& p : points)
        path.emplace_back(static_cast<ClipperLib::cInt>(p.x * kClipperScale),
                          static_cast<ClipperLib::cInt>(p.y * kClipperScale));
    return path;
}

// The first outer (non-hole) path, or null.
const ClipperLib::Path* firstOuter(const ClipperLib::Paths& paths)
{
    // The pointer refers into the given list, so that list must outlive its use. Outer paths after
    // the first are ignored: an outline that falls into several pieces goes on with one of them.
    for (const ClipperLib::Path& path : paths) {
        if (ClipperLib::Orientation(path))
            return &path;
    }
    return nullptr;
}

// GEOS reports errors through a handler; the last one is kept for the log line.
void keepGeosMessage(const char* message, void* userdata)
{
    *static_cast<std::string*>(userdata) = message ? message : "";
}

// Owns a GEOS context and the geometries made on it.
class GeosScope
{
public:
    GeosScope() : m_context(GEOS_init_r())
    {
        if (m_context) {
            GEOSContext_setErrorMessageHandler_r(m_context, keepGeosMessage, &m_message);
            GEOSContext_setNoticeMessageHandler_r(m_context, keepGeosMessage, &m_notice);
        }
    }
    ~GeosScope()
    {
        for (GEOSGeometry* geometry : m_owned)
            GEOSGeom_destroy_r(m_context, geometry);
        if (m_context)
            GEOS_finish_r(m_context);
    }
    // A copy would destroy the same geometries and context twice, and GEOS holds the addresses of
    // this object's two strings.
    GeosScope(const GeosScope&) = delete;
    GeosScope& operator=(const GeosScope&) = delete;

    GEOSContextHandle_t context() const { return m_context; }
    // Takes over a geometry and returns the same pointer, so a GEOS call can be wrapped in place;
    // null passes through unrecorded. A geometry that already belongs to another one must not be
    // given here.
    GEOSGeometry* own(GEOSGeometry* geometry)
    {
        if (geometry)
            m_owned.push_back(geometry);
        return geometry;
    }
    const std::string& message() const { return m_message; }

private:
    GEOSContextHandle_t m_context;
    std::vector<GEOSGeometry*> m_owned;
    std::string m_message;
    std::string m_notice;
};

// Measures from the infinite line through first and last, not from the segment. The vertical case
// comes first because the slope would divide by zero. For (0, 4) and the line from (0, 0) to (4,
// 4), slope 1 and intercept 0 give 4 / sqrt(2), about 2.83.
float perpendicularDistance(const Vec2& point, const Vec2& first, const Vec2& last)
{
    if (first.x == last.x)
        return std::fabs(point.x - last.x);
    if (first.y == last.y)
        return std::fabs(point.y - last.y);
    const float slope = (last.y - first.y) / (last.x - first.x);
    const float intercept = first.y - slope * first.x;
    return std::fabs(slope * point.x - point.y + intercept) / std::sqrt(slope * slope + 1.0f);
}

} // namespace

// Either fills the alpha buffer or leaves it empty, which is what isValid tests. The scale factor
// is read once here, so a later change in the director does not reach this instance.
AutoPolygon::AutoPolygon(const std::string& filename)
    : m_filename(filename), m_scaleFactor(Director::getInstance()->getContentScaleFactor())
{
    auto* image = new (std::nothrow) Image();
    if (!image)
        return;
    AlphaLayout layout{};
    if (!image->initWithImageFile(filename)) {
        log("AUTOPOLYGON: cannot load %s", filename.c_str());
    } else if (image->isCompressed() || !alphaLayoutOf(image->getRenderFormat(), &layout)) {
        log("AUTOPOLYGON: %s has pixel format %d, whose alpha cannot be traced", filename.c_str(),
            static_cast<int>(image->getRenderFormat()));
    } else {
        const uint64_t count = static_cast<uint64_t>(image->getWidth()) * static_cast<uint64_t>(image->getHeight());
        const unsigned char* data = image->getData();
        if (count == 0 || !data || static_cast<uint64_t>(image->getDataLen()) < count * layout.bytes) {
            log("AUTOPOLYGON: %s holds fewer pixels than its size", filename.c_str());
        } else {
            m_width = static_cast<unsigned int>(image->getWidth());
            m_height = static_cast<unsigned int>(image->getHeight());
            // Pixels start opaque, and formats without an alpha byte keep this value.
            m_alpha.resize(static_cast<size_t>(count), 255);
            if (layout.alphaAt >= 0) {
                for (size_t i = 0; i < m_alpha.size(); ++i)
                    m_alpha[i] = data[i * layout.bytes + layout.alphaAt];
            }
        }
    }
    image->release();
}

AutoPolygon::~AutoPolygon() = default;

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold)
{
    AutoPolygon polygon(filename);
    return polygon.generateMesh(rect, epsilon, threshold);
}

// A rectangle that misses the image gives Rect::ZERO, for which trace returns no points; zero
// means the whole image only as an argument. At scale 2 in an image 50 pixels wide, x 10 and width
// 20 in points become pixels 20 to 50, a width of 30.
Rect AutoPolygon::getRealRect(const Rect& rect) const
{
    Rect real(0.0f, 0.0f, static_cast<float>(m_width), static_cast<float>(m_height));
    if (rect.equals(Rect::ZERO))
        return real;
    // Points to pixels, then kept inside the image so every pixel read stays in the buffer.
    const float x0 = std::max(rect.origin.x * m_scaleFactor, 0.0f);
    const float y0 = std::max(rect.origin.y * m_scaleFactor, 0.0f);
    const float x1 = std::min((rect.origin.x + rect.size.width) * m_scaleFactor, real.size.width);
    const float y1 = std::min((rect.origin.y + rect.size.height) * m_scaleFactor, real.size.height);
    if (!(x1 > x0 && y1 > y0))
        return Rect::ZERO;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The threshold is compared with the raw byte, so its scale is 0 to 255, not 0 to 1: with
// generateMesh's default of 0.05, an alpha byte of 1 is already solid.
bool AutoPolygon::isSolid(int x, int y, float threshold) const
{
    if (x < 0 || y < 0 || static_cast<unsigned int>(x) >= m_width || static_cast<unsigned int>(y) >= m_height)
        return false;
    return m_alpha[static_cast<size_t>(y) * m_width + static_cast<size_t>(x)] > threshold;
}

// The weights are 1 for the pixel above-left, 2 above, 4 left and 8 for (x, y) itself, so each
// pattern has its own value for trace to switch on. In a rectangle 10 wide from x 0, columns 0 to
// 8 count and column 9 does not.
int AutoPolygon::getSquareValue(int x, int y, const Rect& rect, float threshold) const
{
    // Pixels count only inside the rectangle shrunk by 2 (edges included, origin kept).
    const float right = rect.origin.x + rect.size.width - 2.0f;
    const float top = rect.origin.y + rect.size.height - 2.0f;
    auto counts = [&](int px, int py) {
        return px >= 0 && py >= 0 && px >= rect.origin.x && py >= rect.origin.y && px <= right && py <= top &&
               isSolid(px, py, threshold);
    };
    int value = 0;
    if (counts(x - 1, y - 1))
        value += 1;
    if (counts(x, y - 1))
        value += 2;
    if (counts(x - 1, y))
        value += 4;
    if (counts(x, y))
        value += 8;
    return value;
}

// Walks along pixel corners with the solid side on the left hand, which makes the outline
// counter-clockwise once y points up. With a lone solid pixel (3, 2) in a 10 by 10 area from (0,
// 0) at scale 1, the walk starts at corner (3, 3), meets the values 2, 1, 4 and 8, goes right, up,
// left and down, and returns (4, 7), (4, 8), (3, 8), (3, 7).
std::vector<Vec2> AutoPolygon::trace(const Rect& rect, float threshold)
{
    std::vector<Vec2> points;
    if (!isValid())
        return points;
    // Outside rectangles are clipped to the image: the scan below reads every pixel of the rectangle.
    const Rect image(0.0f, 0.0f, static_cast<float>(m_width), static_cast<float>(m_height));
    const float left = std::max(std::floor(rect.origin.x), 0.0f);
    const float bottom = std::max(std::floor(rect.origin.y), 0.0f);
    const float right = std::min(rect.origin.x + rect.size.width, image.size.width);
    const float top = std::min(rect.origin.y + rect.size.height, image.size.height);
    if (!(right > left && top > bottom))
        return points;
    const Rect area(left, bottom, right - left, top - bottom);

    int startX = -1;
    int startY = -1;
    // Rows are scanned from the top and the first hit ends the search, so separate regions further
    // on get no outline.
    for (int y = static_cast<int>(area.origin.y); y < area.origin.y + area.size.height && startX < 0; ++y) {
        for (int x = static_cast<int>(area.origin.x); x < area.origin.x + area.size.width; ++x) {
            if (isSolid(x, y, threshold)) {
                startX = x;
                startY = y + 1;
                break;
            }
        }
    }
    if (startX < 0) {
        log("AUTOPOLYGON: %s has no pixel above the threshold %f", m_filename.c_str(), threshold);
        return points;
    }
    // A start square of value 0 (its pixel lies in the border the walk leaves out) gives no direction to walk.
    if (getSquareValue(startX, startY, area, threshold) == 0) {
        log("AUTOPOLYGON: %s has no outline to trace from (%d, %d)", m_filename.c_str(), startX, startY - 1);
        return points;
    }

    // Each square is entered at most four times on a closed walk; more means it does not close.
    const uint64_t maxSteps = 4ull * (static_cast<uint64_t>(area.size.width) + 1) *
                              (static_cast<uint64_t>(area.size.height) + 1);
    std::unordered_set<int64_t> visitedNines;
    std::unordered_set<int64_t> visitedSixes;
    int cx = startX;
    int cy = startY;
    int stepX = 0;
    int stepY = 0;
    uint64_t steps = 0;
    do {
        const int previousX = stepX;
        const int previousY = stepY;
        const int64_t square = static_cast<int64_t>(cy) * m_width + cx;
        switch (getSquareValue(cx, cy, area, threshold)) {
        case 1:
        case 5:
        case 13:
            stepX = 0;
            stepY = -1;
            break;
        case 8:
        case 10:
        case 11:
            stepX = 0;
            stepY = 1;
            break;
        case 4:
        case 12:
        case 14:
            stepX = -1;
            stepY = 0;
            break;
        case 2:
        case 3:
        case 7:
            stepX = 1;
            stepY = 0;
            break;
        // Two solid pixels touching only at a corner can be passed twice, in opposite directions.
        // The set tells the passes apart: the first inserts the square and goes up, the second
        // erases it and goes down. Value 6 does the same with right and left.
        case 9:
            stepX = 0;
            stepY = visitedNines.erase(square) ? 1 : (visitedNines.insert(square), -1);
            break;
        case 6:
            stepY = 0;
            stepX = visitedSixes.erase(square) ? -1 : (visitedSixes.insert(square), 1);
            break;
        // The values 0 and 15 have no edge to follow and keep the previous step.
        default:
            break;
        }
        if (stepX == 0 && stepY == 0) {
            log("AUTOPOLYGON: %s has no direction to walk at (%d, %d)", m_filename.c_str(), cx, cy);
            return {};
        }
        cx += stepX;
        cy += stepY;
        // Relative to the area, y turned upwards, in points: in an area 100 high from row 0 at
        // scale 2, corner row 30 becomes y 35.
        const Vec2 point((static_cast<float>(cx) - area.origin.x) / m_scaleFactor,
                         (area.size.height - static_cast<float>(cy) + area.origin.y) / m_scaleFactor);
        // A step in the same direction moves the last point along, so a straight run costs one
        // point. The start corner is stored last, not first, so no point is repeated to close the
        // outline.
        if (stepX == previousX && stepY == previousY && !points.empty())
            points.back() = point;
        else
            points.push_back(point);
        // A 10 by 10 area allows 4 * 11 * 11 = 484 steps. An outline that goes beyond its limit is
        // dropped whole, not handed on open.
        if (++steps > maxSteps) {
            log("AUTOPOLYGON: outline of %s did not close within %llu steps", m_filename.c_str(),
                static_cast<unsigned long long>(maxSteps));
            return {};
        }
    } while (cx != startX || cy != startY);
    return points;
}

// Points are only marked here and copied in their old order afterwards, so it does not matter
// which range is worked off first. The first and last points are always kept.
std::vector<Vec2> AutoPolygon::rdp(const std::vector<Vec2>& points, float epsilon) const
{
    if (points.size() < 3)
        return points;
    // The recursive split, with an explicit stack: long outlines would otherwise recurse once per point.
    std::vector<char> keep(points.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<size_t, size_t>> ranges{{0, points.size() - 1}};
    while (!ranges.empty()) {
        const auto [first, last] = ranges.back();
        ranges.pop_back();
        if (last - first < 2)
            continue;
        float farthest = 0.0f;
        size_t index = first;
        for (size_t i = first + 1; i < last; ++i) {
            const float distance = perpendicularDistance(points[i], points[first], points[last]);
            if (distance > farthest) {
                farthest = distance;
                index = i;
            }
        }
        // With an epsilon of 0 or more, passing this test means index has left first, so both new
        // ranges are shorter and the loop ends.
        if (farthest > epsilon) {
            keep[index] = 1;
            ranges.emplace_back(first, index);
            ranges.emplace_back(index, last);
        }
    }
    std::vector<Vec2> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        if (keep[i])
            kept.push_back(points[i]);
    }
    return kept;
}

std::vector<Vec2> AutoPolygon::reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon)
{
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot reduce points for %s that has less than 3 points in input, e: %f",
            m_filename.c_str(), epsilon);
        return {};
    }
    if (points.size() < 9) {
        log("AUTOPOLYGON: cannot reduce points for %s e: %f", m_filename.c_str(), epsilon);
        return points;
    }
    // The rectangle is in pixels and epsilon in points, hence the division by the scale. A 40 by
    // 20 rectangle at scale 2 allows 20 / 2 / 2 = 5, so an epsilon of 8 becomes 5. std::clamp
    // requires an upper bound that is not below the lower one.
    const float maxEpsilon = std::min(rect.size.width, rect.size.height) / m_scaleFactor / 2.0f;
    const float ep = std::clamp(epsilon, 0.0f, std::max(maxEpsilon, 0.0f));
    std::vector<Vec2> result = rdp(points, ep);
    const Vec2 last = result.back();
    // The two ends are neighbours on the closed outline, yet rdp keeps both. If the last lies
    // above the first and nearer than half of ep, they merge: with ep 2, (3, 7) and (3, 7.5) leave
    // (3, 7.5).
    if (result.size() > 1 && last.y > result.front().y && last.distance(result.front()) < ep / 2.0f) {
        result.front().y = last.y;
        result.pop_back();
    }
    return result;
}

// Takes epsilon as given, without the cap that reduce applies. When Clipper throws or yields no
// outer path, the input points come back unchanged, so a mesh without the margin can still be
// made.
std::vector<Vec2> AutoPolygon::expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon)
{
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot expand points for %s with less than 3 points, e: %f", m_filename.c_str(), epsilon);
        return {};
    }
    ClipperLib::Paths grown;
    ClipperLib::Paths clipped;
    try {
        // The miter limit of 2 lets a sharp corner reach out at most twice the offset before it is
        // squared off. An epsilon of 2 moves the edges by 20 Clipper units.
        ClipperLib::ClipperOffset offset(2.0, 0.25);
        offset.AddPath(toClipperPath(points), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        offset.Execute(grown, epsilon * kClipperScale);
        const ClipperLib::Path* outer = firstOuter(grown);
        if (!outer) {
            log("AUTOPOLYGON: Clipper failed to expand the points");
            return points;
        }
        const auto width = static_cast<ClipperLib::cInt>(rect.size.width / m_scaleFactor * kClipperScale);
        const auto height = static_cast<ClipperLib::cInt>(rect.size.height / m_scaleFactor * kClipperScale);
        const ClipperLib::Path bounds{{0, 0}, {width, 0}, {width, height}, {0, height}};
        ClipperLib::Clipper clipper;
        // Asks for paths that do not touch themselves at a vertex, because triangulate makes a
        // single ring of the result. Must be set before Execute.
        clipper.StrictlySimple(true);
        clipper.AddPath(*outer, ClipperLib::ptSubject, true);
        clipper.AddPath(bounds, ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctIntersection, clipped, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    } catch (const std::exception& error) {
        log("AUTOPOLYGON: Clipper failed to expand the points: %s", error.what());
        return points;
    }
    const ClipperLib::Path* inside = firstOuter(clipped);
    if (!inside) {
        log("AUTOPOLYGON: Clipper failed to clip the expanded points to %s", m_filename.c_str());
        return points;
    }
    std::vector<Vec2> result;
    result.reserve(inside->size());
    for (const ClipperLib::IntPoint& p : *inside)
        result.emplace_back(static_cast<float>(p.X / kClipperScale), static_cast<float>(p.Y / kClipperScale));
    return result;
}

TrianglesCommand::Triangles AutoPolygon::triangulate(const std::vector<Vec2>& points)
{
    TrianglesCommand::Triangles triangles;
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot triangulate %s with less than 3 points", m_filename.c_str());
        return triangles;
    }
    GeosScope geos;
    GEOSContextHandle_t context = geos.context();
    if (!context)
        return triangles;
    // A closed ring repeats its first point.
    GEOSCoordSequence* ring = GEOSCoordSeq_create_r(context, static_cast<unsigned int>(points.size() + 1), 2);
    if (!ring)
        return triangles;
    for (size_t i = 0; i <= points.size(); ++i) {
        const Vec2& p = points[i % points.size()];
        GEOSCoordSeq_setXY_r(context, ring, static_cast<unsigned int>(i), p.x, p.y);
    }
    // The ring takes over the coordinate sequence and the polygon takes over the ring. Only the
    // polygon and the mesh are therefore given to the scope; owning the shell as well would free
    // it twice.
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(context, ring);
    GEOSGeometry* polygon = shell ? geos.own(GEOSGeom_createPolygon_r(context, shell, nullptr, 0)) : nullptr;
    GEOSGeometry* mesh = polygon ? geos.own(GEOSConstrainedDelaunayTriangulation_r(context, polygon)) : nullptr;
    if (!mesh) {
        log("AUTOPOLYGON: cannot triangulate %s: %s", m_filename.c_str(), geos.message().c_str());
        return triangles;
    }

    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> indices;
    // Equal positions share one vertex.
    std::map<std::pair<float, float>, unsigned short> known;
    // Only exactly equal floats share a vertex. Indices have 16 bits, so the 65536th vertex gets
    // index 65535 and a further one is refused.
    auto indexOf = [&](float x, float y, unsigned short* out) {
        const auto found = known.find({x, y});
        if (found != known.end()) {
            *out = found->second;
            return true;
        }
        if (verts.size() > 0xFFFF)
            return false;
        V3F_C4B_T2F vertex;
        vertex.vertices = Vec3(x, y, 0.0f);
        vertex.colors = Color4B::WHITE;
        vertex.texCoords = Tex2F(0.0f, 0.0f);
        *out = static_cast<unsigned short>(verts.size());
        known.emplace(std::make_pair(x, y), *out);
        verts.push_back(vertex);
        return true;
    };

    const int count = GEOSGetNumGeometries_r(context, mesh);
    for (int t = 0; t < count; ++t) {
        // Borrowed from the mesh, which the scope keeps alive; it must not be destroyed here.
        const GEOSGeometry* triangle = GEOSGetGeometryN_r(context, mesh, t);
        const GEOSGeometry* outline = triangle ? GEOSGetExteriorRing_r(context, triangle) : nullptr;
        const GEOSCoordSequence* corners = outline ? GEOSGeom_getCoordSeq_r(context, outline) : nullptr;
        double x[3];
        double y[3];
        bool read = corners != nullptr;
        for (unsigned int c = 0; c < 3 && read; ++c)
            read = GEOSCoordSeq_getXY_r(context, corners, c, &x[c], &y[c]) != 0;
        if (!read)
            continue;
        // Counter-clockwise, so areas come out positive.
        if ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) < 0) {
            // Swapping two corners reverses the turn: (0, 0), (0, 1), (1, 0) gives -1 and becomes
            // (0, 0), (1, 0), (0, 1) with +1.
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        }
        unsigned short corner[3];
        for (int c = 0; c < 3; ++c) {
            if (!indexOf(static_cast<float>(x[c]), static_cast<float>(y[c]), &corner[c])) {
                log("AUTOPOLYGON: %s needs more than 65536 vertices", m_filename.c_str());
                return triangles;
            }
        }
        indices.insert(indices.end(), corner, corner + 3);
    }
    if (indices.empty())
        return triangles;

    auto* vertArray = new (std::nothrow) V3F_C4B_T2F[verts.size()];
    auto* indexArray = new (std::nothrow) unsigned short[indices.size()];
    if (!vertArray || !indexArray) {
        // delete[] accepts null, so whichever allocation succeeded is freed.
        delete[] vertArray;
        delete[] indexArray;
        return triangles;
    }
    std::copy(verts.begin(), verts.end(), vertArray);
    std::copy(indices.begin(), indices.end(), indexArray);
    triangles.verts = vertArray;
    triangles.indices = indexArray;
    triangles.vertCount = static_cast<int>(verts.size());
    triangles.indexCount = static_cast<int>(indices.size());
    return triangles;
}

// Needs the same pixel rectangle that the outline was traced in. With an image 100 high and a
// rectangle 50 high from row 20 at scale 2, y 0 gives (20 + 50 - 0) / 100 = 0.7 and y 25 gives
// 0.2.
void AutoPolygon::computeTextureCoords(const Rect& rect, V3F_C4B_T2F* verts, int count) const
{
    if (!verts || m_width == 0 || m_height == 0)
        return;
    const float width = static_cast<float>(m_width);
    const float height = static_cast<float>(m_height);
    for (int i = 0; i < count; ++i) {
        const Vec3& p = verts[i].vertices;
        verts[i].texCoords.u = (p.x * m_scaleFactor + rect.origin.x) / width;
        verts[i].texCoords.v = (rect.origin.y + rect.size.height - p.y * m_scaleFactor) / height;
    }
}

// A refused image returns an info that has only its file name set. Otherwise the one pixel
// rectangle goes to the steps that need it, since outline, clipping bounds and texture coordinates
// must share an origin.
PolygonInfo AutoPolygon::generateMesh(const Rect& rect, float epsilon, float threshold)
{
    PolygonInfo info;
    info.setFilename(m_filename);
    if (!isValid())
        return info;
    const Rect real = getRealRect(rect);
    info.setRect(real);
    const std::vector<Vec2> outline = trace(real, threshold);
    const std::vector<Vec2> reduced = reduce(outline, real, epsilon);
    const std::vector<Vec2> expanded = expand(reduced, real, epsilon);
    TrianglesCommand::Triangles triangles = triangulate(expanded);
    computeTextureCoords(real, triangles.verts, triangles.vertCount);
    info.setOwnedTriangles(triangles);
    return info;
}

} // namespace gx
