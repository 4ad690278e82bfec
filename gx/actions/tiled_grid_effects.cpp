/*
 * Moves, shrinks and blanks the tiles of a TiledGrid3D as an action progresses. An update takes a
 * tile's original corners, changes that copy and stores it as the drawn corners, so offsets do not
 * pile up from frame to frame. Shuffling and turning off prepare a random order of tile numbers at
 * their start, and update() then reads it; the shaking effects draw from the same rand()
 * generator. A tile (i, j) has the number i × height + j, as in the grid. The fades blank a tile,
 * shrink it or leave it whole according to a distance function of their own.
 */
#include "gx/actions/tiled_grid_effects.h"

#include "gx/actions/tiled_grid_3d.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

namespace gx {

namespace {

constexpr float kPi = 3.1415927f;
// The seed that leaves the generator as it is.
constexpr unsigned int kKeepGenerator = 4294967295u;

// Tiles per side the updates visit: the action's cells, kept within the grid drawn (which may be another, smaller
// one when an inactive grid was kept for reuse).
struct Tiles
{
    int width = 0;
    int height = 0;
};

// Takes the smaller side of the two sizes: an action of 16 x 12 on a grid of 8 x 20 visits 8 x 12
// tiles.
Tiles tilesOf(const Size& actionSize, const TiledGrid3D* grid)
{
    const Size& gridSize = grid->getGridSize();
    const float w = std::min(actionSize.width, gridSize.width);
    const float h = std::min(actionSize.height, gridSize.height);
    Tiles tiles;
    // A NaN side, a side below 1 or too many tiles leaves both counts at 0, so the loops of the
    // callers do nothing. Other fractions are cut off: 10.5 gives 10.
    if (w >= 1.0f && h >= 1.0f && w * h <= static_cast<float>(TiledGrid3D::kMaxTiles)) {
        tiles.width = static_cast<int>(w);
        tiles.height = static_cast<int>(h);
    }
    return tiles;
}

// Whole tiles of the action's own size; none when it is empty or too large to draw.
Tiles tilesOf(const Size& actionSize)
{
    // Used where tile numbers are made and decoded, so both must see the same action size: the
    // height is the divisor that splits a number into column and row.
    Tiles tiles;
    if (actionSize.width >= 1.0f && actionSize.height >= 1.0f &&
        actionSize.width * actionSize.height <= static_cast<float>(TiledGrid3D::kMaxTiles)) {
        tiles.width = static_cast<int>(actionSize.width);
        tiles.height = static_cast<int>(actionSize.height);
    }
    return tiles;
}

Vec2 tile(int i, int j)
{
    return Vec2(static_cast<float>(i), static_cast<float>(j));
}

// One offset in [-range, range - 1] from the shared generator.
float shake(int range)
{
    // Range 3 gives rand() % 6 = 0 to 5, shifted to -3 to 2. The caller must have checked the
    // range with canShake().
    return static_cast<float>(std::rand() % (range * 2) - range);
}

bool canShake(int range)
{
    // The remainder by 2 × range is undefined for 0 and meaningless below (or overflows near INT_MAX).
    return range > 0 && range <= RAND_MAX / 2;
}

// Each corner gets its own offsets, so tiles deform and neighbours come apart. A call uses eight
// draws, or twelve with z; changing their number or order changes what a given seed produces.
void shakeCorners(TileCorners& c, int range, bool shakeZ)
{
    c.bl.x += shake(range);
    c.br.x += shake(range);
    c.tl.x += shake(range);
    c.tr.x += shake(range);
    c.bl.y += shake(range);
    c.br.y += shake(range);
    c.tl.y += shake(range);
    c.tr.y += shake(range);
    if (shakeZ) {
        c.bl.z += shake(range);
        c.br.z += shake(range);
        c.tl.z += shake(range);
        c.tr.z += shake(range);
    }
}

// Start of the shuffling and turning-off effects: reseed unless told not to, then the order 0..n-1 shuffled with
// exactly n draws. Returns the new order (owned by the caller) and its length.
unsigned int* shuffledOrder(unsigned int seed, unsigned int count)
{
    // This reseeds the generator of the whole program, so other users of rand() are affected as
    // well. It happens even when there are no tiles.
    if (seed != kKeepGenerator)
        std::srand(seed);
    if (count == 0)
        return nullptr;
    auto* order = new unsigned int[count];
    for (unsigned int k = 0; k < count; ++k)
        order[k] = k;
    // The index is signed because an unsigned one would never fall below 0 and end the loop. The
    // last round, k = 0, swaps an entry with itself but still uses its draw. For three tiles and
    // draws 5, 4, 7: 5 % 3 = 2 swaps nothing, 4 % 2 = 0 swaps entries 1 and 0, and the order
    // becomes 1, 0, 2.
    for (int k = static_cast<int>(count) - 1; k >= 0; --k) {
        const int m = std::rand() % (k + 1);
        std::swap(order[k], order[m]);
    }
    return order;
}

} // namespace

// ---- ShakyTiles3D

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    using Init = bool (ShakyTiles3D::*)(float, const Size&, int, bool);
    // The cast to Init selects the overload of initWithDuration with these parameters.
    return detail::finishCreate(new (std::nothrow) ShakyTiles3D(),
                                static_cast<Init>(&ShakyTiles3D::initWithDuration), duration, gridSize, range, shakeZ);
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_randrange = range;
    m_shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const
{
    return create(m_duration, m_gridSize, m_randrange, m_shakeZ);
}

// Progress is ignored: a new random offset is drawn at every update, so the tiles tremble for as
// long as the action runs.
void ShakyTiles3D::update(float /*t*/)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    const bool shaking = canShake(m_randrange);
    const Tiles tiles = tilesOf(m_gridSize, grid);
    for (int i = 0; i < tiles.width; ++i) {
        for (int j = 0; j < tiles.height; ++j) {
            // Starting from the original corners keeps each tile within the range of its place;
            // starting from the drawn ones would let it wander off.
            TileCorners corners = grid->getOriginalTileQuad(tile(i, j));
            if (shaking)
                shakeCorners(corners, m_randrange, m_shakeZ);
            grid->setTileQuad(tile(i, j), corners);
        }
    }
}

