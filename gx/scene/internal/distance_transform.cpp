/*
 * Computes, for each pixel of a coverage image, the distance to the nearest edge, using partial
 * coverage to place that edge with sub-pixel precision. computeGradient() supplies the edge
 * directions, which edtaa3() reads to give edge pixels their starting distances. Sweeper then
 * passes the offset of the nearest edge pixel from neighbour to neighbour, in forward and backward
 * sweeps repeated until none of them improves a pixel. The arrays belong to the caller and are row
 * by row, width * height long.
 */
#include "gx/scene/internal/distance_transform.h"

#include <cmath>
#include <utility>

namespace gx::detail {

namespace {

constexpr double kSqrt2 = 1.4142136;
// Means that no edge is known yet. distanceThrough() also answers it for a source without
// coverage, so such a neighbour can never win in test().
constexpr double kFar = 1000000.0;
// The least gain that counts as an improvement; without it rounding noise could keep the sweeps
// going.
constexpr double kEpsilon = 1e-3;

// Distance from a pixel centre to the edge inside an edge pixel of coverage a, for the gradient (gx, gy).
double edgeDistance(double gx, double gy, double a)
{
    // For an edge along an axis, or an unknown direction, distance is linear in coverage: 0.25
    // gives 0.25, 0.5 gives 0, and 0.75 gives -0.25 because the centre lies inside.
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // Mirroring and swapping reduce each direction to gx >= gy > 0, so one set of formulas serves
    // all eight octants and the division below has a non-zero divisor.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy)
        std::swap(gx, gy);
    // The coverage at which the edge stops cutting off just a corner triangle. For a diagonal, gx
    // = gy = 0.7071, a1 is 0.5; coverage 0.125 then gives 0.7071 - 0.3536 = 0.3536.
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    // Between the two corner cases the covered part grows linearly as the edge moves.
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    // The first case mirrored: the uncovered part is now the triangle, hence 1 - a and the
    // opposite sign.
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// The sweeps: each pixel learns, from a neighbour, the neighbour's nearest edge pixel when that is closer.
class Sweeper
{
public:
    Sweeper(const double* image, const double* gx, const double* gy, int width, short* distx, short* disty,
            double* dist)
        : m_image(image), m_gx(gx), m_gy(gy), m_width(width), m_distx(distx), m_disty(disty), m_dist(dist)
    {
    }

    // Tries the neighbour at index + step, which lies (-dx, -dy) from the pixel; records a closer edge.
    void test(int index, int step, int dx, int dy)
    {
        const int neighbour = index + step;
        const int cdistx = m_distx[neighbour];
        const int cdisty = m_disty[neighbour];
        // Offsets run from the edge pixel to this one: a left neighbour at offset (2, 0) puts this
        // pixel at (3, 0).
        const int newdistx = cdistx + dx;
        const int newdisty = cdisty + dy;
        const double newdist = distanceThrough(neighbour, cdistx, cdisty, newdistx, newdisty);
        if (newdist < m_dist[index] - kEpsilon) {
            m_distx[index] = static_cast<short>(newdistx);
            m_disty[index] = static_cast<short>(newdisty);
            m_dist[index] = newdist;
            m_changed = true;
        }
    }

    // Pixels at or below 0, such as fully covered ones, are final and skipped by the sweeps.
    bool pending(int index) const { return m_dist[index] > 0.0; }
    bool takeChanged()
    {
        const bool changed = m_changed;
        m_changed = false;
        return changed;
    }

private:
    // Distance to the edge pixel that the pixel c points at with offset (xc, yc), seen at offset (xi, yi).
    double distanceThrough(int c, int xc, int yc, int xi, int yi) const
    {
        // Walks the offset back to the edge pixel: with width 10, index 34 and offset (2, 1) lead
        // to 34 - 2 - 10 = 22.
        const int closest = c - xc - yc * m_width;
        double a = m_image[closest];
        if (a > 1.0)
            a = 1.0;
        if (a < 0.0)
            a = 0.0;
        if (a == 0.0)
            return kFar;
        const double dx = xi;
        const double dy = yi;
        const double di = std::sqrt(dx * dx + dy * dy);
        // At the edge pixel itself there is no direction to measure, so its gradient is used;
        // elsewhere the direction of the offset stands in for it.
        const double df = di == 0.0 ? edgeDistance(m_gx[closest], m_gy[closest], a) : edgeDistance(dx, dy, a);
        return di + df;
    }

    const double* m_image;
    const double* m_gx;
    const double* m_gy;
    int m_width;
    short* m_distx;
    short* m_disty;
    double* m_dist;
    bool m_changed = false;
};

} // namespace

void computeGradient(const double* image, int width, int height, double* gx, double* gy)
{
    // The border is left out because the 3 × 3 neighbourhood would reach outside the image.
    // edtaa3() still reads gx and gy at partly covered border pixels, so the caller must fill both
    // arrays beforehand.
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const int k = y * width + x;
            if (image[k] <= 0.0 || image[k] >= 1.0)
                continue;
            // Right column minus left column, so the gradient points towards higher coverage.
            gx[k] = -image[k - width - 1] - kSqrt2 * image[k - 1] - image[k + width - 1] + image[k - width + 1] +
                    kSqrt2 * image[k + 1] + image[k + width + 1];
            gy[k] = -image[k - width - 1] - kSqrt2 * image[k - width] - image[k - width + 1] + image[k + width - 1] +
                    kSqrt2 * image[k + width] + image[k + width + 1];
            const double length = std::sqrt(gx[k] * gx[k] + gy[k] * gy[k]);
            if (length > 0.0) {
                gx[k] /= length;
                gy[k] /= length;
            }
        }
    }
}

