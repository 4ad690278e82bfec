#pragma once
// studio::DisplayManager: a bone's exchangeable displays, the one shown, and the factory that builds display nodes
// from display records and makes the shown one follow its bone.

#include "gx/studio/armature/armature_records.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <string>

namespace gx {
class Node;
}

namespace studio {

class Armature;
class Bone;
class DecorativeDisplay;
class Skin;

/**
 * Shows at most one entry of the list at a time; the shown node is retained and coloured, but never a child of the
 * bone: the armature draws it. Indexes outside the list (from key frames or scripts) hide the display, find nothing
 * and remove nothing. A manager made by `new` without `init` has no bone: it keeps and switches displays without
 * touching one.
 */
class DisplayManager : public gx::Ref
{
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager();
    ~DisplayManager() override;

    /** Stores the bone and loads its set-up record's displays; always true. */
    bool init(Bone* bone);

    /** Replaces the list by displays built from the record's display records; null empties it. */
    virtual void loadDisplayList(BoneData* boneData);
    /** Builds the record's display into the entry at index (or a new last one); at the current index it shows at
     *  once. */
    void addDisplay(DisplayData* displayData, int index);
    /** Takes a ready node (skin, particle system, armature or any node) as the display at index. */
    void addDisplay(gx::Node* display, int index);
    /** Removes the entry; the current index is not moved down. */
    void removeDisplay(int index);
    /** Particle displays whose parent pointer is armature (set when they were added) lose it: the bone has left
     *  that armature, which may go. */
    void detachParticlesFrom(Armature* armature);
    /** Shows the entry at index; an index outside the list hides the display. force keeps key frames from
     *  changing it until the next call without force. */
    void changeDisplayWithIndex(int index, bool force);
    /** The first entry whose record has that name; nothing when none has. */
    void changeDisplayWithName(const std::string& name, bool force);

    virtual void setCurrentDisplay(DecorativeDisplay* display);
    virtual DecorativeDisplay* getCurrentDisplay() const { return m_currentDisplay; }
    /** Null outside the list. */
    virtual DecorativeDisplay* getDisplayAt(int index) const;
    const gx::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return m_displayList; }
    gx::Node* getDisplayRenderNode() const { return m_displayRenderNode; }
    /** The DisplayType number of the shown display. */
    int getDisplayRenderNodeType() const { return m_displayRenderNodeType; }
    int getCurrentDisplayIndex() const { return m_displayIndex; }

    /** Of the shown node; zero without one. */
    gx::Size getContentSize() const;
    gx::Rect getBoundingBox() const;
    gx::Vec2 getAnchorPoint() const;
    gx::Vec2 getAnchorPointInPoints() const;

    /** Ignored (and forgotten) while nothing is shown. */
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return m_visible; }
    /** Whether the world point falls on the shown sprite display (edges included). */
    virtual bool containPoint(const gx::Vec2& point) const;
    virtual bool containPoint(float x, float y) const;
    virtual void setForceChangeDisplay(bool force) { m_forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return m_forceChangeDisplay; }

    // ---- Display factory

    static void addDisplayByType(Bone* bone, DecorativeDisplay* display, DisplayData* displayData);
    static void addSpriteDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData);
    static void addArmatureDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData);
    static void addParticleDisplay(Bone* bone, DecorativeDisplay* display, DisplayData* displayData);
    /** Builds the node of the entry's record. */
    static void createDisplayByType(Bone* bone, DecorativeDisplay* display);
    /** A skin of the record's frame ("arm" and "arm.png" both look for "arm.png"); none when the frame is missing. */
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* display);
    /** A particle system of the record's file; none when the file does not load. */
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* display);
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* display);
    /** Anchor and outlines from the texture data of the display's name, when there is one. */
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* display, const char* displayName, Skin* skin);
    /** Makes the bone's shown display follow it; a skin moves only when dirty. */
    static void updateDisplay(Bone* bone, float dt, bool dirty);
    /** Position and scale of the bone, not its rotation, then the system advances. */
    static void updateParticleDisplay(Bone* bone, gx::Node* display, float dt);

private:
    /** The entry at index, or a new one appended when index is outside the list. */
    DecorativeDisplay* entryFor(int index);
    /** The node leaves this manager's list: a skin forgets the bone, a particle the armature it was placed in. Both
     *  links are uncounted, and the node may outlive them (a script may keep it). */
    void letGo(gx::Node* node);

    gx::Vector<DecorativeDisplay*> m_displayList;
    gx::Node* m_displayRenderNode = nullptr;
    int m_displayRenderNodeType = static_cast<int>(DisplayType::None);
    DecorativeDisplay* m_currentDisplay = nullptr;
    int m_displayIndex = -1;
    bool m_forceChangeDisplay = false;
    bool m_visible = true;
    Bone* m_bone = nullptr;
    /** A manager that is not its bone's own holds that bone with a count. */
    bool m_holdsBone = false;
};

} // namespace studio