// ---- ShatteredTiles3D

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ)
{
    using Init = bool (ShatteredTiles3D::*)(float, const Size&, int, bool);
    return detail::finishCreate(new (std::nothrow) ShatteredTiles3D(),
                                static_cast<Init>(&ShatteredTiles3D::initWithDuration), duration, gridSize, range,
                                shatterZ);
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    // Arms update() to scatter the tiles again.
    m_once = false;
    m_randrange = range;
    m_shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const
{
    return create(m_duration, m_gridSize, m_randrange, m_shatterZ);
}

// Scatters the tiles a single time, and later updates leave that picture standing.
void ShatteredTiles3D::update(float /*t*/)
{
    if (m_once)
        return;
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    const bool shaking = canShake(m_randrange);
    const Tiles tiles = tilesOf(m_gridSize, grid);
    for (int i = 0; i < tiles.width; ++i) {
        for (int j = 0; j < tiles.height; ++j) {
            TileCorners corners = grid->getOriginalTileQuad(tile(i, j));
            if (shaking)
                shakeCorners(corners, m_randrange, m_shatterZ);
            grid->setTileQuad(tile(i, j), corners);
        }
    }
    // Set only after a grid was found and written, so an update without a grid does not use up the
    // one scattering.
    m_once = true;
}

// ---- ShuffleTiles

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    using Init = bool (ShuffleTiles::*)(float, const Size&, unsigned int);
    return detail::finishCreate(new (std::nothrow) ShuffleTiles(),
                                static_cast<Init>(&ShuffleTiles::initWithDuration), duration, gridSize, seed);
}

ShuffleTiles::~ShuffleTiles()
{
    delete[] m_tilesOrder;
    delete[] m_tiles;
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_seed = seed;
    return true;
}

// The copy carries the seed, so unless that is the value that keeps the generator, it shuffles
// into the same order for the same size.
ShuffleTiles* ShuffleTiles::clone() const
{
    return create(m_duration, m_gridSize, m_seed);
}

void ShuffleTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Without a grid node the order and records of an earlier start stay untouched.
    if (!m_gridNodeTarget)
        return;
    const Tiles tiles = tilesOf(m_gridSize);
    m_tilesCount = static_cast<unsigned int>(tiles.width * tiles.height);
    delete[] m_tilesOrder;
    delete[] m_tiles;
    // Cleared at once because the function may return below with no tiles, and update() tests this
    // pointer.
    m_tiles = nullptr;
    // The count and the order must be in place before the loop below, as getDelta() reads both.
    m_tilesOrder = shuffledOrder(m_seed, m_tilesCount);
    if (m_tilesCount == 0)
        return;
    m_tiles = new Tile[m_tilesCount];
    Tile* record = m_tiles;
    for (int i = 0; i < tiles.width; ++i) {
        for (int j = 0; j < tiles.height; ++j) {
            record->position = tile(i, j);
            // Names the tile in the grid for the whole run; only its corners move, never its
            // number.
            record->startPosition = tile(i, j);
            record->delta = getDelta(Size(static_cast<float>(i), static_cast<float>(j)));
            ++record;
        }
    }
}

// Distance in whole tiles from a tile to the place the shuffled order gives it. On 3 x 4 tiles,
// (1, 2) is number 1 × 4 + 2 = 6; if entry 6 holds 11, the target is column 11 / 4 = 2 and row 11
// % 4 = 3, so the delta is (1, 1).
Size ShuffleTiles::getDelta(const Size& pos) const
{
    const Tiles tiles = tilesOf(m_gridSize);
    // The negated comparison turns away NaN as well as negative positions; like a missing order,
    // they give no movement.
    if (!m_tilesOrder || tiles.height == 0 || !(pos.width >= 0.0f && pos.height >= 0.0f))
        return Size::ZERO;
    const float number = pos.width * static_cast<float>(tiles.height) + pos.height;
    // Keeps the index inside the order: a row beyond the last tile must not read past its end.
    if (!(number < static_cast<float>(m_tilesCount)))
        return Size::ZERO;
    const unsigned int target = m_tilesOrder[static_cast<unsigned int>(number)];
    const unsigned int column = target / static_cast<unsigned int>(tiles.height);
    const unsigned int row = target % static_cast<unsigned int>(tiles.height);
    return Size(static_cast<float>(static_cast<int>(static_cast<float>(column) - pos.width)),
                static_cast<float>(static_cast<int>(static_cast<float>(row) - pos.height)));
}

void ShuffleTiles::update(float t)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid || !m_tiles)
        return;
    const Vec2 step = grid->getStep();
    // The records made at the start, whatever grid size a later initialisation set.
    for (Tile* record = m_tiles; record != m_tiles + m_tilesCount; ++record) {
        // The part of the way covered so far, in tiles. With delta (1, 1), a step of 32 and t =
        // 0.5 this is (0.5, 0.5), which moves the corners by 16; at t = 1 the tile fills its
        // target's place.
        record->position = Vec2(record->delta.width, record->delta.height) * t;
        // Whole points: tiles slide without sub-pixel blur.
        const float dx = static_cast<float>(static_cast<int>(step.x * record->position.x));
        const float dy = static_cast<float>(static_cast<int>(step.y * record->position.y));
        // A record whose tile lies outside the drawn grid is harmless here: the read gives zeros
        // and the write below is ignored.
        TileCorners c = grid->getOriginalTileQuad(record->startPosition);
        c.bl.x += dx;
        c.br.x += dx;
        c.tl.x += dx;
        c.tr.x += dx;
        c.bl.y += dy;
        c.br.y += dy;
        c.tl.y += dy;
        c.tr.y += dy;
        grid->setTileQuad(record->startPosition, c);
    }
}