void edtaa3(const double* image, const double* gx, const double* gy, int width, int height, short* distx,
            short* disty, double* dist)
{
    const int w = width;
    const int up = -w, upRight = -w + 1, right = 1, downRight = w + 1;
    const int down = w, downLeft = w - 1, left = -1, upLeft = -w - 1;

    for (int i = 0; i < w * height; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (image[i] <= 0.0)
            dist[i] = kFar;
        else if (image[i] < 1.0)
            dist[i] = edgeDistance(gx[i], gy[i], image[i]);
        else
            dist[i] = 0.0;
    }
    // The sweeps address a neighbouring row and column without checking, so they need at least two
    // of each.
    if (w < 2 || height < 2)
        return;

    Sweeper s(image, gx, gy, w, distx, disty, dist);
    // Each recorded change lowers a distance by more than kEpsilon, so the repetition comes to an
    // end.
    do {
        // Forward: rows from the second, taking distances from above and from the left, then from the right.
        for (int y = 1; y < height; ++y) {
            int i = y * w;
            // The first column has no left neighbours: index - 1 would be the last pixel of the
            // row above.
            if (s.pending(i)) {
                s.test(i, up, 0, 1);
                s.test(i, upRight, -1, 1);
            }
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i) {
                if (!s.pending(i))
                    continue;
                s.test(i, left, 1, 0);
                s.test(i, upLeft, 1, 1);
                s.test(i, up, 0, 1);
                s.test(i, upRight, -1, 1);
            }
            if (s.pending(i)) {
                s.test(i, left, 1, 0);
                s.test(i, upLeft, 1, 1);
                s.test(i, up, 0, 1);
            }
            // Runs back along the same row, so an edge on the right reaches pixels that the first
            // run had already passed.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i) {
                if (s.pending(i))
                    s.test(i, right, -1, 0);
            }
        }
        // Backward: rows from the second-last up, taking distances from below and from the right, then the left.
        for (int y = height - 2; y >= 0; --y) {
            int i = y * w + w - 1;
            if (s.pending(i)) {
                s.test(i, down, 0, -1);
                s.test(i, downLeft, 1, -1);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i) {
                if (!s.pending(i))
                    continue;
                s.test(i, right, -1, 0);
                s.test(i, downRight, -1, -1);
                s.test(i, down, 0, -1);
                s.test(i, downLeft, 1, -1);
            }
            if (s.pending(i)) {
                s.test(i, right, -1, 0);
                s.test(i, downRight, -1, -1);
                s.test(i, down, 0, -1);
            }
            // The backward counterpart: carries distances rightwards, starting at the second
            // column so that a left neighbour exists.
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i) {
                if (s.pending(i))
                    s.test(i, left, 1, 0);
            }
        }
    } while (s.takeChanged());
}

} // namespace gx::detail
