// Armature files with lengths, start frames and colours at the ends of the int range: the readers hold the frame
// counts to their range (with a log line), and playing such a movement with its colour tween overflows nothing.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/studio/armature/internal/armature_reading.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/studio/armature_fixture.h"
#include "tests/studio/armature_formats.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace gx::test {
namespace {

using studio::ArmatureFileFormat;
using studio::detail::kMaxFrameCount;

constexpr float kFrame = 1.0f / 60.0f;

struct HostileMovement {
    const char* what;
    const char* version; // of the JSON and binary files; 0.2 gives frame lengths, later versions start frames
    long long dr, to, drTW;
    long long first, second; // the key frames' start frames, or their lengths (XML and version 0.2)
    long long alphaFirst, alphaSecond;
    int duration, durationTo, durationTween; // as held
    bool logged;
};

const HostileMovement kHostileMovements[] = {
    {"lengths of INT_MIN", "1.2", INT_MIN, INT_MIN, INT_MIN, 0, 5, 255, 0, 0, 0, 0, true},
    {"lengths of INT_MAX", "1.2", INT_MAX, INT_MAX, INT_MAX, 0, INT_MAX, 255, 0, kMaxFrameCount, kMaxFrameCount,
     kMaxFrameCount, true},
    {"frames of INT_MIN", "1.2", 10, 2, 10, INT_MIN, INT_MIN, 255, 0, 10, 2, 10, true},
    {"frame lengths of INT_MIN", "0.2", 10, 2, 10, INT_MIN, INT_MIN, 255, 0, 10, 2, 10, true},
    {"colours from INT_MIN to INT_MAX", "1.2", 10, 0, 0, 0, 5, INT_MIN, INT_MAX, 10, 0, 0, false},
    {"colours from INT_MAX to INT_MIN", "1.2", 10, 0, 0, 0, 5, INT_MAX, INT_MIN, 10, 0, 0, false},
};

std::string number(long long value)
{
    return std::to_string(value);
}

std::string hostileJson(const HostileMovement& c)
{
    auto frame = [&](long long at, long long alpha) {
        return R"({"fi": )" + number(at) + R"(, "dr": )" + number(at) + R"(, "color": {"a": )" + number(alpha) +
               R"(, "r": 255, "g": 255, "b": 255}})";
    };
    return R"({"armature_data": [{"name": "h", "version": )" + std::string(c.version) + R"(, "bone_data": [
  {"name": "b", "display_data": [{"displayType": 0, "name": "root.png"}]}]}],
 "animation_data": [{"name": "h", "mov_data": [{"name": "m", "lp": true, "dr": )" +
           number(c.dr) + R"(, "to": )" + number(c.to) + R"(, "drTW": )" + number(c.drTW) +
           R"(, "mov_bone_data": [{"name": "b", "frame_data": [)" + frame(c.first, c.alphaFirst) + ", " +
           frame(c.second, c.alphaSecond) + "]}]}]}]}";
}

std::string hostileXml(const HostileMovement& c)
{
    auto frame = [&](long long length, long long alpha) {
        return R"(<f dr=")" + number(length) + R"("><colorTransform a=")" + number(alpha) + R"("/></f>)";
    };
    return R"(<skeleton name="h" version="1.0"><armatures><armature name="h"><b name="b"><d name="root.png"/></b>
</armature></armatures><animations><animation name="h"><mov name="m" lp="1" dr=")" +
           number(c.dr) + R"(" to=")" + number(c.to) + R"(" drTW=")" + number(c.drTW) + R"("><b name="b">)" +
           frame(c.first, c.alphaFirst) + frame(c.second, c.alphaSecond) +
           "</b></mov></animation></animations></skeleton>";
}

class ArmatureHostileFiles : public ArmatureFixture
{
protected:
    ArmatureHostileFiles() : ArmatureFixture({"anim/"}) {}

    /** Decodes the file, checks what was held, then plays the movement through its colour tween. */
    void readAndPlay(ArmatureFileFormat format)
    {
        for (const HostileMovement& c : kHostileMovements) {
            SCOPED_TRACE(c.what);
            const std::string file = format == ArmatureFileFormat::Xml ? hostileXml(c)
                                     : format == ArmatureFileFormat::Json ? hostileJson(c)
                                                                          : armatureBinary(hostileJson(c));
            LogCapture log;
            DecodedArmature decoded(file, format);
            studio::MovementData* movement = decoded.movement("m");
            ASSERT_NE(nullptr, movement);
            EXPECT_EQ(c.duration, movement->duration);
            EXPECT_EQ(c.durationTo, movement->durationTo);
            EXPECT_EQ(c.durationTween, movement->durationTween);
            studio::MovementBoneData* track = decoded.track("m", "b");
            ASSERT_NE(nullptr, track);
            ASSERT_GE(track->frameList.size(), 2u);
            // Key frames keep the int range above 0, where the differences between them stay inside it.
            for (const studio::FrameData* frame : track->frameList) {
                EXPECT_GE(frame->frameIndex, 0);
                EXPECT_GE(frame->duration, 0);
            }
            if (std::string(c.version) != "0.2" || format == ArmatureFileFormat::Xml) {
                EXPECT_EQ(c.alphaFirst, track->getFrameData(0)->a) << "colours keep the int range they were read in";
                EXPECT_EQ(c.alphaSecond, track->getFrameData(1)->a);
            }
            EXPECT_EQ(c.logged, log.text().find("is out of range") != std::string::npos) << log.text();

            studio::DataReaderHelper::registerDecodedRecords(decoded.context);
            studio::Armature* armature = studio::Armature::create("h");
            ASSERT_NE(nullptr, armature);
            armature->getAnimation()->play("m");
            for (int i = 0; i < 40; ++i)
                armature->update(kFrame);
            armature->getAnimation()->gotoAndPlay(1);
            armature->update(kFrame);
            studio::ArmatureDataManager::destroyInstance();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    void SetUp() override
    {
        ArmatureFixture::SetUp();
        if (IsSkipped())
            return;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("anim/hero.plist");
        ASSERT_NE(nullptr, frame("root.png"));
    }
};

TEST_F(ArmatureHostileFiles, XmlLengthsAreHeldAndColoursPlayWithoutOverflow)
{
    readAndPlay(ArmatureFileFormat::Xml);
}

TEST_F(ArmatureHostileFiles, JsonLengthsAreHeldAndColoursPlayWithoutOverflow)
{
    readAndPlay(ArmatureFileFormat::Json);
}

TEST_F(ArmatureHostileFiles, BinaryLengthsAreHeldAndColoursPlayWithoutOverflow)
{
    readAndPlay(ArmatureFileFormat::Binary);
}

} // namespace
} // namespace gx::test