// ---- FadeOutTRTiles and family

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize)
{
    using Init = bool (GridAction::*)(float, const Size&);
    // The type has no initialiser of its own, so the one of GridAction is named directly.
    return detail::finishCreate(new (std::nothrow) FadeOutTRTiles(),
                                static_cast<Init>(&GridAction::initWithDuration), duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const
{
    return create(m_duration, m_gridSize);
}

// The result decides a tile's state in update(): 0 blanks it, below 1 shrinks it, 1 or more leaves
// it whole. On 10 x 10 tiles at t = 0.5 the sum s is 10: tile (0, 0) gives 0, tile (2, 3) gives
// 0.5 to the sixth, about 0.016, and tile (5, 5) gives 1. The fade thus runs from bottom left to
// top right.
float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    const float s = m_gridSize.width * time + m_gridSize.height * time;
    // At t = 0 the division would be by zero; 1 keeps the tiles whole.
    if (s == 0.0f)
        return 1.0f;
    return std::pow((pos.width + pos.height) / s, 6.0f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos)
{
    setTileQuad(pos, getOriginalTileQuad(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos)
{
    // All four corners fall on one point, so both triangles lose their area and nothing of the
    // tile shows.
    setTileQuad(pos, TileCorners());
}

// Shrinks the tile evenly about its centre to the given fraction of its size. With a step of 32
// and distance 0.25, each edge moves in by 32 × 0.5 × 0.75 = 12, which leaves 8.
void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    TileCorners c = grid->getOriginalTileQuad(pos);
    const Vec2 step = grid->getStep();
    const float hx = step.x * 0.5f * (1.0f - distance);
    const float hy = step.y * 0.5f * (1.0f - distance);
    c.bl.x += hx;
    c.bl.y += hy;
    c.br.x -= hx;
    c.br.y += hy;
    c.tl.x += hx;
    c.tl.y -= hy;
    c.tr.x -= hx;
    c.tr.y -= hy;
    grid->setTileQuad(pos, c);
}

// Every visited tile is written each time, so its state follows from t alone and a tile can come
// back when progress runs backwards.
void FadeOutTRTiles::update(float t)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    const Tiles tiles = tilesOf(m_gridSize, grid);
    for (int i = 0; i < tiles.width; ++i) {
        for (int j = 0; j < tiles.height; ++j) {
            const float distance = testFunc(Size(static_cast<float>(i), static_cast<float>(j)), t);
            // An exact test is enough: a tiny result other than 0 goes to transformTile(), which
            // shrinks the tile almost to a point.
            if (distance == 0.0f)
                turnOffTile(tile(i, j));
            else if (distance < 1.0f)
                transformTile(tile(i, j), distance);
            else
                turnOnTile(tile(i, j));
        }
    }
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize)
{
    using Init = bool (GridAction::*)(float, const Size&);
    return detail::finishCreate(new (std::nothrow) FadeOutBLTiles(),
                                static_cast<Init>(&GridAction::initWithDuration), duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const
{
    return create(m_duration, m_gridSize);
}

// The inverse ratio of the top-right fade, so the far corner goes first. On 10 x 10 tiles at t =
// 0.75 the numerator is 5: tile (5, 5) gives 0.5 to the sixth, about 0.016, while tile (2, 3)
// gives 1 and is still whole. At t = 1 the numerator is 0.
float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const float sum = pos.width + pos.height;
    // Tile (0, 0) would divide by zero; it gets 1 and stays whole.
    if (sum == 0.0f)
        return 1.0f;
    return std::pow((m_gridSize.width * (1.0f - time) + m_gridSize.height * (1.0f - time)) / sum, 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize)
{
    using Init = bool (GridAction::*)(float, const Size&);
    return detail::finishCreate(new (std::nothrow) FadeOutUpTiles(),
                                static_cast<Init>(&GridAction::initWithDuration), duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const
{
    return create(m_duration, m_gridSize);
}

// Only the row counts, so whole rows fade together from the bottom. With 10 rows at t = 0.5, row 0
// gives 0, row 4 gives 0.8 to the sixth, about 0.26, and row 5 gives 1.
float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    const float s = m_gridSize.height * time;
    if (s == 0.0f)
        return 1.0f;
    return std::pow(pos.height / s, 6.0f);
}

// Moves only the lower and upper edges towards each other: tiles keep their width and close like
// slats.
void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    TileCorners c = grid->getOriginalTileQuad(pos);
    const float hy = (1.0f - distance) * grid->getStep().y * 0.5f;
    c.bl.y += hy;
    c.br.y += hy;
    c.tl.y -= hy;
    c.tr.y -= hy;
    grid->setTileQuad(pos, c);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize)
{
    using Init = bool (GridAction::*)(float, const Size&);
    return detail::finishCreate(new (std::nothrow) FadeOutDownTiles(),
                                static_cast<Init>(&GridAction::initWithDuration), duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const
{
    return create(m_duration, m_gridSize);
}

// Fades rows from the top down. With 10 rows at t = 0.5, row 8 gives (5 / 8) to the sixth, about
// 0.06, and row 5 gives 1.
float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    // Stands in for row 0, which would divide by zero. Its large quotient keeps that row whole
    // until t is nearly 1, and at t = 1 it gives 0 like the others.
    const float y = pos.height > 0.0f ? pos.height : 0.1f;
    return std::pow(m_gridSize.height * (1.0f - time) / y, 6.0f);
}

// ---- TurnOffTiles

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize)
{
    // Seed 0 is a real seed, not a request for chance: each start reseeds with it and turns the
    // tiles off in the same order for the same size.
    return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    using Init = bool (TurnOffTiles::*)(float, const Size&, unsigned int);
    return detail::finishCreate(new (std::nothrow) TurnOffTiles(),
                                static_cast<Init>(&TurnOffTiles::initWithDuration), duration, gridSize, seed);
}

TurnOffTiles::~TurnOffTiles()
{
    delete[] m_tilesOrder;
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const
{
    return create(m_duration, m_gridSize, m_seed);
}

void TurnOffTiles::turnOnTile(const Vec2& pos)
{
    setTileQuad(pos, getOriginalTileQuad(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos)
{
    setTileQuad(pos, TileCorners());
}

void TurnOffTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    if (!m_gridNodeTarget)
        return;
    const Tiles tiles = tilesOf(m_gridSize);
    m_tilesCount = static_cast<unsigned int>(tiles.width * tiles.height);
    delete[] m_tilesOrder;
    // Made once per start and kept, so a tile that is off stays off while t grows.
    m_tilesOrder = shuffledOrder(m_seed, m_tilesCount);
}

void TurnOffTiles::update(float t)
{
    // shuffledOrder() returns null for zero tiles, so an empty action size stops here, before the
    // division by rows.
    if (!m_tilesOrder || !currentGrid())
        return;
    const auto rows = static_cast<unsigned int>(tilesOf(m_gridSize).height);
    // The number of leading entries in the order that are off: of 12 tiles, 6 at t = 0.5 and all
    // at t = 1.
    const auto l = static_cast<unsigned int>(t * static_cast<float>(m_tilesCount));
    for (unsigned int k = 0; k < m_tilesCount; ++k) {
        const unsigned int number = m_tilesOrder[k];
        // Undoes the column-first numbering: with 4 rows, number 11 is column 2, row 3.
        const Vec2 pos(static_cast<float>(number / rows), static_cast<float>(number % rows));
        if (k < l)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}

// ---- WavesTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    using Init = bool (WavesTiles3D::*)(float, const Size&, unsigned int, float);
    return detail::finishCreate(new (std::nothrow) WavesTiles3D(),
                                static_cast<Init>(&WavesTiles3D::initWithDuration), duration, gridSize, waves,
                                amplitude);
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_waves = waves;
    m_amplitude = amplitude;
    // Full amplitude; update() multiplies by this rate, so changing it scales the waves during a
    // run.
    m_amplitudeRate = 1.0f;
    return true;
}

// The amplitude rate is not carried over; the copy starts at 1.
WavesTiles3D* WavesTiles3D::clone() const
{
    return create(m_duration, m_gridSize, m_waves, m_amplitude);
}

void WavesTiles3D::update(float t)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    const Tiles tiles = tilesOf(m_gridSize, grid);
    for (int i = 0; i < tiles.width; ++i) {
        for (int j = 0; j < tiles.height; ++j) {
            TileCorners c = grid->getOriginalTileQuad(tile(i, j));
            // As t goes from 0 to 1 each tile passes through m_waves full sine cycles. Its
            // original bottom-left corner shifts the phase by 0.01 per unit, so tiles further
            // along x + y run ahead and the motion travels across the grid.
            const float z = std::sin(t * kPi * m_waves * 2 + (c.bl.y + c.bl.x) * 0.01f) * m_amplitude *
                            m_amplitudeRate;
            // One height for all four corners keeps the tile flat, and it replaces the original z
            // instead of adding to it.
            c.bl.z = z;
            c.br.z = z;
            c.tl.z = z;
            c.tr.z = z;
            grid->setTileQuad(tile(i, j), c);
        }
    }
}

// ---- JumpTiles3D

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    using Init = bool (JumpTiles3D::*)(float, const Size&, unsigned int, float);
    return detail::finishCreate(new (std::nothrow) JumpTiles3D(), static_cast<Init>(&JumpTiles3D::initWithDuration),
                                duration, gridSize, numberOfJumps, amplitude);
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                   float amplitude)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize))
        return false;
    m_jumps = numberOfJumps;
    m_amplitude = amplitude;
    m_amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const
{
    return create(m_duration, m_gridSize, m_jumps, m_amplitude);
}

void JumpTiles3D::update(float t)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    const float sinz = std::sin(t * kPi * m_jumps * 2);
    // Half a cycle away from sinz, hence its opposite: with one jump at t = 0.25, sinz is 1 and
    // this is -1.
    const float sinz2 = std::sin((m_jumps * t * 2 + 1) * kPi);
    const Tiles tiles = tilesOf(m_gridSize, grid);
    for (int i = 0; i < tiles.width; ++i) {
        for (int j = 0; j < tiles.height; ++j) {
            TileCorners c = grid->getOriginalTileQuad(tile(i, j));
            // The parity of i + j makes a checkerboard, in which tiles sharing an edge jump in
            // opposite directions.
            const float h = m_amplitude * ((i + j) % 2 == 0 ? sinz : sinz2) * m_amplitudeRate;
            c.bl.z += h;
            c.br.z += h;
            c.tl.z += h;
            c.tr.z += h;
            grid->setTileQuad(tile(i, j), c);
        }
    }
}

// ---- SplitRows

SplitRows* SplitRows::create(float duration, unsigned int rows)
{
    using Init = bool (SplitRows::*)(float, unsigned int);
    return detail::finishCreate(new (std::nothrow) SplitRows(), static_cast<Init>(&SplitRows::initWithDuration),
                                duration, rows);
}

bool SplitRows::initWithDuration(float duration, unsigned int rows)
{
    m_rows = rows;
    // One tile across and one per row, which is why update() only visits column 0. With 0 rows
    // there are no tiles to move.
    return TiledGrid3DAction::initWithDuration(duration, Size(1.0f, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const
{
    return create(m_duration, m_rows);
}

void SplitRows::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Read at every start, so a window resized between runs gives the right travel distance.
    m_winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float t)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    const Tiles tiles = tilesOf(m_gridSize, grid);
    for (int j = 0; j < tiles.height; ++j) {
        TileCorners c = grid->getOriginalTileQuad(tile(0, j));
        // Even rows slide left and odd rows right, covering one window width by t = 1. For a width
        // of 960 at t = 0.5, row 0 is at -480 and row 1 at +480.
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        const float dx = direction * m_winSize.width * t;
        c.bl.x += dx;
        c.br.x += dx;
        c.tl.x += dx;
        c.tr.x += dx;
        grid->setTileQuad(tile(0, j), c);
    }
}

// ---- SplitCols

SplitCols* SplitCols::create(float duration, unsigned int cols)
{
    using Init = bool (SplitCols::*)(float, unsigned int);
    return detail::finishCreate(new (std::nothrow) SplitCols(), static_cast<Init>(&SplitCols::initWithDuration),
                                duration, cols);
}

bool SplitCols::initWithDuration(float duration, unsigned int cols)
{
    m_cols = cols;
    // One tile per column and a single row, so update() only visits row 0.
    return TiledGrid3DAction::initWithDuration(duration, Size(static_cast<float>(cols), 1.0f));
}

SplitCols* SplitCols::clone() const
{
    return create(m_duration, m_cols);
}

void SplitCols::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Sets how far update() moves the columns; it must be known before the first update.
    m_winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float t)
{
    TiledGrid3D* grid = currentGrid();
    if (!grid)
        return;
    const Tiles tiles = tilesOf(m_gridSize, grid);
    for (int i = 0; i < tiles.width; ++i) {
        TileCorners c = grid->getOriginalTileQuad(tile(i, 0));
        // Even columns slide down and odd ones up, by one window height at t = 1. For a height of
        // 640 at t = 0.25 the offsets are -160 and +160.
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        const float dy = direction * m_winSize.height * t;
        c.bl.y += dy;
        c.br.y += dy;
        c.tl.y += dy;
        c.tr.y += dy;
        grid->setTileQuad(tile(i, 0), c);
    }
}

} // namespace gx
