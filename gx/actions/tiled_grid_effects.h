#pragma once
// The tiled grid effects: ShakyTiles3D, ShatteredTiles3D, ShuffleTiles, the FadeOut…Tiles family, TurnOffTiles,
// WavesTiles3D, JumpTiles3D, SplitRows and SplitCols.
//
// The shaking, shattering, shuffling and turning-off effects draw from the process-wide rand(); ShuffleTiles and
// TurnOffTiles reseed it with srand(seed) at every start (unless the seed is 4294967295), which changes the sequence
// every other user of rand() sees from then on.

#include "gx/actions/grid_action.h"
#include "gx/base/math/vec2.h"

#include <cstdint>

namespace gx {

/** Every tile corner jitters by up to range around its rest position; range ≤ 0 keeps the tiles still. */
class ShakyTiles3D : public TiledGrid3DAction
{
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);
    ShakyTiles3D* clone() const override;
    void update(float t) override;

protected:
    int m_randrange = 0;
    bool m_shakeZ = false;
};

/** Shakes the tiles once, at the first update after initialisation, and keeps that shape. */
class ShatteredTiles3D : public TiledGrid3DAction
{
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);
    ShatteredTiles3D* clone() const override;
    void update(float t) override;

protected:
    int m_randrange = 0;
    bool m_once = false;
    bool m_shatterZ = false;
};

/** Tiles slide in whole points from their own cell to a shuffled one. */
class ShuffleTiles : public TiledGrid3DAction
{
public:
    /** 4294967295 as the seed leaves the generator as it is. */
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);

    ~ShuffleTiles() override;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);
    /** Cells from the tile at pos to the cell it travels to; zero before the start or outside the grid. */
    Size getDelta(const Size& pos) const;

    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    struct Tile
    {
        Vec2 position;
        Vec2 startPosition;
        Size delta;
    };

    unsigned int m_seed = 0;
    unsigned int m_tilesCount = 0;
    unsigned int* m_tilesOrder = nullptr;
    Tile* m_tiles = nullptr;
};

/** Tiles shrink away from the bottom-left towards the top-right. */
class FadeOutTRTiles : public TiledGrid3DAction
{
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    /** 0 hides the tile, below 1 shrinks it to that fraction, 1 or more shows it whole. */
    virtual float testFunc(const Size& pos, float time);
    /** Shrinks the tile about its centre to distance times its size. */
    virtual void transformTile(const Vec2& pos, float distance);
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    FadeOutTRTiles* clone() const override;
    void update(float t) override;
};

/** Tiles shrink away from the top-right towards the bottom-left; the bottom-left tile stays. */
class FadeOutBLTiles : public FadeOutTRTiles
{
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;
};

/** Rows shrink vertically from the bottom upwards. */
class FadeOutUpTiles : public FadeOutTRTiles
{
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    /** Shrinks the tile vertically about its middle. */
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;
};

/** Rows shrink vertically from the top downwards; all are gone at the end. */
class FadeOutDownTiles : public FadeOutUpTiles
{
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;
};

/** Tiles vanish one by one in a shuffled order; all are off at the end. */
class TurnOffTiles : public TiledGrid3DAction
{
public:
    /** Seed 0. */
    static TurnOffTiles* create(float duration, const Size& gridSize);
    /** 4294967295 as the seed leaves the generator as it is. */
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);

    ~TurnOffTiles() override;
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    TurnOffTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    unsigned int m_seed = 0;
    unsigned int m_tilesCount = 0;
    unsigned int* m_tilesOrder = nullptr;
};

/** Flat tiles move up and down in waves along the diagonal. */
class WavesTiles3D : public TiledGrid3DAction
{
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const { return m_amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { m_amplitudeRate = amplitudeRate; }

    WavesTiles3D* clone() const override;
    void update(float t) override;

protected:
    unsigned int m_waves = 0;
    float m_amplitude = 0.0f;
    float m_amplitudeRate = 1.0f;
};

/** Neighbouring tiles jump in opposite phase. */
class JumpTiles3D : public TiledGrid3DAction
{
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);
    float getAmplitude() const { return m_amplitude; }
    void setAmplitude(float amplitude) { m_amplitude = amplitude; }
    float getAmplitudeRate() const { return m_amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { m_amplitudeRate = amplitudeRate; }

    JumpTiles3D* clone() const override;
    void update(float t) override;

protected:
    unsigned int m_jumps = 0;
    float m_amplitude = 0.0f;
    float m_amplitudeRate = 1.0f;
};

/** Rows leave sideways, even ones to the left and odd ones to the right, by the window width in pixels. */
class SplitRows : public TiledGrid3DAction
{
public:
    static SplitRows* create(float duration, unsigned int rows);

    bool initWithDuration(float duration, unsigned int rows);
    SplitRows* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    unsigned int m_rows = 0;
    Size m_winSize;
};

/** Columns leave vertically, even ones down and odd ones up, by the window height in pixels. */
class SplitCols : public TiledGrid3DAction
{
public:
    static SplitCols* create(float duration, unsigned int cols);

    bool initWithDuration(float duration, unsigned int cols);
    SplitCols* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    unsigned int m_cols = 0;
    Size m_winSize;
};

} // namespace gx
