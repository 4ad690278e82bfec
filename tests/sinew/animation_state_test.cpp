#include "gx/sinew/animation_state.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/animation_state_data.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/bone_data.h"
#include "tests/sinew/sinew_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using gx::test::RigBuilder;

/** A posed skeleton of data (which it owns) and an animation state over it, disposed together. */
struct StateRig {
    snSkeletonData* data;
    snSkeleton* skeleton;
    snAnimationStateData* mixes;
    snAnimationState* state;

    explicit StateRig(snSkeletonData* built)
        : data(built), skeleton(snSkeleton_create(built)), mixes(snAnimationStateData_create(built)),
          state(snAnimationState_create(mixes))
    {
    }
    ~StateRig()
    {
        snAnimationState_dispose(state);
        snAnimationStateData_dispose(mixes);
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }
    StateRig(const StateRig&) = delete;
    StateRig& operator=(const StateRig&) = delete;

    snAnimation* animation(const char* name) const { return snSkeletonData_findAnimation(data, name); }
};

/**
 * A state playing "rig-basic" ("walk" 1 s with footsteps at 0.25 and 0.75, "idle" 2 s with a cheer at 1) that
 * records every notification as text: "<kind> <track>:<animation>", with " <event>@<time>" for events and "entry "
 * in front of what an entry's own listener hears.
 */
struct Player : StateRig {
    snAnimation* walk = animation("walk");
    snAnimation* idle = animation("idle");
    std::vector<std::string> heard;
    /** Called after the state's listener records a notification. */
    std::function<void(snEventType, snTrackEntry*)> react;

