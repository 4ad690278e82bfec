#pragma once
// studio::ActionObject: one named older studio UI action, its tracks played together, looped or once.

#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <rapidjson/fwd.h>

#include <string>

namespace gx {
class CallFunc;
class Scheduler;
} // namespace gx

namespace studio {

class ActionNode;
class BinaryDocument;
struct BinaryNode;

/**
 * play starts every track and a per-frame check on the director's scheduler (taken at construction); when all
 * tracks are done the check runs the end callback, then plays again when looping or ends the run. isPlaying is true
 * from play until stop, pause or the end of a run that does not loop.
 */
class ActionObject : public gx::Ref
{
public:
    ActionObject();
    ~ActionObject() override;

    /** Reads "name", "loop", "unittime" and the tracks of "actionnodelist", targeting widgets below root. */
    void initWithDictionary(const rapidjson::Value& dic, gx::Ref* root);
    /** The same from binary studio data; keys are taken in file order. */
    void initWithBinary(BinaryDocument* loader, const BinaryNode* node, gx::Ref* root);

    /** Null counts as the empty name. */
    void setName(const char* name);
    const char* getName() const { return m_name.c_str(); }
    void setLoop(bool loop) { m_loop = loop; }
    bool getLoop() const { return m_loop; }
    /** Seconds per frame index (negative or non-finite counts as 0), handed to every track. */
    void setUnitTime(float unitTime);
    float getUnitTime() const { return m_unitTime; }
    void setCurrentTime(float time) { m_currentTime = time; }
    float getCurrentTime() const { return m_currentTime; }
    /** Unit time times the longest track, in frames, as read. */
    float getTotalTime() const { return m_totalTime; }
    bool isPlaying() const { return m_playing; }

    /** Appends and retains the track and hands it the unit time; null is ignored. */
    void addActionNode(ActionNode* node);
    /** Removes the track's first occurrence; null is ignored. */
    void removeActionNode(ActionNode* node);
    const gx::Vector<ActionNode*>& getActionNodes() const { return m_actionNodes; }

    /** Starts from time 0, keeping the end callback already set. */
    void play();
    /** Starts from time 0 with this end callback (retained in place of the previous one). */
    void play(gx::CallFunc* func);
    /** Clears the playing flag only; the tracks and the check go on. */
    void pause();
    /** Stops every track and the check. */
    void stop();
    /** Applies every track's state at time. */
    void updateToFrameByTime(float time);
    /** The per-frame check. */
    void simulationActionUpdate(float dt);

private:
    // Adds a track just read and returns its length in frames.
    int addReadTrack(ActionNode* node);

    gx::Vector<ActionNode*> m_actionNodes;
    std::string m_name;
    bool m_loop = false;
    bool m_playing = false;
    // Counts stops, so the per-frame check sees whether its callback stopped or restarted the action.
    unsigned m_stops = 0;
    float m_unitTime = 0.1f;
    float m_currentTime = 0.0f;
    float m_totalTime = 0.0f;
    gx::Scheduler* m_scheduler = nullptr;
    gx::CallFunc* m_callback = nullptr;
};

} // namespace studio