    Player() : StateRig(gx::test::buildRigBasic())
    {
        state->userData = this;
        state->listener = &heardByState;
    }
    // The state's disposal still reaches the listener, which needs what this holds.
    ~Player()
    {
        snAnimationState_dispose(state);
        state = nullptr;
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static std::string describe(snEventType type, const snTrackEntry* entry, const snEvent* event)
    {
        static const char* const kKinds[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
        std::string text = std::string(kKinds[type]) + " " + std::to_string(entry->trackIndex) + ":" +
                           entry->animation->name;
        if (event != nullptr) {
            char time[32];
            std::snprintf(time, sizeof(time), "@%g", static_cast<double>(event->time));
            text += std::string(" ") + event->data->name + time;
        }
        return text;
    }

    static void heardByState(snAnimationState* state, snEventType type, snTrackEntry* entry, snEvent* event)
    {
        auto* self = static_cast<Player*>(state->userData);
        self->heard.push_back(describe(type, entry, event));
        if (self->react)
            self->react(type, entry);
    }

    static void heardByEntry(snAnimationState* state, snEventType type, snTrackEntry* entry, snEvent* event)
    {
        static_cast<Player*>(state->userData)->heard.push_back("entry " + describe(type, entry, event));
    }

    /** What was heard since the last call, joined by ", ". */
    std::string take()
    {
        std::string text;
        for (const std::string& line : heard)
            text += (text.empty() ? "" : ", ") + line;
        heard.clear();
        return text;
    }

    void step(float delta)
    {
        snAnimationState_update(state, delta);
        snAnimationState_apply(state, skeleton);
    }

    /** What each of count frames of delta seconds made heard. */
    std::vector<std::string> frames(int count, float delta)
    {
        std::vector<std::string> log;
        for (int i = 0; i < count; ++i) {
            step(delta);
            log.push_back(take());
        }
        return log;
    }
};

using Log = std::vector<std::string>;

TEST(SinewAnimationState, ScenariosNotifyInOrder)
{
    struct Case {
        const char* what;
        std::function<Log(Player&)> play;
        Log expected;
    };
    const Case cases[] = {
        {"setting over an entry never applied ends it at once; the new entry mixes from what it mixed from",
         [](Player& p) {
             Log log;
             snAnimationStateData_setMix(p.mixes, p.walk, p.idle, 0.5f);
             snTrackEntry* walk = snAnimationState_setAnimation(p.state, 0, p.walk, 1);
             p.step(0.1f);
             log.push_back(p.take());
             snTrackEntry* idle = snAnimationState_setAnimation(p.state, 0, p.idle, 1);
             EXPECT_EQ(idle->mixingFrom, walk);
             log.push_back(p.take());
             snTrackEntry* again = snAnimationState_setAnimation(p.state, 0, p.walk, 1);
             EXPECT_EQ(again->mixingFrom, walk);
             log.push_back(p.take());
             return log;
         },
         {"start 0:walk", "interrupt 0:walk, start 0:idle",
          "interrupt 0:idle, end 0:idle, dispose 0:idle, start 0:walk"}},

        {"an entry queued with delay 0 after a loop starts after the loop in progress, earlier by the mix",
         [](Player& p) {
             snAnimationStateData_setMix(p.mixes, p.walk, p.idle, 0.2f);
             snAnimationState_setAnimation(p.state, 0, p.walk, 1);
             p.step(2.5f);
             p.take();
             // 2.5 s into a 1 s loop: the next loop ends at 3, so the entry starts at 3 - 0.2.
             snTrackEntry* idle = snAnimationState_addAnimation(p.state, 0, p.idle, 0, 0.0f);
             EXPECT_NEAR(idle->delay, 2.8f, 1e-5f);
             Log log{p.take()};
             for (const std::string& frame : p.frames(6, 0.125f))
                 log.push_back(frame);
             return log;
         },
         {"", "", "event 0:walk footstep@0.75", "", "interrupt 0:walk, start 0:idle, complete 0:walk", "",
          "end 0:walk, dispose 0:walk"}},

        {"an empty animation queued with delay 0 starts its mix before the end, plays it out and ends",
         [](Player& p) {
             snAnimationState_setAnimation(p.state, 0, p.walk, 0);
             snTrackEntry* empty = snAnimationState_addEmptyAnimation(p.state, 0, 0.2f, 0.0f);
             EXPECT_NEAR(empty->delay, 0.8f, 1e-5f);
             EXPECT_EQ(empty->mixDuration, 0.2f);
             EXPECT_EQ(empty->trackEnd, 0.2f);
             Log log{p.take()};
             for (const std::string& frame : p.frames(7, 0.25f))
                 log.push_back(frame);
             EXPECT_EQ(p.state->tracks[0], nullptr);
             return log;
         },
         {"start 0:walk", "event 0:walk footstep@0.25", "", "event 0:walk footstep@0.75", "complete 0:walk",
          "interrupt 0:walk, start 0:<empty>, complete 0:<empty>", "end 0:walk, dispose 0:walk",
          "end 0:<empty>, dispose 0:<empty>"}},

        {"clearing the tracks ends current and mixing entries and disposes queued ones, once all are cleared",
         [](Player& p) {
             snAnimationStateData_setMix(p.mixes, p.walk, p.idle, 0.5f);
             snAnimationState_setAnimation(p.state, 0, p.walk, 1);
             p.step(0.1f);
             snAnimationState_setAnimation(p.state, 0, p.idle, 1);
             snAnimationState_addAnimation(p.state, 0, p.walk, 1, 0.0f);
             snAnimationState_setAnimation(p.state, 1, p.idle, 1);
             p.take();
             // Every notification comes after both tracks are empty.
             p.react = [&p](snEventType, snTrackEntry*) { EXPECT_EQ(p.state->tracksCount, 0); };
             snAnimationState_clearTracks(p.state);
             p.react = nullptr;
             return Log{p.take()};
         },
         {"end 0:idle, dispose 0:idle, dispose 0:walk, end 0:walk, dispose 0:walk, end 1:idle, dispose 1:idle"}},

        {"a mix of 0 gives the entry mixed out one last apply back to the setup pose",
         [](Player& p) {
             snAnimationState_setAnimation(p.state, 0, p.walk, 1);
             p.step(0.5f);
             snBone* lower = p.skeleton->bones[2];
             EXPECT_NEAR(lower->scaleX, 1.2f, 1e-5f);
             snAnimationState_setAnimation(p.state, 0, p.idle, 1);
             snAnimationState_apply(p.state, p.skeleton);
             // idle keys no scale: the walk's scale is back at the setup.
             EXPECT_NEAR(lower->scaleX, 1.0f, 1e-5f);
             Log log{p.take()};
             for (const std::string& frame : p.frames(2, 0.1f))
                 log.push_back(frame);
             return log;
         },
         // The first update starts the mix time, the second sees it complete.
         {"start 0:walk, event 0:walk footstep@0.25, interrupt 0:walk, start 0:idle", "",
          "end 0:walk, dispose 0:walk"}},

        {"an entry past its track end is ended and disposed, its own listener heard first",
         [](Player& p) {
             snTrackEntry* idle = snAnimationState_setAnimation(p.state, 0, p.idle, 0);
             idle->listener = &Player::heardByEntry;
             idle->trackEnd = 1.0f;
             Log log{p.take()};
             for (const std::string& frame : p.frames(3, 0.5f))
                 log.push_back(frame);
             return log;
         },
         {"start 0:idle", "", "entry event 0:idle cheer@1, event 0:idle cheer@1",
          "entry end 0:idle, end 0:idle, entry dispose 0:idle, dispose 0:idle"}},

        {"a loop completes once and the events keyed after the loop point follow in the same drain",
         [](Player& p) {
             snAnimationState_setAnimation(p.state, 0, p.walk, 1);
             p.step(0.5f);
             Log log{p.take()};
             p.step(0.75f);
             log.push_back(p.take());
             return log;
         },
         {"start 0:walk, event 0:walk footstep@0.25",
          "event 0:walk footstep@0.75, complete 0:walk, event 0:walk footstep@0.25"}},

        {"a listener that sets the next animation on complete is heard in the same drain",
         [](Player& p) {
             snAnimationState_setAnimation(p.state, 0, p.walk, 0);
             p.react = [&p](snEventType type, snTrackEntry* entry) {
                 if (type == SN_ANIMATION_COMPLETE && entry->animation == p.walk)
                     snAnimationState_setAnimation(p.state, 0, p.idle, 1);
             };
             Log log = p.frames(4, 0.5f);
             p.react = nullptr;
             return log;
         },
         {"start 0:walk, event 0:walk footstep@0.25",
          "event 0:walk footstep@0.75, complete 0:walk, interrupt 0:walk, start 0:idle", "",
          "end 0:walk, dispose 0:walk, event 0:idle cheer@1"}},

        {"empty animations on every track are heard once all are set",
         [](Player& p) {
             snAnimationState_setAnimation(p.state, 0, p.walk, 1);
             snAnimationState_setAnimation(p.state, 2, p.idle, 1);
             p.step(0.1f);
             p.take();
             p.react = [&p](snEventType, snTrackEntry*) {
                 EXPECT_EQ(p.state->tracks[2]->animation->name, std::string("<empty>"));
             };
             snAnimationState_setEmptyAnimations(p.state, 0.5f);
             p.react = nullptr;
             EXPECT_EQ(p.state->tracks[1], nullptr);
             return Log{p.take()};
         },
         {"interrupt 0:walk, start 0:<empty>, interrupt 2:idle, start 2:<empty>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player player;
        EXPECT_EQ(c.play(player), c.expected);
    }
}

TEST(SinewAnimationState, DisposingTheStateDisposesEveryEntryOnce)
{
    Player p;
    snAnimationStateData_setMix(p.mixes, p.walk, p.idle, 0.5f);
    snAnimationState_setAnimation(p.state, 0, p.walk, 1);
    p.step(0.1f);
    snAnimationState_setAnimation(p.state, 0, p.idle, 1);
    snTrackEntry* queued = snAnimationState_addAnimation(p.state, 0, p.walk, 1, 0.0f);
    queued->listener = &Player::heardByEntry;
    snAnimationState_setAnimation(p.state, 1, p.idle, 1);
    p.take();
    snAnimationState_dispose(p.state);
    p.state = nullptr;
    EXPECT_EQ(p.take(),
              "dispose 0:walk, dispose 0:idle, entry dispose 0:walk, dispose 0:walk, dispose 1:idle");
}

TEST(SinewAnimationState, ListenersThatSetAnimationsFromTheirOwnNotificationsLeaveEachDrainBounded)
{
    // The listener sets "walk" again on track 0 whenever it hears its kind: without a bound the drain never ends.
    struct Case {
        const char* what;
        snEventType kind;
        int sets; // calls before the first drain that loops
    };
    const Case cases[] = {
        {"start", SN_ANIMATION_START, 1},
        {"interrupt", SN_ANIMATION_INTERRUPT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gx::test::LogCapture log;
        int heard = 0;
        int made = 0;
        int disposed = 0;
        {
            Player p;
            bool restart = true;
            p.react = [&](snEventType type, snTrackEntry*) {
                disposed += type == SN_ANIMATION_DISPOSE ? 1 : 0;
                if (type != c.kind || !restart)
                    return;
                ++heard;
                ++made;
                snAnimationState_setAnimation(p.state, 0, p.walk, 1);
            };
            // Every call makes an entry (none is refused); one a listener ended before the call returned is answered
            // as null.
            auto set = [&] {
                ++made;
                snAnimationState_setAnimation(p.state, 0, p.walk, 1);
            };
            for (int i = 0; i < c.sets; ++i)
                set();
            const int firstDrain = heard;
            EXPECT_GT(firstDrain, 1);
            EXPECT_LE(firstDrain, 16);
            EXPECT_NE(log.text().find("snAnimationState: listeners still queue notifications after 16 rounds"),
                      std::string::npos)
                << log.text();
            // What waited goes out in the next drains (update, then apply), each as bounded.
            p.step(0.1f);
            EXPECT_GT(heard, firstDrain);
            EXPECT_LE(heard, 3 * 16);
            restart = false;
            const int stopped = heard;
            p.step(0.1f);
            p.step(0.1f);
            EXPECT_EQ(heard, stopped);
            EXPECT_EQ(p.state->tracks[0]->animation, p.walk);
            EXPECT_EQ(disposed, made - 1) << "all but the current entry are gone";

            // Disposed with notifications still waiting: entries that only the waiting ends hold are freed too.
            restart = true;
            for (int i = 0; i < c.sets; ++i)
                set();
            snAnimationState_dispose(p.state);
            p.state = nullptr;
        }
        EXPECT_EQ(disposed, made) << "each entry disposed once";
    }
}

TEST(SinewAnimationState, ListenersThatSetAnAnimationForEachInterruptAndEndAreCutWithinOneDrain)
{
    // Each interrupt or end heard sets an animation over an entry never applied, which queues an interrupt and an end
    // again: the notifications double every round, and the round bound alone let about 2^16 listener calls run.
    gx::test::LogCapture log;
    int heard = 0;
    int made = 0;
    int disposed = 0;
    {
        Player p;
        bool looping = true;
        p.react = [&](snEventType type, snTrackEntry*) {
            disposed += type == SN_ANIMATION_DISPOSE ? 1 : 0;
            if (!looping || (type != SN_ANIMATION_INTERRUPT && type != SN_ANIMATION_END))
                return;
            ++heard;
            snAnimation* next = type == SN_ANIMATION_INTERRUPT ? p.idle : p.walk;
            made += snAnimationState_setAnimation(p.state, 0, next, 0) != nullptr ? 1 : 0;
        };
        made += snAnimationState_setAnimation(p.state, 0, p.walk, 0) != nullptr ? 1 : 0;
        p.step(0.1f);
        made += snAnimationState_setAnimation(p.state, 0, p.walk, 0) != nullptr ? 1 : 0;
        EXPECT_GT(heard, 512) << "the loop fans out";
        EXPECT_LE(heard, 1024 + 16) << "one drain hears at most 1024 notifications queued by listeners";
        const std::string cut = "snAnimationState: interrupt and end listeners set animations that notify them again "
                                "without end: more than 1024 notifications in one drain; the other ";
        EXPECT_NE(log.text().find(cut), std::string::npos) << log.text();

        // The dropped notifications do not come back: later drains hear only what their own operations queue.
        for (int frame = 0; frame < 3; ++frame) {
            const int before = heard;
            p.step(0.1f);
            EXPECT_LE(heard - before, 2 * (1024 + 16)) << "frame " << frame;
        }
        looping = false;
        p.step(0.1f);
        ASSERT_NE(p.state->tracks[0], nullptr);
        EXPECT_EQ(log.text().find(cut), log.text().rfind(cut)) << "reported once";
        snAnimationState_dispose(p.state);
        p.state = nullptr;
    }
    // Entries whose end was dropped are freed unheard (the sanitizer runs check that none is lost or freed twice).
    EXPECT_GT(disposed, 0);
    EXPECT_LE(disposed, made);
}

TEST(SinewAnimationState, ATrackMixesFromABoundedChainOfEntries)
{
    // Each animation set over one applied mixes from it; set faster than the mixes end, the chain (walked recursively
    // by every update and apply) grew by one each time.
    Player p;
    snAnimationStateData_setMix(p.mixes, p.walk, p.idle, 1.0f);
    snAnimationStateData_setMix(p.mixes, p.idle, p.walk, 1.0f);
    int disposed = 0;
    p.react = [&](snEventType type, snTrackEntry*) { disposed += type == SN_ANIMATION_DISPOSE ? 1 : 0; };
    constexpr int kSets = 5000;
    for (int i = 0; i < kSets; ++i) {
        ASSERT_NE(snAnimationState_setAnimation(p.state, 0, i % 2 == 0 ? p.walk : p.idle, 1), nullptr);
        p.step(0.0f);
    }
    auto chainLength = [&p] {
        int length = 0;
        for (const snTrackEntry* entry = p.state->tracks[0]; entry != nullptr; entry = entry->mixingFrom)
            ++length;
        return length;
    };
    EXPECT_GT(chainLength(), 10);
    EXPECT_LE(chainLength(), 1 + 64);
    // The oldest were ended on the way; the rest end as their mixes do.
    EXPECT_EQ(disposed, kSets - chainLength());
    p.frames(30, 0.1f);
    EXPECT_EQ(chainLength(), 1);
    EXPECT_EQ(disposed, kSets - 1);
}

TEST(SinewAnimationState, RefusesTrackIndicesOutsideTheTracks)
{
    Player p;
    gx::test::LogCapture log;
    for (int index : {-1, INT_MIN, kSnMaxTracks, INT_MAX}) {
        SCOPED_TRACE(index);
        log.restart();
        EXPECT_EQ(snAnimationState_setAnimation(p.state, index, p.walk, 1), nullptr);
        EXPECT_EQ(snAnimationState_addAnimation(p.state, index, p.walk, 1, 0.0f), nullptr);
        EXPECT_EQ(snAnimationState_setEmptyAnimation(p.state, index, 0.2f), nullptr);
        EXPECT_EQ(snAnimationState_addEmptyAnimation(p.state, index, 0.2f, 0.0f), nullptr);
        snAnimationState_clearTrack(p.state, index);
        EXPECT_EQ(p.state->tracksCount, 0);
        const std::string refused = "track index " + std::to_string(index) + " refused (tracks are 0 to 1023)";
        for (const char* operation : {"setAnimation", "addAnimation", "setEmptyAnimation", "addEmptyAnimation",
                                      "clearTrack"})
            EXPECT_NE(log.text().find(std::string("snAnimationState_") + operation + ": " + refused),
                      std::string::npos)
                << operation << " in: " << log.text();
    }
    log.restart();
    EXPECT_EQ(snAnimationState_setAnimation(p.state, 0, nullptr, 1), nullptr);
    EXPECT_NE(log.text().find("snAnimationState_setAnimation: no animation for track 0"), std::string::npos);
    EXPECT_EQ(p.take(), "");
    // A track that was never used is simply empty: clearing it is no fault.
    log.restart();
    snAnimationState_clearTrack(p.state, 5);
    EXPECT_EQ(log.text(), "");

    ASSERT_NE(snAnimationState_setAnimation(p.state, kSnMaxTracks - 1, p.walk, 1), nullptr);
    EXPECT_EQ(p.state->tracksCount, kSnMaxTracks);
    snAnimationState_clearTrack(p.state, kSnMaxTracks - 1);
    EXPECT_EQ(p.take(), "start 1023:walk, end 1023:walk, dispose 1023:walk");
}

TEST(SinewAnimationState, EveryEventFiredInOneApplyIsDelivered)
{
    // 300 keys in one second, well past the 128 the state starts with.
    Player p;
    constexpr int kKeys = 300;
    snEventTimeline* burst = snEventTimeline_create(kKeys);
    for (int i = 0; i < kKeys; ++i)
        snEventTimeline_setFrame(burst, i, snEvent_create(p.data->events[0], static_cast<float>(i) / kKeys));
    snAnimation* animation = snAnimation_create("burst", 1);
    animation->duration = 1.0f;
    animation->timelines[0] = &burst->super;

    snAnimationState_setAnimation(p.state, 0, animation, 0);
    p.take();
    p.step(0.999f);
    int events = 0;
    for (const std::string& line : p.heard)
        events += line.rfind("event 0:burst footstep", 0) == 0 ? 1 : 0;
    EXPECT_EQ(events, kKeys);
    snAnimationState_clearTracks(p.state);
    snAnimation_dispose(animation);
}

TEST(SinewAnimationState, CrossFadingAcrossHalfATurnNeverJumps)
{
    // "hold" keeps the bone at 0; "spin" turns it once a second. Mixed over a second, the bone's angle goes from 0
    // to 360 t² and wraps past ±180 half way: no frame may turn it by more than the mix itself does in a frame.
    RigBuilder rig;
    rig.bone("root", nullptr, 0.0f, 0.0f, 0.0f);
    snRotateTimeline* still = snRotateTimeline_create(1);
    snRotateTimeline* turn = snRotateTimeline_create(5);
    for (int i = 0; i < 5; ++i)
        snRotateTimeline_setFrame(turn, i, 0.25f * static_cast<float>(i), 90.0f * static_cast<float>(i));
    snAnimation* hold = rig.animation("hold", 1.0f, {&still->super.super});
    snAnimation* spin = rig.animation("spin", 1.0f, {&turn->super.super});
    StateRig played(rig.build());
    snAnimationStateData_setMix(played.mixes, hold, spin, 1.0f);

    constexpr float kDelta = 1.0f / 60.0f;
    snBone* root = played.skeleton->bones[0];
    snAnimationState_setAnimation(played.state, 0, hold, 1);
    snAnimationState_update(played.state, kDelta);
    snAnimationState_apply(played.state, played.skeleton);
    snAnimationState_setAnimation(played.state, 0, spin, 1);
    float previous = root->rotation;
    float largest = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        snAnimationState_update(played.state, kDelta);
        snAnimationState_apply(played.state, played.skeleton);
        float change = std::fmod(std::fabs(root->rotation - previous), 360.0f);
        change = change > 180.0f ? 360.0f - change : change;
        largest = std::max(largest, change);
        previous = root->rotation;
    }
    // 360 × (1 − (59/60)²) ≈ 11.9 degrees in the last frame of the mix.
    EXPECT_LT(largest, 12.5f);
    EXPECT_GT(largest, 5.0f);
}

/**
 * One bone "root" at x = 0 and animations that hold it at fixed x values (or leave it alone), each 1 s, every
 * change mixing over 1 s.
 */
struct HoldRig : StateRig {
    HoldRig() : StateRig(build()) { mixes->defaultMix = 1.0f; }

    static snSkeletonData* build()
    {
        RigBuilder rig;
        rig.bone("root", nullptr, 0.0f, 0.0f, 0.0f);
        rig.animation("ten", 1.0f, {hold(10.0f)});
        rig.animation("twenty", 1.0f, {hold(20.0f)});
        rig.animation("none", 1.0f);
        return rig.build();
    }

    static snTimeline* hold(float x)
    {
        snTranslateTimeline* timeline = snTranslateTimeline_create(1);
        snTranslateTimeline_setFrame(timeline, 0, 0.0f, x, 0.0f);
        return &timeline->super.super;
    }

    void play(const char* name)
    {
        snAnimationState_setAnimation(state, 0, animation(name), 1);
    }

    /** The root's x after a frame of delta seconds. */
    float step(float delta)
    {
        snAnimationState_update(state, delta);
        snAnimationState_apply(state, skeleton);
        return skeleton->bones[0]->x;
    }
};

TEST(SinewAnimationState, MixedOutTimelinesFollowWhatTheNewerEntriesKey)
{
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        float halfWay, end; // the root's x half way through the mix and once it is done
    };
    const Case cases[] = {
        // Only the old entry keys x: it fades back to the setup pose.
        {"first", "ten", "none", 5.0f, 0.0f},
        // Both key x: the old one holds at full weight under the new one, which mixes straight from 10 to 20.
        {"dip", "ten", "twenty", 15.0f, 20.0f},
        // Only the new entry keys x: it mixes in from the setup pose.
        {"new only", "none", "twenty", 10.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoldRig rig;
        rig.play(c.from);
        rig.step(0.0f);
        rig.play(c.to);
        EXPECT_NEAR(rig.step(0.5f), c.halfWay, 1e-4f);
        EXPECT_NEAR(rig.step(0.5f), c.end, 1e-4f);
        EXPECT_NEAR(rig.step(0.5f), c.end, 1e-4f);
        EXPECT_EQ(rig.state->tracks[0]->mixingFrom, nullptr);
    }
}

TEST(SinewAnimationState, AKeyDippedUnderAMixFadesOutWithTheNextMix)
{
    // ten mixes into twenty, which half way is replaced by none: ten's x, held under twenty, must fade out with
    // none's mix instead of dropping to the setup pose when the mixes end.
    HoldRig rig;
    rig.play("ten");
    rig.step(0.0f);
    rig.play("twenty");
    float previous = rig.step(0.5f);
    rig.play("none");
    constexpr float kDelta = 1.0f / 60.0f;
    float largest = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        const float x = rig.step(kDelta);
        largest = std::max(largest, std::fabs(x - previous));
        previous = x;
    }
    EXPECT_NEAR(previous, 0.0f, 1e-4f);
    EXPECT_EQ(rig.state->tracks[0]->mixingFrom, nullptr);
    EXPECT_LT(largest, 1.0f);
}

TEST(SinewAnimationState, SteadyUpdateAndApplyAllocateNothing)
{
    // Track 0 cross-fades walk into idle over 100 s, track 1 layers idle at half weight: every frame mixes, fires
    // events and completes loops. Once the queue and the rotation memory have their sizes, the pool's bytes in use
    // stay the same (with the system allocator build they always read 0).
    Player p;
    snAnimationStateData_setMix(p.mixes, p.walk, p.idle, 100.0f);
    snAnimationState_setAnimation(p.state, 0, p.walk, 1);
    p.step(0.1f);
    snAnimationState_setAnimation(p.state, 0, p.idle, 1);
    snAnimationState_setAnimation(p.state, 1, p.idle, 1)->alpha = 0.5f;
    p.state->tracks[0]->mixingFrom->eventThreshold = 1.0f;
    for (int i = 0; i < 120; ++i) {
        p.step(1.0f / 60.0f);
        snSkeleton_updateWorldTransform(p.skeleton);
    }
    p.heard.reserve(4096);
    p.heard.clear();
    const size_t before = gx::test::poolBytesInUse();
    for (int i = 0; i < 600; ++i) {
        p.step(1.0f / 60.0f);
        snSkeleton_updateWorldTransform(p.skeleton);
        p.heard.clear();
    }
    EXPECT_EQ(gx::test::poolBytesInUse(), before);
    EXPECT_NE(p.state->tracks[0]->mixingFrom, nullptr);
}

TEST(SinewAnimationState, AnimationTimeWrapsLoopsAndHoldsTheEnd)
{
    struct Case {
        int loop;
        float start, end, trackTime, expected;
    };
    const Case cases[] = {
        {1, 0.0f, 1.0f, 2.25f, 0.25f}, {1, 0.5f, 1.5f, 2.25f, 0.75f}, {1, 0.5f, 0.5f, 3.0f, 0.5f},
        {0, 0.0f, 1.0f, 2.25f, 1.0f},  {0, 0.5f, 2.0f, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        snTrackEntry entry{};
        entry.loop = c.loop;
        entry.animationStart = c.start;
        entry.animationEnd = c.end;
        entry.trackTime = c.trackTime;
        EXPECT_FLOAT_EQ(snTrackEntry_getAnimationTime(&entry), c.expected)
            << "loop " << c.loop << " from " << c.start << " to " << c.end << " at " << c.trackTime;
    }
}

TEST(SinewAnimationStateData, MixesArePerPairOverTheDefault)
{
    Player p;
    p.mixes->defaultMix = 0.1f;
    EXPECT_EQ(snAnimationStateData_getMix(p.mixes, p.walk, p.idle), 0.1f);
    snAnimationStateData_setMixByName(p.mixes, "walk", "idle", 0.3f);
    snAnimationStateData_setMix(p.mixes, p.idle, p.walk, 0.4f);
    snAnimationStateData_setMix(p.mixes, p.walk, p.idle, 0.5f);
    snAnimationStateData_setMixByName(p.mixes, "walk", "run", 0.9f);
    EXPECT_EQ(snAnimationStateData_getMix(p.mixes, p.walk, p.idle), 0.5f);
    EXPECT_EQ(snAnimationStateData_getMix(p.mixes, p.idle, p.walk), 0.4f);
    EXPECT_EQ(snAnimationStateData_getMix(p.mixes, p.walk, p.walk), 0.1f);
    // A new entry takes the mix from the animation it follows.
    snAnimationState_setAnimation(p.state, 0, p.walk, 1);
    p.step(0.1f);
    EXPECT_EQ(snAnimationState_setAnimation(p.state, 0, p.idle, 1)->mixDuration, 0.5f);
}

} // namespace

// Every operation that delivers notifications, with listeners that clear every track as they hear anything: the
// entries they end stay allocated until the operation is done with them (it writes the new entry's delay and mix
// after the delivery), and an operation whose own entry was ended answers null. Run under AddressSanitizer.
TEST(SinewAnimationState, EntriesEndedByListenersOutliveTheOperationDeliveringToThem)
{
    const struct
    {
        const char* what;
        std::function<snTrackEntry*(Player&)> operation;
    } cases[] = {
        {"set", [](Player& p) { return snAnimationState_setAnimation(p.state, 0, p.idle, 1); }},
        {"add on an empty track", [](Player& p) { return snAnimationState_addAnimation(p.state, 1, p.idle, 0, 0.0f); }},
        {"set empty", [](Player& p) { return snAnimationState_setEmptyAnimation(p.state, 0, 0.2f); }},
        {"add empty", [](Player& p) { return snAnimationState_addEmptyAnimation(p.state, 1, 0.2f, 0.0f); }},
        {"set empty everywhere",
         [](Player& p) { snAnimationState_setEmptyAnimations(p.state, 0.2f); return nullptr; }},
        {"clear", [](Player& p) { snAnimationState_clearTrack(p.state, 0); return nullptr; }},
        {"apply past the end",
         [](Player& p) {
             snAnimationState_update(p.state, 5.0f);
             snAnimationState_apply(p.state, p.skeleton);
             return nullptr;
         }},
    };
    for (const auto& c : cases) {
        Player p;
        snAnimationState_setAnimation(p.state, 0, p.walk, 0);
        snAnimationState_update(p.state, 0.1f);
        snAnimationState_apply(p.state, p.skeleton);
        int cleared = 0;
        p.react = [&p, &cleared](snEventType, snTrackEntry*) {
            if (cleared++ < 4)
                snAnimationState_clearTracks(p.state);
        };
        snTrackEntry* answered = c.operation(p);
        EXPECT_GT(cleared, 0) << c.what << ": the listeners heard the operation";
        EXPECT_EQ(answered, nullptr) << c.what << ": the entry the listeners ended is not handed out";
        p.react = nullptr;
        // The state goes on working.
        EXPECT_NE(snAnimationState_setAnimation(p.state, 0, p.walk, 1), nullptr) << c.what;
        snAnimationState_update(p.state, 0.5f);
        snAnimationState_apply(p.state, p.skeleton);
    }
}
